#pragma once

#include "app/notch/TypeScale.h"
#include "core/presentation/RowParts.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace pellans {

class ViewEnvironment;

// The lengths of the rows that grow with the text size.
struct RowMetrics {
    // Avatar to text column; the reference line's spacer; between status and checks.
    qreal gap = 0;
    // The avatar's diameter and the dismiss button's side.
    qreal avatar = 0;
    // The status dot's diameter.
    qreal dot = 0;
    // How far the highlight reaches beyond the row's sides, and the padding above and
    // below the row's content.
    qreal highlightReach = 0;
    qreal highlightInset = 0;
    // The finished row's trailing padding of its detail line.
    qreal finishedTrailing = 0;

    static RowMetrics of(const TypeScale& scale);
    friend bool operator==(const RowMetrics&, const RowMetrics&) = default;
};

// Fixed lengths of the row pieces.
inline constexpr qreal rowColumnSpacing = 2;
inline constexpr qreal statusDotSpacing = 4;
inline constexpr qreal checksSpacing = 2;
inline constexpr qreal labelSpacing = 4;
inline constexpr qreal labelLineTop = 2;
inline constexpr qreal chipHorizontalPadding = 7;
inline constexpr qreal chipVerticalPadding = 1;
inline constexpr qreal highlightRadius = 8;
inline constexpr qreal dismissRadius = 5;
inline constexpr qreal dividerHeight = 1;

// " · ", between a reference and an age.
QString middleDot();

// A text broken into at most `maxLines` lines at `width`; the last line shown is cut with
// an ellipsis when text remains.
struct TextLines {
    QStringList lines;
    QFont font;
    qreal lineSpacing = 0;
    qreal lineHeight = 0;
    qreal ascent = 0;

    qreal height() const;
};
TextLines wrapText(const QString& text, const QFont& font, qreal width, int maxLines);

// One line of text in `font` drawn with its box's top at `top`.
void drawTextLine(QPainter& painter, qreal x, qreal top, const QString& text, const QFont& font,
                  const QColor& colour);
// The text cut at its tail to fit `width`.
QString elided(const QString& text, const QFont& font, qreal width);
qreal textWidth(const QString& text, const QFont& font);

// The row title: `rowTitle`, semibold when unread, else medium; at most two lines.
QFont rowTitleFont(const ViewEnvironment& environment, bool unread);
// Link colour while hovered, else the secondary style when known read, else primary.
QColor rowTitleColor(const ViewEnvironment& environment, bool hovered, bool read);

// A one-line detail piece laid out in a row's coordinates, with the help text of its area.
struct HelpArea {
    QRectF rect;
    QString text;
};

// The help text of the first area under the point that has one, with that area; none
// elsewhere.
QString helpAt(const QList<HelpArea>& help, QPointF point, QRectF* area);

// The reference (cut first when space runs short) followed by " · " and the age, in the
// secondary style; help text the reference's full title.
struct ReferenceAndAgeLayout {
    QString reference;
    QString tail;
    QRectF rect;
    qreal referenceWidth = 0;

    // The whole piece's width when nothing is cut.
    static qreal idealWidth(const RowReference& reference, const QString& age, const QFont& font);
    static ReferenceAndAgeLayout make(const RowReference& reference, const QString& age,
                                      const QFont& font, qreal x, qreal top, qreal maxWidth);
    void paint(QPainter& painter, const QFont& font, const QColor& colour) const;
};

// The signals of a row: the status (a dot and its text) and the CI checks ("xmark" first
// when failing), spaced by the scaled gap, at their ideal size.
struct SignalsLayout {
    std::optional<RowStatus> status;
    std::optional<RowChecks> checks;
    QRectF rect;
    QRectF statusRect;
    QRectF checksRect;

    bool isEmpty() const { return !status && !checks; }
    static qreal idealWidth(const std::optional<RowStatus>& status,
                            const std::optional<RowChecks>& checks,
                            const ViewEnvironment& environment);
    static SignalsLayout make(const std::optional<RowStatus>& status,
                              const std::optional<RowChecks>& checks, qreal x, qreal top,
                              qreal lineHeight, const ViewEnvironment& environment);
    void paint(QPainter& painter, const ViewEnvironment& environment) const;
    // The checks' help text over their area.
    void addHelp(QList<HelpArea>& areas) const;
};

// One label chip, laid out in a row's coordinates.
struct ChipLayout {
    RowLabel label;
    QString shown;
    QRectF rect;
};
// The label line: chips in order, spaced by 4, cut where the width ends.
QList<ChipLayout> layoutChips(const QList<RowLabel>& labels, const QFont& font, qreal x, qreal top,
                              qreal width);
qreal chipHeight(const QFont& font);
void paintChips(QPainter& painter, const QList<ChipLayout>& chips, const QFont& font,
                const ViewEnvironment& environment);

// The avatar: the picture filling a circle, or the placeholder (white at 12 %) while it
// loads, when it failed, or without an address.
void paintAvatar(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image,
                 const ViewEnvironment& environment);

// The row highlight: a rounded rectangle reaching `reach` beyond both sides of the row,
// white at 8 % while on.
void paintRowHighlight(QPainter& painter, qreal width, qreal height, qreal reach,
                       const ViewEnvironment& environment);
// The divider between rows: white at 10 %, one point high.
void paintRowDivider(QPainter& painter, const QRectF& rect, const ViewEnvironment& environment);

// The dismiss button's face: "xmark" in `caption` semibold, centred in its square on a
// rounded fill of white at 12 % while hovered; primary while hovered, else secondary.
void paintDismissButton(QPainter& painter, const QRectF& square, bool hovered, qreal opacity,
                        const ViewEnvironment& environment);

} // namespace pellans
