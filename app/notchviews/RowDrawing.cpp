/*
 * Measuring and painting helpers shared by row painters: metrics scaled by the type scale, wrapped
 * and elided text, the reference-and-age line, status and CI signals, label chips, avatars,
 * highlights, dividers, dismiss buttons and help-area lookup. Each layout type is built by a make
 * function that measures and positions its pieces, then painted from the rectangles it stored, so
 * a painter sizes, hit-tests and draws a row from the same numbers. Sizes and fonts come from the
 * environment's type scale, so they follow changes of text size.
 */
#include "app/notchviews/RowDrawing.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

// Each metric is a base size passed through the type scale; highlightReach is the distance
// RowCanvas insets its rows by.
RowMetrics RowMetrics::of(const TypeScale& scale) {
    RowMetrics m;
    m.gap = scale.scaled(10);
    m.avatar = scale.scaled(18);
    m.dot = scale.scaled(6);
    m.highlightReach = scale.scaled(6);
    m.highlightInset = scale.scaled(7);
    m.finishedTrailing = scale.scaled(18);
    return m;
}

QString middleDot() {
    return u" · "_s;
}

// n lines take n - 1 line spacings plus one line height: 3 lines with spacing 18 and height 16
// give 52, and no lines give 0.
qreal TextLines::height() const {
    if (lines.isEmpty())
        return 0;
    return (lines.size() - 1) * lineSpacing + lineHeight;
}

