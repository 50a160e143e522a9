/*
 * Builds and runs the more-actions menu's content. MenuLabel measures and paints a glyph beside a
 * title wrapped to a width; MenuItemButton, ConfirmButton, MenuText and MenuDivider use it or
 * paint directly, each at menuOpacity so the menu's fade applies. MoreActionsMenu keeps the
 * current view and builds one FadingGroup for it, laid out as a column. A switch to another kind
 * of view cross-fades: the old group fades out over the new one as frame ticks advance both fades.
 * A new count in a counting view only rewrites its text. A factory installed once gives MenuText
 * an accessible role of heading or static text.
 */
#include "app/notchviews/MoreActionsMenu.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/MarkPainting.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/Spinner.h"
#include "app/notchviews/Unspoken.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

namespace {

// Each group cross-fade takes this many seconds.
constexpr double groupFadeSeconds = 0.16;
constexpr qreal menuLabelSpacing = 6;
constexpr qreal entryRadius = 5;
constexpr qreal groupSpacing = 2;
// More lines than any menu text needs: a wrapped text is never cut.
constexpr int maxWrappedLines = 100;
// Paddings of an entry and of the confirmation button, left and right, top and bottom.
constexpr QSizeF entryPadding(6, 4);
constexpr QSizeF confirmPadding(8, 5);

// The question reads as a heading; the counting text as plain text.
class MenuTextAccessible final : public QAccessibleWidget {
public:
    // The role is fixed at construction from isHeading: heading for the question, static text
    // otherwise.
    explicit MenuTextAccessible(MenuText* text)
        : QAccessibleWidget(text,
                            text->isHeading() ? QAccessible::Heading : QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        // The name is read from the widget's text on each request, so after setText's NameChanged
        // event the new text is what gets read.
        if (t == QAccessible::Name)
            return static_cast<MenuText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* menuTextAccessible(const QString& className, QObject* object) {
    // Interfaces are made only for MenuText objects; nullptr leaves every other class to other
    // factories and the defaults.
    if (className == u"pellans::MenuText"_s && object && object->isWidgetType())
        return new MenuTextAccessible(static_cast<MenuText*>(object));
    return nullptr;
}

// Wraps its text to the width it gets, growing taller.
QSizePolicy wrappingPolicy() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, layouts ask heightForWidth for the wrapped height at the width
    // they give.
    policy.setHeightForWidth(true);
    return policy;
}

QSize ceilSize(QSizeF size) {
    // Rounds up so a fractional text width is never cut: 80.2 by 15.6 becomes 81 by 16.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour) {
    // Fully transparent fills, such as an entry that is not hovered, draw nothing.
    if (colour.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, entryRadius, entryRadius);
    painter.restore();
}

} // namespace

MenuGlyph MenuGlyph::of(MoreActionsItem::Glyph glyph) {
    switch (glyph) {
    case MoreActionsItem::Glyph::bellSlash:
        return symbol(u"bell.slash"_s);
    case MoreActionsItem::Glyph::trayCheck:
        return linear(LinearGlyph::trayCheck);
    case MoreActionsItem::Glyph::trayX:
        return linear(LinearGlyph::trayX);
    }
    // Reached only for a value outside the enumerators; it falls back to the bell glyph.
    return symbol(u"bell.slash"_s);
}

MenuGlyph MenuGlyph::of(const MoreActionsView::ConfirmedAction& action) {
    using A = MoreActionsView::ConfirmedAction;
    // Done gives a checkmark, Unsubscribe the bell, and any other action the tray-with-cross
    // glyph.
    if (std::holds_alternative<A::Done>(action.value))
        return symbol(u"checkmark"_s);
    if (std::holds_alternative<A::Unsubscribe>(action.value))
        return symbol(u"bell.slash"_s);
    return linear(LinearGlyph::trayX);
}

qreal MenuGlyph::side(const TypeScale& scale) const {
    // Linear glyphs and symbols size themselves differently, so the side depends on which one is
    // held.
    if (std::holds_alternative<LinearGlyph>(value))
        return LinearGlyphView::side(scale, 1);
    return symbolSide(scale, Role::caption);
}

void MenuGlyph::paint(QPainter& painter, const QRectF& square, const QColor& colour,
                      const TypeScale& scale) const {
    if (const auto* glyph = std::get_if<LinearGlyph>(&value))
        LinearGlyphView::paint(painter, square, *glyph, colour);
    else
        paintSymbol(painter, square, std::get<QString>(value), colour, scale, Role::caption);
}

QColor confirmColour(const MoreActionsView::ConfirmedAction& action) {
    // Done confirms in the success colour; every other action confirms in the failure colour.
    if (std::holds_alternative<MoreActionsView::ConfirmedAction::Done>(action.value))
        return successColor();
    return failureColor();
}

namespace {

// A title on one line when it fits `width`, else wrapped there (never cut).
TextLines wrapTitle(const QString& title, const QFont& font, qreal width) {
    const qreal ideal = textWidth(title, font);
    // Example: a title measuring 80 in a width of 120 is wrapped at 81 and stays on one line,
    // while in a width of 50 it wraps at 50.
    return wrapText(title, font, width >= ideal ? ideal + 1 : width, maxWrappedLines);
}

qreal widestLine(const TextLines& lines) {
    // The label is as wide as its widest wrapped line, which may be narrower than the width it was
    // wrapped at.
    qreal widest = 0;
    for (const QString& line : lines.lines)
        widest = std::max(widest, textWidth(line, lines.font));
    return widest;
}

} // namespace

QSizeF MenuLabel::size(const ViewEnvironment& environment, qreal maxWidth) const {
    const TypeScale scale = environment.typeScale();
    const qreal side = glyph.side(scale);
    // The text gets the width left after the glyph and the spacing (6).
    const TextLines lines =
        wrapTitle(title, environment.font(Role::body, weight), maxWidth - side - menuLabelSpacing);
    // Example: a glyph side of 14 and two lines of 16 give a width of 20 plus the widest line and
    // a height of 32.
    return {side + menuLabelSpacing + widestLine(lines), std::max(side, lines.height())};
}

void MenuLabel::paint(QPainter& painter, QPointF origin, qreal maxWidth, const QColor& colour,
                      const ViewEnvironment& environment) const {
    const TypeScale scale = environment.typeScale();
    const qreal side = glyph.side(scale);
    // The same wrapping as size, at the same width, so the painted lines match the measured size.
    const TextLines lines =
        wrapTitle(title, environment.font(Role::body, weight), maxWidth - side - menuLabelSpacing);
    const qreal height = std::max(side, lines.height());
    // The glyph is centred vertically against the text block, and the text against the glyph when
    // the glyph is taller.
    glyph.paint(painter, QRectF(origin.x(), origin.y() + (height - side) / 2, side, side), colour,
                scale);
    qreal top = origin.y() + (height - lines.height()) / 2;
    for (const QString& line : lines.lines) {
        drawTextLine(painter, origin.x() + side + menuLabelSpacing, top, line, lines.font, colour);
        top += lines.lineSpacing;
    }
}

// ---- Entries ----

MenuItemButton::MenuItemButton(ViewEnvironment& environment, MoreActionsItem item, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , item_(std::move(item)) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The entry never takes keyboard focus, and its accessible name is the item's text.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(wrappingPolicy());
    setAccessibleName(item_.text);
}

QColor MenuItemButton::fill() const {
    // Only a hovered entry is filled: the failure colour at 16 % for a dangerous one, white at 12
    // % otherwise.
    if (!hovered_)
        return Qt::transparent;
    return item_.danger ? withOpacity(failureColor(), 0.16) : withOpacity(Qt::white, 0.12);
}

QSize MenuItemButton::sizeHint() const {
    if (!environment_)
        return {};
    const MenuLabel label{item_.text, std::nullopt, MenuGlyph::of(item_.glyph)};
    // The padding counts on both sides: 6 left and right, 4 top and bottom, adding 12 by 8.
    return ceilSize(label.size(*environment_) + 2 * entryPadding);
}

int MenuItemButton::heightForWidth(int width) const {
    if (!environment_)
        return 0;
    const MenuLabel label{item_.text, std::nullopt, MenuGlyph::of(item_.glyph)};
    // The label wraps inside the horizontal padding, and the vertical padding is added back to its
    // height.
    const qreal room = width - 2 * entryPadding.width();
    return int(std::ceil(label.size(*environment_, room).height() + 2 * entryPadding.height()));
}

void MenuItemButton::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    fillRounded(painter, rect(), fill());
    const MenuLabel label{item_.text, std::nullopt, MenuGlyph::of(item_.glyph)};
    const qreal room = width() - 2 * entryPadding.width();
    const QSizeF size = label.size(*environment_, room);
    // The label starts at the left padding and is centred vertically; danger entries draw in the
    // failure colour.
    label.paint(painter, QPointF(entryPadding.width(), (height() - size.height()) / 2), room,
                item_.danger ? failureColor() : environment_->style(Level::primary), *environment_);
}

