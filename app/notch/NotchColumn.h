#pragma once

#include "app/notch/Animation.h"
#include "app/notch/TypeScale.h"
#include "core/model/Pellan.h"
#include "core/presentation/NotchView.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellans {

class FrameDriver;

// What one cell of the unfolded column shows: the Notch's cell with the parts of its Pellan's
// view that the column reads.
struct ColumnCell {
    enum class Kind {
        signIn,
        pellan,
        message,
        connectAccount,
    };

    Kind kind = Kind::pellan;
    // The cell's identifier: the Pellan's for a Pellan cell.
    QString id;
    QString accessibilityLabel;
    // The source to sign in to, for a sign-in cell.
    SourceName source = SourceName::github;
    // The account whose mark the cell wears: a Pellan's source.
    std::optional<SourceName> accountMark;
    // For a Pellan cell: its Pellan, whether its view carries a failure, its count texts.
    Pellan pellan;
    bool failed = false;
    std::optional<QString> countText;
    std::optional<QString> spokenCount;

    // The column's reading of one of the Notch view's cells.
    static ColumnCell from(const NotchCell& cell);

    friend bool operator==(const ColumnCell&, const ColumnCell&) = default;
};

// The column's sizes for one text size.
struct ColumnSizes {
    qreal iconBox = 0;
    qreal cornerRadius = 0;
    qreal inboxGlyph = 0;
    qreal beadMark = 0;
    qreal beadDisc = 0;
    QPointF beadShift;

    static ColumnSizes of(TextSize size);
    friend bool operator==(const ColumnSizes&, const ColumnSizes&) = default;
};

// A cell's icon: a symbol by name, or our own inbox glyph (centred where the "tray" symbol
// would stand).
struct CellIcon {
    QString symbol;
    bool inboxGlyph = false;
    friend bool operator==(const CellIcon&, const CellIcon&) = default;
};
CellIcon cellIcon(const ColumnCell& cell);

// The icon's tint: orange for sign-in and connect cells, yellow for a failed Pellan, else the
// primary foreground when focused and the secondary one otherwise.
QColor cellTint(const ColumnCell& cell, bool focused);

// Where the account bead sits relative to the icon's bottom trailing corner: only under the
// inbox glyph is it moved.
QPointF beadOffset(const ColumnCell& cell, TextSize size);

// What a screen reader says of a cell beyond its label.
QString cellValue(const ColumnCell& cell, bool attention);
QString cellHint(const ColumnCell& cell);

// What pressing the cells does, handed in by whoever hosts the column.
struct ColumnActions {
    // Starts signing in to a source; the press does not wait for it.
    std::function<void(SourceName)> connect;
    std::function<void()> closeNotch;
    std::function<void()> openAccountsSettings;
    // Shows a cell's card beside the column.
    std::function<void(const QString&)> show;
};

// One cell: a plain button drawn by itself over the cell's whole rectangle, with the focus
// and attention backdrops behind its icon, account bead and count. Pointer presses and the
// accessibility press both run its action.
class CellButton : public QAbstractButton {
    Q_OBJECT

public:
    CellButton(FrameDriver& driver, QWidget* parent = nullptr);

    void setCell(const ColumnCell& cell);
    void setTypeScale(const TypeScale& typeScale);
    void setFocused(bool focused);
    // The attention highlight: lit, or fading out over half a second.
    void setAttention(bool attention, bool fading);

    const ColumnCell& cell() const { return cell_; }
    bool isFocused() const { return focused_; }
    bool attention() const { return attention_; }
    // How lit the attention backdrop is now, 0 to 1.
    qreal attentionLevel() const;
    QString accessibleValue() const { return cellValue(cell_, attention_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<FrameDriver> driver_;
    ColumnCell cell_;
    TypeScale typeScale_;
    bool focused_ = false;
    bool attention_ = false;
    bool fading_ = false;
    AnimatedValue level_;
    bool animating_ = false;
};

// The unfolded column: one cell button per cell that has a rectangle, each filling its
// rectangle (given in the same coordinates as the column's own rectangle).
class NotchColumnCells : public QWidget {
    Q_OBJECT

public:
    NotchColumnCells(FrameDriver& driver, ColumnActions actions, QWidget* parent = nullptr);

    // Lays out the cells: the widget takes `column`, cell i takes `rects[i]`; cells without a
    // rectangle are not drawn.
    void setCells(const QList<ColumnCell>& cells, const QList<QRectF>& rects, const QRectF& column);
    // The same for the Notch view's cells.
    void setCells(const QList<NotchCell>& cells, const QList<QRectF>& rects, const QRectF& column);
    void setTypeScale(const TypeScale& typeScale);
    // The cell whose card is shown, if any.
    void setFocused(const std::optional<QString>& id);
    // The attention highlights: lit cells and, among them, those fading out.
    void setAttention(const QSet<QString>& lit, const QSet<QString>& fading);

    // The buttons in cell order (hidden ones included).
    QList<CellButton*> buttons() const { return buttons_; }

private:
    void press(const ColumnCell& cell);
    void restyle();

    FrameDriver& driver_;
    ColumnActions actions_;
    QList<CellButton*> buttons_;
    TypeScale typeScale_;
    std::optional<QString> focused_;
    QSet<QString> lit_;
    QSet<QString> fading_;
};

} // namespace pellans