// Metrics are filled even for empty text or maxLines below 1, so callers can still size an empty
// block. Lines are laid out one at a time, up to maxLines, and each is trimmed of surrounding
// blanks.
TextLines wrapText(const QString& text, const QFont& font, qreal width, int maxLines) {
    const QFontMetricsF metrics(font);
    TextLines out;
    out.font = font;
    out.lineSpacing = metrics.lineSpacing();
    out.lineHeight = metrics.height();
    out.ascent = metrics.ascent();
    if (text.isEmpty() || maxLines < 1)
        return out;
    // Line breaks inside a title count as blanks: it is shown in at most `maxLines` lines.
    QString flat = text;
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The width is floored at 1, so a zero or negative width still lays out.
    const qreal lineWidth = std::max<qreal>(width, 1);
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        const int start = line.textStart();
        const bool last = i == maxLines - 1;
        // When text remains after the last allowed line, the whole remainder is elided into that
        // line with a trailing ellipsis.
        if (last && start + line.textLength() < flat.size()) {
            out.lines.append(metrics.elidedText(flat.mid(start), Qt::ElideRight, lineWidth));
            break;
        }
        out.lines.append(flat.mid(start, line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

// The baseline goes at top plus the ascent, so top is the top of the text line; empty text draws
// nothing and leaves the painter's font and pen unchanged.
void drawTextLine(QPainter& painter, qreal x, qreal top, const QString& text, const QFont& font,
                  const QColor& colour) {
    if (text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, top + QFontMetricsF(font).ascent()), text);
}

QString elided(const QString& text, const QFont& font, qreal width) {
    // A negative width is clamped to 0 before eliding.
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(width, 0));
}

qreal textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Unread titles use DemiBold, read ones Medium.
QFont rowTitleFont(const ViewEnvironment& environment, bool unread) {
    return environment.font(Role::rowTitle, unread ? QFont::DemiBold : QFont::Medium);
}

// A hovered title takes the link colour whether read or not; otherwise read titles are secondary
// and unread ones primary.
QColor rowTitleColor(const ViewEnvironment& environment, bool hovered, bool read) {
    if (hovered)
        return linkColor();
    return environment.style(read ? Level::secondary : Level::primary);
}

// The width needed to show both uncut: the reference text plus the middle dot and the age.
qreal ReferenceAndAgeLayout::idealWidth(const RowReference& reference, const QString& age,
                                        const QFont& font) {
    return textWidth(reference.text, font) + textWidth(middleDot() + age, font);
}

// Example: a maxWidth of 120 and a tail width of 40 leave 80 for the reference, which is elided to
// fit. The room is never negative, so a tail wider than maxWidth elides the reference to width 0.
// referenceWidth is capped at the room, and the tail is drawn right after it.
ReferenceAndAgeLayout ReferenceAndAgeLayout::make(const RowReference& reference, const QString& age,
                                                  const QFont& font, qreal x, qreal top,
                                                  qreal maxWidth) {
    ReferenceAndAgeLayout out;
    out.tail = middleDot() + age;
    const qreal tailWidth = textWidth(out.tail, font);
    // The age never gives way; the reference is cut first.
    const qreal room = std::max<qreal>(maxWidth - tailWidth, 0);
    out.reference = elided(reference.text, font, room);
    out.referenceWidth = std::min(textWidth(out.reference, font), room);
    out.rect = QRectF(x, top, out.referenceWidth + tailWidth, QFontMetricsF(font).height());
    return out;
}

void ReferenceAndAgeLayout::paint(QPainter& painter, const QFont& font,
                                  const QColor& colour) const {
    drawTextLine(painter, rect.x(), rect.y(), reference, font, colour);
    drawTextLine(painter, rect.x() + referenceWidth, rect.y(), tail, font, colour);
}

namespace {

// The dot, the spacing after it, then the text.
qreal statusWidth(const RowStatus& status, const QFont& font, const RowMetrics& m) {
    return m.dot + statusDotSpacing + textWidth(status.text, font);
}

// Failing checks add a cross glyph and its spacing before the text; other tones show text only.
qreal checksWidth(const RowChecks& checks, const QFont& font, const ViewEnvironment& environment) {
    const qreal glyph = checks.tone == CiStatus::failing
                            ? symbolSide(environment.typeScale(), Role::glyph) + checksSpacing
                            : 0;
    return glyph + textWidth(checks.text, font);
}

} // namespace

// Status and checks stand side by side, with a gap only when both appear.
qreal SignalsLayout::idealWidth(const std::optional<RowStatus>& status,
                                const std::optional<RowChecks>& checks,
                                const ViewEnvironment& environment) {
    const QFont font = environment.font(Role::rowDetail);
    const RowMetrics m = RowMetrics::of(environment.typeScale());
    qreal width = 0;
    if (status)
        width += statusWidth(*status, font, m);
    if (checks)
        width += (status ? m.gap : 0) + checksWidth(*checks, font, environment);
    return width;
}

// Places the status first and the checks one gap to its right. Each rectangle spans the given line
// height so that paint can centre on it, and out.rect takes the combined ideal width.
SignalsLayout SignalsLayout::make(const std::optional<RowStatus>& status,
                                  const std::optional<RowChecks>& checks, qreal x, qreal top,
                                  qreal lineHeight, const ViewEnvironment& environment) {
    const QFont font = environment.font(Role::rowDetail);
    const RowMetrics m = RowMetrics::of(environment.typeScale());
    SignalsLayout out;
    out.status = status;
    out.checks = checks;
    qreal at = x;
    if (status) {
        out.statusRect = QRectF(at, top, statusWidth(*status, font, m), lineHeight);
        at = out.statusRect.right() + m.gap;
    }
    if (checks)
        out.checksRect = QRectF(at, top, checksWidth(*checks, font, environment), lineHeight);
    out.rect = QRectF(x, top, idealWidth(status, checks, environment), lineHeight);
    return out;
}

// The status dot and text are centred vertically in their rectangle, the text in the secondary
// style. The checks text, and the cross drawn before it when failing, take the colour of the CI
// tone.
void SignalsLayout::paint(QPainter& painter, const ViewEnvironment& environment) const {
    const QFont font = environment.font(Role::rowDetail);
    const QFontMetricsF metrics(font);
    const RowMetrics m = RowMetrics::of(environment.typeScale());
    if (status) {
        const QRectF& r = statusRect;
        const QRectF dot(r.x(), r.center().y() - m.dot / 2, m.dot, m.dot);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(statusDotColor(*status));
        painter.drawEllipse(dot);
        painter.restore();
        drawTextLine(painter, dot.right() + statusDotSpacing, r.center().y() - metrics.height() / 2,
                     status->text, font, environment.style(Level::secondary));
    }
    if (checks) {
        const QRectF& r = checksRect;
        const QColor colour = ciColor(checks->tone);
        qreal x = r.x();
        if (checks->tone == CiStatus::failing) {
            const qreal side = symbolSide(environment.typeScale(), Role::glyph);
            paintSymbol(painter, QRectF(x, r.center().y() - side / 2, side, side), u"xmark", colour,
                        side);
            x += side + checksSpacing;
        }
        drawTextLine(painter, x, r.center().y() - metrics.height() / 2, checks->text, font, colour);
    }
}

// Only checks with a non-empty title give a help area, and it covers the checks rectangle.
void SignalsLayout::addHelp(QList<HelpArea>& areas) const {
    if (checks && !checks->title.isEmpty())
        areas.append({checksRect, checks->title});
}

// The font height plus the vertical padding on both sides.
qreal chipHeight(const QFont& font) {
    return QFontMetricsF(font).height() + 2 * chipVerticalPadding;
}

// Chips sit left to right with labelSpacing between them. A chip wider than the room left is cut
// to the room and its name elided; for example, a room of 100 and a full chip of 130 give a width
// of 100 and a name elided to 100 minus twice the horizontal padding. Labels after the room runs
// out are dropped.
QList<ChipLayout> layoutChips(const QList<RowLabel>& labels, const QFont& font, qreal x, qreal top,
                              qreal width) {
    QList<ChipLayout> chips;
    const qreal height = chipHeight(font);
    const qreal right = x + width;
    qreal at = x;
    for (const RowLabel& label : labels) {
        const qreal room = right - at;
        // A chip narrower than its padding and an ellipsis would show nothing readable.
        if (room < 2 * chipHorizontalPadding + textWidth(u"…"_s, font))
            break;
        const qreal full = textWidth(label.name, font) + 2 * chipHorizontalPadding;
        const qreal chipWidth = std::min(full, room);
        ChipLayout chip;
        chip.label = label;
        chip.shown = chipWidth < full
                         ? elided(label.name, font, chipWidth - 2 * chipHorizontalPadding)
                         : label.name;
        chip.rect = QRectF(at, top, chipWidth, height);
        chips.append(chip);
        at += chipWidth + labelSpacing;
    }
    return chips;
}

// A chip whose colour parses is drawn as a filled pill; a missing or unparsed colour gives an
// outline. Text takes the label's text colour when it parses, else the primary style.
void paintChips(QPainter& painter, const QList<ChipLayout>& chips, const QFont& font,
                const ViewEnvironment& environment) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ChipLayout& chip : chips) {
        const qreal radius = chip.rect.height() / 2;
        const std::optional<QColor> fill =
            chip.label.color ? colorFromHex(*chip.label.color) : std::nullopt;
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*fill);
            painter.drawRoundedRect(chip.rect, radius, radius);
        } else {
            // Outlined inside its bounds.
            painter.setPen(QPen(withOpacity(Qt::white, 0.25), 1));
            painter.setBrush(Qt::NoBrush);
            // The 1-pixel stroke is centred on the path, so insetting by half a pixel keeps the
            // whole line inside chip.rect.
            const QRectF inner = chip.rect.adjusted(0.5, 0.5, -0.5, -0.5);
            painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        }
        const std::optional<QColor> text =
            chip.label.textColor ? colorFromHex(*chip.label.textColor) : std::nullopt;
        drawTextLine(painter, chip.rect.x() + chipHorizontalPadding,
                     chip.rect.y() + chipVerticalPadding, chip.shown, font,
                     text.value_or(environment.style(Level::primary)));
    }
    painter.restore();
}

