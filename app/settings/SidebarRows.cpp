/*
 * Paints the Settings sidebar's rows by hand and sizes them from the environment's TypeScale,
 * falling back to a default scale when there is no environment. SidebarRow draws a rounded fill
 * whose opacity follows selection and hover, then an icon column, an elided single-line title and
 * an optional trailing caption. DisclosureButton rotates a chevron about its column's centre by an
 * angle that a FrameDriver animates; each frame triggers a repaint. AccountsRow lays a fill-less
 * SidebarRow and a DisclosureButton side by side and paints their shared fill itself. Each widget
 * lays itself out again and repaints when the environment signals a change.
 */
#include "app/settings/SidebarRows.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/MarkPainting.h"
#include "app/notch/SourceMark.h"
#include "app/notch/Symbols.h"
#include "app/settings/AppIcon.h"
#include "app/settings/SettingsAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr qreal cornerRadius = 6;
constexpr int horizontalPadding = 10;
constexpr int spacing = 7;
constexpr int leastGapBeforeTrailing = 4;
// Both opacities scale the alpha of the WindowText colour in fillRow: an opaque text colour fills
// a selected row at alpha 0.1.
constexpr qreal selectedOpacity = 0.1;
constexpr qreal hoveredOpacity = 0.045;
// The turn of the chevron and the Accounts page's opening: quick, barely overshooting.
const Animation disclosureSpring = Animation::spring(0.2, 0.85);
// Used only by foreground() for rows that warn on hover.
const QColor warningRed(0xf8, 0x51, 0x49);

// A zero opacity returns before any painting, so a plain row draws no fill at all. Save and
// restore keep the caller's pen, brush and antialiasing for the painting that follows.
void fillRow(QPainter& painter, const QRectF& rect, QColor colour, qreal opacity) {
    if (opacity <= 0)
        return;
    colour.setAlphaF(colour.alphaF() * float(opacity));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace

// SidebarRow

SidebarRow::SidebarRow(const QString& title, Icon icon, Fill fill, SettingsEnvironment* environment,
                       QWidget* parent)
    : QAbstractButton(parent)
    , environment_(environment)
    , icon_(std::move(icon))
    , fill_(fill) {
    installSettingsAccessibility();
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets the scaled font before the first size hint is asked for. The environment is held in a
    // QPointer, so if it is destroyed, scale() falls back to the default TypeScale.
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &SidebarRow::restyle);
}

TypeScale SidebarRow::scale() const {
    return environment_ ? environment_->typeScale() : TypeScale{};
}

void SidebarRow::restyle() {
    setFont(scale().font(TypeScale::Role::sidebar));
    // A new font changes sizeHint(), so the layout has to be told as well as repainted.
    updateGeometry();
    update();
}

void SidebarRow::setSelected(bool selected) {
    // The early return keeps a repeated call from sending a second accessibility event.
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
    // The event marks only the selected flag as changed, so assistive technology re-reads just
    // that state.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void SidebarRow::setIndented(bool indented) {
    if (indented == indented_)
        return;
    indented_ = indented;
    updateGeometry();
    update();
}

int SidebarRow::indent() const {
    return indented_ ? int(scale().scaled(15)) : 0;
}

void SidebarRow::setTrailing(const QString& trailing) {
    if (trailing == trailing_)
        return;
    trailing_ = trailing;
    updateGeometry();
    update();
}

// No geometry update, and no early return: only the colour depends on this flag.
void SidebarRow::setWarnsOnHover(bool warns) {
    warnsOnHover_ = warns;
    update();
}

qreal SidebarRow::fillOpacity() const {
    // For a selectable row, selection outranks hover. The return after the switch covers a value
    // outside the enum.
    switch (fill_) {
    case Fill::selectable:
        if (selected_)
            return selectedOpacity;
        return hovering_ ? hoveredOpacity : 0;
    case Fill::hoverOnly:
        return hovering_ ? hoveredOpacity : 0;
    case Fill::none:
        return 0;
    }
    return 0;
}

QColor SidebarRow::foreground() const {
    const QColor text = palette().color(QPalette::WindowText);
    if (!warnsOnHover_)
        return text;
    // With warning on, the row never uses the primary colour: red while hovered, secondary text
    // otherwise.
    return hovering_ ? warningRed : styledColor(text, TextStyle::secondary, false);
}