void MenuItemButton::enterEvent(QEnterEvent* event) {
    // Hovering only changes the fill, so a repaint is enough.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuItemButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ConfirmButton::ConfirmButton(ViewEnvironment& environment, MoreActionsView::ConfirmedAction action,
                             QString title, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , action_(std::move(action)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(wrappingPolicy());
    // The title is kept only as the accessible name; sizing and painting read it back from there.
    setAccessibleName(title);
}

QColor ConfirmButton::fill() const {
    // The button is always filled: at 85 % at rest, full when hovered.
    return withOpacity(confirmColour(action_), hovered_ ? 1.0 : 0.85);
}

QSize ConfirmButton::sizeHint() const {
    if (!environment_)
        return {};
    const MenuLabel label{accessibleName(), QFont::DemiBold, MenuGlyph::of(action_)};
    return ceilSize(label.size(*environment_) + 2 * confirmPadding);
}

int ConfirmButton::heightForWidth(int width) const {
    if (!environment_)
        return 0;
    const MenuLabel label{accessibleName(), QFont::DemiBold, MenuGlyph::of(action_)};
    const qreal room = width - 2 * confirmPadding.width();
    return int(std::ceil(label.size(*environment_, room).height() + 2 * confirmPadding.height()));
}

void ConfirmButton::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    fillRounded(painter, rect(), fill());
    const MenuLabel label{accessibleName(), QFont::DemiBold, MenuGlyph::of(action_)};
    const qreal room = width() - 2 * confirmPadding.width();
    const QSizeF size = label.size(*environment_, room);
    // Unlike an entry, the confirmation label is centred both ways and drawn in white.
    label.paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                room, Qt::white, *environment_);
}

void ConfirmButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ConfirmButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

MenuText::MenuText(ViewEnvironment& environment, QString text, bool heading, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , text_(std::move(text))
    , heading_(heading) {
    // The static initialiser installs the accessibility factory once, at the first MenuText
    // constructed.
    static const bool installed = [] {
        QAccessible::installFactory(menuTextAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(wrappingPolicy());
}

void MenuText::setText(const QString& text) {
    // Equal text does nothing. New text updates the geometry, because its width and wrapping
    // change, then repaints and tells assistive technologies the name changed.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QFont MenuText::font() const {
    // Counts change while the line shows: digits of equal width keep it from jittering.
    return environment_ ? environment_->font(Role::caption, std::nullopt, !heading_) : QFont();
}

QSize MenuText::sizeHint() const {
    // The natural size is the text on one line plus the contents margins.
    const QFontMetricsF metrics(font());
    const QMargins m = contentsMargins();
    return ceilSize(QSizeF(metrics.horizontalAdvance(text_) + m.left() + m.right(),
                           metrics.height() + m.top() + m.bottom()));
}

int MenuText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The text wraps inside the horizontal margins, and the vertical margins are added to its
    // wrapped height.
    const TextLines lines = wrapTitle(text_, font(), width - m.left() - m.right());
    return int(std::ceil(lines.height())) + m.top() + m.bottom();
}

void MenuText::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    const QRect area = contentsRect();
    const TextLines lines = wrapTitle(text_, font(), area.width());
    // The wrapped lines are centred vertically in the contents rect and drawn in the secondary
    // style.
    qreal top = area.top() + (area.height() - lines.height()) / 2;
    for (const QString& line : lines.lines) {
        drawTextLine(painter, area.left(), top, line, lines.font,
                     environment_->style(Level::secondary));
        top += lines.lineSpacing;
    }
}

MenuDivider::MenuDivider(QWidget* parent)
    : QWidget(parent) {
    hideFromAccessibility("pellans::MenuDivider");
    setAttribute(Qt::WA_NoSystemBackground);
    // A divider takes no clicks, is hidden from assistive technologies, and has a fixed height of
    // 5.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize MenuDivider::sizeHint() const {
    return {0, 5};
}

void MenuDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    painter.fillRect(QRectF(0, 2, width(), 1), withOpacity(Qt::white, 0.1));
}

// ---- The menu ----