// The image is clipped to the circle and scaled to cover it, centred, with the overflow cut off; a
// missing or null image gives a faint white disc instead.
void paintAvatar(QPainter& painter, const QRectF& rect, const std::optional<QImage>& image,
                 const ViewEnvironment& environment) {
    Q_UNUSED(environment);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(rect);
    if (image && !image->isNull()) {
        painter.setClipPath(circle, Qt::IntersectClip);
        // Fill the circle, keeping the picture's proportions and cropping what overflows.
        const QSizeF size =
            QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - size.width() / 2,
                            rect.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, *image);
    } else {
        painter.fillPath(circle, withOpacity(Qt::white, 0.12));
    }
    painter.restore();
}

// The highlight extends reach beyond both sides of the row box, starting at negative x, which is
// why RowCanvas insets rows by the reach. The origin must be at the row's top-left.
void paintRowHighlight(QPainter& painter, qreal width, qreal height, qreal reach,
                       const ViewEnvironment& environment) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(environment.foreground(), 0.08));
    painter.drawRoundedRect(QRectF(-reach, 0, width + 2 * reach, height), highlightRadius,
                            highlightRadius);
    painter.restore();
}

void paintRowDivider(QPainter& painter, const QRectF& rect, const ViewEnvironment& environment) {
    painter.fillRect(rect, withOpacity(environment.foreground(), 0.1));
}

// Zero or negative opacity draws nothing. The opacity multiplies the painter's current one, so it
// combines with any outer fade. Hover adds a background square and switches the cross to the
// primary style.
void paintDismissButton(QPainter& painter, const QRectF& square, bool hovered, qreal opacity,
                        const ViewEnvironment& environment) {
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (hovered) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(environment.foreground(), 0.12));
        painter.drawRoundedRect(square, dismissRadius, dismissRadius);
    }
    paintSymbol(painter, square, u"xmark",
                environment.style(hovered ? Level::primary : Level::secondary),
                environment.typeScale(), Role::caption);
    painter.restore();
}

// The first area that contains the point and has non-empty text wins; area is written only then
// and only when the pointer is non-null. Otherwise an empty string is returned and area is left
// untouched.
QString helpAt(const QList<HelpArea>& help, QPointF point, QRectF* area) {
    for (const HelpArea& one : help) {
        if (one.rect.contains(point) && !one.text.isEmpty()) {
            if (area)
                *area = one.rect;
            return one.text;
        }
    }
    return {};
}

} // namespace pellans