int SidebarRow::verticalPadding() const {
    return int(scale().scaled(5));
}

int SidebarRow::iconColumnWidth() const {
    return int(scale().scaled(16));
}

QSize SidebarRow::sizeHint() const {
    const TypeScale typeScale = scale();
    const QFontMetrics title(font());
    // The width is indent + 10 + icon column + 7 + title advance + 10. A trailing text adds 7 + 4
    // + 7 = 18 before its caption width, the same gap paintEvent leaves.
    int width = indent() + horizontalPadding + iconColumnWidth() + spacing +
                title.horizontalAdvance(text()) + horizontalPadding;
    if (!trailing_.isEmpty()) {
        const QFontMetrics trailing(typeScale.font(TypeScale::Role::caption, std::nullopt, true));
        width += spacing + leastGapBeforeTrailing + spacing + trailing.horizontalAdvance(trailing_);
    }
    const int icon = int(symbolSide(typeScale, TypeScale::Role::sidebarIcon));
    // The taller of the title line and the icon symbol, plus padding above and below. A 16-high
    // line beside a 14 icon with padding 5 gives 26.
    const int height = std::max(title.height(), icon) + 2 * verticalPadding();
    return {width, height};
}

QSize SidebarRow::minimumSizeHint() const {
    // The title and trailing text are left out, so the layout can shrink the row down to its icon.
    // paintEvent then elides the title.
    return {indent() + 2 * horizontalPadding + iconColumnWidth(), sizeHint().height()};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TypeScale typeScale = scale();
    // The indent moves the fill's left edge too, not only the content, so indented rows show a
    // narrower fill.
    const QRectF box = QRectF(rect()).adjusted(indent(), 0, 0, 0);
    fillRow(painter, box, palette().color(QPalette::WindowText), fillOpacity());

    const QColor colour = foreground();
    const QRectF content = box.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QRectF iconColumn(content.left(), box.top(), iconColumnWidth(), box.height());
    // A monostate icon paints nothing but keeps its column, so titles still line up.
    if (const auto* symbol = std::get_if<QString>(&icon_)) {
        paintSymbol(painter, iconColumn, *symbol, colour, typeScale, TypeScale::Role::sidebarIcon);
    } else if (const auto* source = std::get_if<SourceName>(&icon_)) {
        // A source mark is sized from the caption role rather than sidebarIcon, and centred in the
        // column.
        SourceMark::paint(
            painter,
            centredSquare(iconColumn, SourceMark::side(typeScale, TypeScale::Role::caption)),
            *source, colour);
    }

    qreal titleRight = content.right();
    if (!trailing_.isEmpty()) {
        const QFont trailingFont = typeScale.font(TypeScale::Role::caption, std::nullopt, true);
        const QFontMetricsF metrics(trailingFont);
        const qreal width = metrics.horizontalAdvance(trailing_);
        const QRectF trailingRect(content.right() - width, box.top(), width, box.height());
        painter.setFont(trailingFont);
        painter.setPen(
            styledColor(palette().color(QPalette::WindowText), TextStyle::secondary, false));
        painter.drawText(trailingRect, Qt::AlignVCenter | Qt::AlignRight, trailing_);
        // The title stops 7 + 4 + 7 before the trailing text, matching the room sizeHint reserves.
        titleRight = trailingRect.left() - spacing - leastGapBeforeTrailing - spacing;
    }
    const qreal titleLeft = iconColumn.right() + spacing;
    // Clamped at zero for when the trailing text takes the whole width. The title is then elided
    // to nothing rather than given a negative rectangle.
    const QRectF titleRect(titleLeft, box.top(), std::max<qreal>(0, titleRight - titleLeft),
                           box.height());
    painter.setFont(font());
    painter.setPen(colour);
    const QString shown =
        QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    // The fill and the warning colour both read this flag, so the row repaints on each change.
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// DisclosureButton

DisclosureButton::DisclosureButton(SettingsEnvironment* environment, FrameDriver* frames,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , environment_(environment)
    , frames_(frames)
    , angle_(0) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateAccessibleName();
    // Each animation frame repaints the chevron. qOverload picks update()'s no-argument form.
    if (frames)
        connect(frames, &FrameDriver::frame, this, qOverload<>(&QWidget::update));
    if (environment) {
        connect(environment, &SettingsEnvironment::changed, this, [this] {
            updateGeometry();
            update();
        });
    }
}

TypeScale DisclosureButton::scale() const {
    return environment_ ? environment_->typeScale() : TypeScale{};
}

void DisclosureButton::setExpanded(bool expanded, bool animated) {
    // 0 points the chevron down (expanded), -90 points it right. The accessible name follows the
    // target at once, even while the turn is still running.
    const qreal target = expanded ? 0 : -90;
    expanded_ = expanded;
    updateAccessibleName();
    // Without a FrameDriver, the turn cannot be animated and jumps instead.
    if (animated && frames_)
        frames_->animate(angle_, target, disclosureSpring);
    else
        angle_.jumpTo(target);
    update();
}

qreal DisclosureButton::angle() const {
    // Without a driver there is no clock, so the target stands in: jumpTo has already put the
    // value there.
    return frames_ ? angle_.value(frames_->now()) : angle_.target();
}

void DisclosureButton::updateAccessibleName() {
    setAccessibleName(expanded_ ? u"Hide GitHub and Linear"_s : u"Show GitHub and Linear"_s);
}

QSize DisclosureButton::sizeHint() const {
    // The chevron's column, and 8 after it.
    return {int(scale().scaled(16)) + 8, int(symbolSide(scale(), TypeScale::Role::glyph))};
}

void DisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rotates about the centre of the 16-wide chevron column, not the widget's centre: the width
    // adds 8 beyond the column.
    const qreal column = scale().scaled(16);
    const QPointF centre(column / 2, height() / 2.0);
    painter.translate(centre);
    painter.rotate(angle());
    const qreal side = symbolSide(scale(), TypeScale::Role::glyph);
    paintSymbol(painter, QRectF(-side / 2, -side / 2, side, side), u"chevron.down",
                styledColor(palette().color(QPalette::WindowText), TextStyle::secondary, false),
                side);
}