MoreActionsMenu::MoreActionsMenu(ViewEnvironment& environment, QWidget* parent)
    : MenuSurface(parent)
    , environment_(&environment) {
    // Frame ticks advance the group cross-fades; an environment change rebuilds the current group
    // with no fade.
    connect(&environment.frames(), &FrameDriver::frame, this, &MoreActionsMenu::frame);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        // Restyled at once, without a fade.
        if (view_)
            replaceGroup(*view_, false);
    });
}

void MoreActionsMenu::setView(const MoreActionsView& view) {
    // An equal view changes nothing.
    if (view_ && *view_ == view)
        return;
    const bool first = !view_;
    // The group is new when there was no view before or when the view switches to another kind
    // (variant alternative).
    const bool newGroup = first || view_->value.index() != view.value.index();
    view_ = view;
    // A counting view that stays counting keeps its group and spinner; only the text, the size and
    // the accessible name change.
    if (!newGroup && view.asCounting() && countingText()) {
        countingText()->setText(view.asCounting()->text);
        updateGeometry();
        layoutContent();
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // A new group cross-fades; new content of the same group takes the old one's place.
    replaceGroup(view, !first && newGroup);
    if (!first && newGroup)
        placeFocus();
}

void MoreActionsMenu::replaceGroup(const MoreActionsView& view, bool fade) {
    if (!environment_)
        return;
    FadingGroup* old = group_;
    group_ = build(view);
    // The old group fades only when fading is asked for, an old group exists and motion is not
    // reduced.
    const bool animate = fade && old && !environment_->accessibility().reduceMotion;
    // Without a fade, groups still leaving from an earlier cross-fade go at once too.
    if (!animate)
        dropLeaving();
    if (old) {
        if (animate) {
            // It stays where it was, under the new group, and takes no more clicks.
            old->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The old group fades to 0 on its own value while the new group fades in on
            // groupFade_.
            Leaving leaving{old, groupFade_};
            environment_->frames().animate(leaving.fade, 0.0,
                                           Animation::easeInOut(groupFadeSeconds));
            leaving_.append(leaving);
        } else {
            // The old group goes later: this may run inside a click of one of its buttons.
            old->hide();
            old->deleteLater();
        }
    }
    if (animate) {
        // The new group starts invisible and fades to full.
        groupFade_.jumpTo(0);
        environment_->frames().animate(groupFade_, 1.0, Animation::easeInOut(groupFadeSeconds));
        fading_ = true;
    } else {
        groupFade_.jumpTo(1);
    }
    // The fade is set before the first tick, so the first paint uses the right opacity.
    group_->setFade(groupFade_.value(environment_->now()));
    group_->raise();
    updateGeometry();
    layoutContent();
    // Children created under an already visible widget are not shown automatically; a hidden menu
    // shows the group when it is shown itself.
    if (isVisible())
        group_->show();
}

void MoreActionsMenu::dropLeaving() {
    // Hides each leaving group and deletes it later, then forgets them all.
    for (const Leaving& leaving : std::as_const(leaving_)) {
        if (leaving.group) {
            leaving.group->hide();
            leaving.group->deleteLater();
        }
    }
    leaving_.clear();
}

void MoreActionsMenu::frame() {
    if (!fading_ || !environment_)
        return;
    const double now = environment_->now();
    if (group_)
        group_->setFade(groupFade_.value(now));
    // Fading stays on while the new group or any leaving group is still moving.
    fading_ = !groupFade_.isSettled(now);
    // Goes backwards, so removeAt does not skip the next entry.
    for (qsizetype i = leaving_.size() - 1; i >= 0; --i) {
        Leaving& leaving = leaving_[i];
        if (leaving.group && !leaving.fade.isSettled(now)) {
            leaving.group->setFade(leaving.fade.value(now));
            fading_ = true;
            continue;
        }
        // A settled or already destroyed leaving group is dropped from the list, and a live one is
        // deleted later.
        if (leaving.group) {
            leaving.group->hide();
            leaving.group->deleteLater();
        }
        leaving_.removeAt(i);
    }
}

QList<FadingGroup*> MoreActionsMenu::leavingGroups() const {
    QList<FadingGroup*> out;
    for (const Leaving& leaving : leaving_) {
        if (leaving.group)
            out.append(leaving.group);
    }
    return out;
}

QSize MoreActionsMenu::contentSize(int maxWidth) const {
    // Without a group or a layout the content has no size, so the menu shrinks to its padding.
    if (!group_ || !group_->layout())
        return {};
    return sizeWithin(*group_->layout(), maxWidth);
}

void MoreActionsMenu::layoutContent() {
    MenuSurface::layoutContent();
    // The shown group keeps its own size while the menu's size eases towards it; the
    // content clips it meanwhile.
    if (group_)
        group_->setGeometry(QRect(QPoint(0, 0), contentSize(contentWidthLimit())));
}

FadingGroup* MoreActionsMenu::build(const MoreActionsView& view) {
    auto* group = new FadingGroup(content());
    auto* column = new QVBoxLayout(group);
    // SetNoConstraint keeps the layout from resizing the group; layoutContent sets its geometry.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(groupSpacing));
    ViewEnvironment& environment = *environment_;
    if (const auto* actions = view.asActions()) {
        // Dividers come before the entries that ask for one. Each entry's click hands its own copy
        // of the item to choose.
        for (const MoreActionsItem& item : actions->items) {
            if (item.divided)
                column->addWidget(new MenuDivider(group));
            auto* button = new MenuItemButton(environment, item, group);
            connect(button, &QAbstractButton::clicked, this, [this, item] {
                if (choose)
                    choose(item);
            });
            column->addWidget(button);
        }
    } else if (const auto* counting = view.asCounting()) {
        auto* line = new QWidget(group);
        line->setAttribute(Qt::WA_NoSystemBackground);
        auto* row = new QHBoxLayout(line);
        // The counting row holds a spinner and the count text; the text gets the row's stretch, so
        // it takes the spare width.
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(6);
        row->addWidget(new Spinner(environment, line), 0, Qt::AlignVCenter);
        row->addWidget(new MenuText(environment, counting->text, false, line), 1, Qt::AlignVCenter);
        column->addWidget(line);
    } else if (const auto* ask = view.asConfirm()) {
        // The question and its button stand 4 apart, wider than the spacing of 2 between entries.
        column->setSpacing(4);
        auto* question = new MenuText(environment, ask->question, true, group);
        question->setContentsMargins(6, 3, 6, 0);
        column->addWidget(question);
        auto* button = new ConfirmButton(environment, ask->action, ask->confirm, group);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (confirm)
                confirm();
        });
        column->addWidget(button);
    }
    return group;
}

