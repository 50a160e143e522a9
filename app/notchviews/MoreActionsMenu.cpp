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

constexpr double groupFadeSeconds = 0.16;
constexpr qreal menuLabelSpacing = 6;
constexpr qreal entryRadius = 5;
constexpr qreal groupSpacing = 2;

// The question reads as a heading; the counting text as plain text.
class MenuTextAccessible final : public QAccessibleWidget {
public:
    explicit MenuTextAccessible(MenuText* text)
        : QAccessibleWidget(text,
                            text->isHeading() ? QAccessible::Heading : QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<MenuText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* menuTextAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::MenuText"_s && object && object->isWidgetType())
        return new MenuTextAccessible(static_cast<MenuText*>(object));
    return nullptr;
}

QSize ceilSize(QSizeF size) {
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour) {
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
    return symbol(u"bell.slash"_s);
}

MenuGlyph MenuGlyph::of(const MoreActionsView::ConfirmedAction& action) {
    using A = MoreActionsView::ConfirmedAction;
    if (std::holds_alternative<A::Done>(action.value))
        return symbol(u"checkmark"_s);
    if (std::holds_alternative<A::Unsubscribe>(action.value))
        return symbol(u"bell.slash"_s);
    return linear(LinearGlyph::trayX);
}

qreal MenuGlyph::side(const TypeScale& scale) const {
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
    if (std::holds_alternative<MoreActionsView::ConfirmedAction::Done>(action.value))
        return successColor();
    return failureColor();
}

QSizeF MenuLabel::size(const ViewEnvironment& environment) const {
    const TypeScale scale = environment.typeScale();
    const QFont font = environment.font(Role::body, weight);
    const QFontMetricsF metrics(font);
    const qreal side = glyph.side(scale);
    return {side + menuLabelSpacing + metrics.horizontalAdvance(title),
            std::max(side, metrics.height())};
}

void MenuLabel::paint(QPainter& painter, QPointF origin, const QColor& colour,
                      const ViewEnvironment& environment) const {
    const TypeScale scale = environment.typeScale();
    const QFont font = environment.font(Role::body, weight);
    const QSizeF whole = size(environment);
    const qreal side = glyph.side(scale);
    glyph.paint(painter, QRectF(origin.x(), origin.y() + (whole.height() - side) / 2, side, side),
                colour, scale);
    drawTextLine(painter, origin.x() + side + menuLabelSpacing,
                 origin.y() + (whole.height() - QFontMetricsF(font).height()) / 2, title, font,
                 colour);
}

// ---- Entries ----

MenuItemButton::MenuItemButton(ViewEnvironment& environment, MoreActionsItem item, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , item_(std::move(item)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(item_.text);
}

QColor MenuItemButton::fill() const {
    if (!hovered_)
        return Qt::transparent;
    return item_.danger ? withOpacity(failureColor(), 0.16) : withOpacity(Qt::white, 0.12);
}

QSize MenuItemButton::sizeHint() const {
    if (!environment_)
        return {};
    const MenuLabel label{item_.text, std::nullopt, MenuGlyph::of(item_.glyph)};
    return ceilSize(label.size(*environment_) + QSizeF(12, 8));
}

void MenuItemButton::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    fillRounded(painter, rect(), fill());
    const MenuLabel label{item_.text, std::nullopt, MenuGlyph::of(item_.glyph)};
    const QSizeF size = label.size(*environment_);
    label.paint(painter, QPointF(6, (height() - size.height()) / 2),
                item_.danger ? failureColor() : environment_->style(Level::primary), *environment_);
}

void MenuItemButton::enterEvent(QEnterEvent* event) {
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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QColor ConfirmButton::fill() const {
    return withOpacity(confirmColour(action_), hovered_ ? 1.0 : 0.85);
}

QSize ConfirmButton::sizeHint() const {
    if (!environment_)
        return {};
    const MenuLabel label{accessibleName(), QFont::DemiBold, MenuGlyph::of(action_)};
    return ceilSize(label.size(*environment_) + QSizeF(16, 10));
}

void ConfirmButton::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    fillRounded(painter, rect(), fill());
    const MenuLabel label{accessibleName(), QFont::DemiBold, MenuGlyph::of(action_)};
    const QSizeF size = label.size(*environment_);
    label.paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                Qt::white, *environment_);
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
    static const bool installed = [] {
        QAccessible::installFactory(menuTextAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MenuText::setText(const QString& text) {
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
    const QFontMetricsF metrics(font());
    const QMargins m = contentsMargins();
    return ceilSize(QSizeF(metrics.horizontalAdvance(text_) + m.left() + m.right(),
                           metrics.height() + m.top() + m.bottom()));
}

void MenuText::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setOpacity(menuOpacity(this));
    const QRect area = contentsRect();
    const QFont f = font();
    drawTextLine(painter, area.left(), area.top() + (area.height() - QFontMetricsF(f).height()) / 2,
                 text_, f, environment_->style(Level::secondary));
}

MenuDivider::MenuDivider(QWidget* parent)
    : QWidget(parent) {
    hideFromAccessibility("pellans::MenuDivider");
    setAttribute(Qt::WA_NoSystemBackground);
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
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&environment.frames(), &FrameDriver::frame, this, [this] {
        if (!fading_ || !environment_)
            return;
        const double now = environment_->now();
        fading_ = !groupFade_.isSettled(now);
        setContentFade(groupFade_.value(now));
    });
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        if (view_)
            rebuild(*view_);
    });
}