// AccountsRow

AccountsRow::AccountsRow(SettingsEnvironment* environment, FrameDriver* frames, QWidget* parent)
    : QWidget(parent)
    , button_(new SidebarRow(u"Accounts"_s, u"person.crop.circle"_s, SidebarRow::Fill::none,
                             environment, this))
    , disclosure_(new DisclosureButton(environment, frames, this)) {
    // The button stretches and the chevron keeps its hint width. The button is built with
    // Fill::none because this row paints the one fill behind both.
    button_->setAccessibleDescription(u"Shows the Accounts overview"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_, 1);
    layout->addWidget(disclosure_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts with the count at 0, so the trailing "0" and "0 connected" are there before any count
    // arrives.
    setCount(0);
}

void AccountsRow::setCount(int count) {
    button_->setTrailing(QString::number(count));
    button_->setAccessibleValue(QString::number(count) + u" connected"_s);
}

void AccountsRow::setSelected(bool selected) {
    selected_ = selected;
    // The button paints no fill of its own. It still gets the state for its selected flag and
    // accessibility event.
    button_->setSelected(selected);
    update();
}

qreal AccountsRow::fillOpacity() const {
    if (selected_)
        return selectedOpacity;
    return hovering_ ? hoveredOpacity : 0;
}

void AccountsRow::paintEvent(QPaintEvent*) {
    // Fills the whole rectangle, with no indent, under both child widgets.
    QPainter painter(this);
    fillRow(painter, rect(), palette().color(QPalette::WindowText), fillOpacity());
}

void AccountsRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void AccountsRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

// AppIconView

AppIconView::AppIconView(QWidget* parent)
    : QWidget(parent) {
    icon_ = appIconFromResources();
    // An empty resource icon falls back to the application's window icon.
    if (icon_.isNull())
        icon_ = QApplication::windowIcon();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppIconView::setSide(int side) {
    if (side == side_)
        return;
    side_ = side;
    // sizeHint() is the side_ square, so a new side needs a new layout.
    updateGeometry();
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    // With neither icon available, nothing is painted. Otherwise the icon is drawn in the side_
    // square at the top-left, whatever the widget's own size.
    if (icon_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    icon_.paint(&painter, QRect(0, 0, side_, side_));
}

} // namespace pellans