void MoreActionsMenu::placeFocus() {
    if (!view_)
        return;
    // focused_ records the view's focus choice. The accessibility focus event goes to the question
    // when that is chosen and shown, and to the menu otherwise; keyboard focus does not move.
    focused_ = view_->focus();
    QWidget* target = this;
    if (*focused_ == MoreActionsView::Focus::question && question())
        target = question();
    QAccessibleEvent event(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QList<MenuItemButton*> MoreActionsMenu::entries() const {
    QList<MenuItemButton*> out;
    if (!group_)
        return out;
    // Only entries visible within the group count, sorted from top to bottom.
    for (MenuItemButton* button : group_->findChildren<MenuItemButton*>()) {
        if (button->isVisibleTo(group_))
            out.append(button);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return out;
}

namespace {

// Returns the first child of type T, in findChildren order, that is visible relative to parent, or
// null.
template <typename T>
T* shownChild(const QWidget* parent) {
    if (!parent)
        return nullptr;
    for (T* child : parent->findChildren<T*>()) {
        if (child->isVisibleTo(parent))
            return child;
    }
    return nullptr;
}

} // namespace

ConfirmButton* MoreActionsMenu::confirmButton() const {
    return shownChild<ConfirmButton>(group_);
}

MenuText* MoreActionsMenu::question() const {
    if (!group_)
        return nullptr;
    for (MenuText* text : group_->findChildren<MenuText*>()) {
        // The question is the heading MenuText; the counting text is the one that is not a
        // heading.
        if (text->isHeading() && text->isVisibleTo(group_))
            return text;
    }
    return nullptr;
}

MenuText* MoreActionsMenu::countingText() const {
    if (!group_)
        return nullptr;
    for (MenuText* text : group_->findChildren<MenuText*>()) {
        if (!text->isHeading() && text->isVisibleTo(group_))
            return text;
    }
    return nullptr;
}

Spinner* MoreActionsMenu::spinner() const {
    return shownChild<Spinner>(group_);
}

QString MoreActionsMenu::accessibleMenuName() const {
    if (!view_)
        return {};
    if (const auto* counting = view_->asCounting()) {
        QString spoken = counting->text;
        // Ellipsis characters are removed from the count text before it becomes the menu's
        // accessible name.
        spoken.remove(u'…');
        return spoken;
    }
    if (const auto* ask = view_->asConfirm())
        return ask->question;
    return u"More actions"_s;
}

} // namespace pellans