void MoreActionsMenu::setView(const MoreActionsView& view) {
    if (view_ && *view_ == view)
        return;
    const bool first = !view_;
    const bool newGroup = first || view_->value.index() != view.value.index();
    if (!newGroup && view.asCounting() && countingText()) {
        view_ = view;
        countingText()->setText(view.asCounting()->text);
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    rebuild(view);
    view_ = view;
    if (!first && newGroup) {
        if (environment_) {
            groupFade_.jumpTo(0);
            environment_->frames().animate(groupFade_, 1.0, Animation::easeInOut(groupFadeSeconds));
            fading_ = true;
        }
        setContentFade(0);
        placeFocus();
    }
}

void MoreActionsMenu::rebuild(const MoreActionsView& view) {
    if (!environment_)
        return;
    auto* layout = static_cast<QVBoxLayout*>(content()->layout());
    // The old group goes later: this may run inside a click of one of its buttons.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* group = new QWidget(content());
    group->setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(groupSpacing));
    ViewEnvironment& environment = *environment_;
    if (const auto* actions = view.asActions()) {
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
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(6);
        row->addWidget(new Spinner(environment, line), 0, Qt::AlignVCenter);
        row->addWidget(new MenuText(environment, counting->text, false, line), 1, Qt::AlignVCenter);
        column->addWidget(line);
    } else if (const auto* ask = view.asConfirm()) {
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
    layout->addWidget(group);
    if (isVisible())
        group->show();
    layout->activate();
    adjustSize();
}

void MoreActionsMenu::placeFocus() {
    if (!view_)
        return;
    focused_ = view_->focus();
    QWidget* target = this;
    if (*focused_ == MoreActionsView::Focus::question && question())
        target = question();
    QAccessibleEvent event(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QList<MenuItemButton*> MoreActionsMenu::entries() const {
    QList<MenuItemButton*> out;
    for (MenuItemButton* button : content()->findChildren<MenuItemButton*>()) {
        if (button->isVisibleTo(content()))
            out.append(button);
    }
    std::sort(out.begin(), out.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return out;
}

namespace {

template <typename T>
T* shownChild(const QWidget* parent) {
    for (T* child : parent->findChildren<T*>()) {
        if (child->isVisibleTo(parent))
            return child;
    }
    return nullptr;
}

} // namespace

ConfirmButton* MoreActionsMenu::confirmButton() const {
    return shownChild<ConfirmButton>(content());
}

MenuText* MoreActionsMenu::question() const {
    for (MenuText* text : content()->findChildren<MenuText*>()) {
        if (text->isHeading() && text->isVisibleTo(content()))
            return text;
    }
    return nullptr;
}

MenuText* MoreActionsMenu::countingText() const {
    for (MenuText* text : content()->findChildren<MenuText*>()) {
        if (!text->isHeading() && text->isVisibleTo(content()))
            return text;
    }
    return nullptr;
}

Spinner* MoreActionsMenu::spinner() const {
    return shownChild<Spinner>(content());
}

QString MoreActionsMenu::accessibleMenuName() const {
    if (!view_)
        return {};
    if (const auto* counting = view_->asCounting()) {
        QString spoken = counting->text;
        spoken.remove(u'…');
        return spoken;
    }
    if (const auto* ask = view_->asConfirm())
        return ask->question;
    return u"More actions"_s;
}

} // namespace pellans
