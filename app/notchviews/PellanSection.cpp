/*
 * Builds one Pellan's section of the card from a heading row and a vertical stack, and keeps every
 * part in step with the latest PellanCard. The constructor builds the heading, status line,
 * warning line, finished list and rows once. setCard then stores the card and runs updateHeading
 * and updateBody, which show, hide or refill those parts; only makeRows and updateBottom delete
 * and replace widgets. The heading takes one of two shapes, chosen in buildHeading from the card
 * given to the constructor, and the update and accessor methods follow the same split.
 * HeadingButton and TitleGroup register an accessibility factory once, so screen readers hear them
 * as a button with a value and as a single heading.
 */
#include "app/notchviews/PellanSection.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/ContentStack.h"
#include "app/notchviews/CountPill.h"
#include "app/notchviews/EmptyListMessage.h"
#include "app/notchviews/FinishedChip.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/LoadMoreButton.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/RecentlyFinishedList.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/RowList.h"
#include "app/notchviews/RunStatusLine.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "app/notchviews/UnreadsOnlySwitch.h"
#include "app/notchviews/Unspoken.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Gap between the stacked parts of the section, given to the StackLayout.
constexpr int sectionSpacing = 6;
// Gap between the heading's widgets, and also between the title's name and its count pill.
constexpr int headingSpacing = 6;

// A heading button as screen readers hear it: a button with its label, its value, and, for a
// toggle, whether it is on.
class HeadingButtonAccessible : public QAccessibleWidget {
public:
    explicit HeadingButtonAccessible(HeadingButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // Name is the visible label, Value is whatever setAccessibleValue last stored, and Description
    // is the tooltip; every other text falls back to the widget default.
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return button()->label();
        case QAccessible::Value:
            return button()->accessibleValue();
        case QAccessible::Description:
            return button()->toolTip();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // A toggle reports checkable and checked from isOn. A value of exactly "expanded" or
    // "collapsed" also marks it expandable, so one button can carry both sets of flags. A toggle
    // whose value is "on" or "off" reports checked state only.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isToggle()) {
            s.checkable = true;
            s.checked = button()->isOn();
        }
        const QString value = button()->accessibleValue();
        if (value == u"expanded"_s || value == u"collapsed"_s) {
            s.expandable = true;
            s.expanded = value == u"expanded"_s;
            s.collapsed = !s.expanded;
        }
        return s;
    }
    // The only action offered is press, which clicks the button as a mouse would; no key bindings
    // are advertised.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because sectionAccessible builds this interface only for objects whose class
    // name is pellans::HeadingButton.
    HeadingButton* button() const { return static_cast<HeadingButton*>(widget()); }
};

// The title group as one heading: the name, and the spoken count after it.
class TitleGroupAccessible : public QAccessibleWidget {
public:
    explicit TitleGroupAccessible(TitleGroup* group)
        : QAccessibleWidget(group, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<TitleGroup*>(widget())->spokenLabel();
        return QAccessibleWidget::text(t);
    }
    // Reporting no children keeps the count pill from being read separately; its count already
    // reaches screen readers through spokenLabel in the name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// The factory handed to QAccessible matches on the Qt class name string and returns null for
// anything else, so other widgets fall through to the other factories or to Qt's default
// interfaces.
QAccessibleInterface* sectionAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"pellans::HeadingButton"_s)
        return new HeadingButtonAccessible(static_cast<HeadingButton*>(object));
    if (className == u"pellans::TitleGroup"_s)
        return new TitleGroupAccessible(static_cast<TitleGroup*>(object));
    return nullptr;
}

// The function-local static runs the lambda once per process, however many buttons, titles, marks
// and sections call this, so the factory is never installed twice. WarningMark is hidden by its
// class name.
void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(sectionAccessible);
        hideFromAccessibility("pellans::WarningMark");
        return true;
    }();
    Q_UNUSED(installed);
}

// The accessible value for buttons that open something; HeadingButtonAccessible::state keys on
// these exact strings.
QString expandedValue(bool expanded) {
    return expanded ? u"expanded"_s : u"collapsed"_s;
}

} // namespace

// ---- HeadingButton ----

HeadingButton::HeadingButton(ViewEnvironment& environment, const QString& name,
                             const QString& label, ActionGlyph glyph, HoverStyle hoverStyle,
                             QWidget* parent)
    : ActionButton(environment, name, label, std::move(glyph), hoverStyle, parent)
    , environment_(&environment)
    , hoverStyle_(hoverStyle) {
    installAccessibility();
}

void HeadingButton::setLinearGlyph(LinearGlyph glyph, qreal scale) {
    // A linear glyph switches sizeHint and paintEvent to their glyph paths. The preferred size
    // changes with it, so the layout is told.
    linear_ = std::pair{glyph, scale};
    updateGeometry();
    update();
}

void HeadingButton::setAccessibleValue(const QString& value) {
    // An unchanged value sends nothing, so repeated updateHeading passes with the same state do
    // not flood screen readers with value-change events.
    if (value == value_)
        return;
    value_ = value;
    // The event is only built while an assistive client is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void HeadingButton::setToggle(bool toggle) {
    toggle_ = toggle;
}

QSize HeadingButton::sizeHint() const {
    QSize size = ActionButton::sizeHint();
    // Grows the base hint to at least a square of the glyph's side, rounded up. For example, a
    // side of 16.3 gives 17 by 17, unless the base hint is already larger.
    if (linear_ && environment_) {
        const int side =
            int(std::ceil(LinearGlyphView::side(environment_->typeScale(), linear_->second)));
        size = size.expandedTo(QSize(side, side));
    }
    return size;
}

void HeadingButton::paintEvent(QPaintEvent* event) {
    // Without a linear glyph, or once the environment has been destroyed (environment_ is a
    // QPointer), drawing is left to ActionButton.
    if (!linear_ || !environment_) {
        ActionButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRectF square = QRectF(rect());
    // Hover and on both light the button. A lit button gets a rounded fill of the foreground at
    // 12% opacity behind the glyph, and its glyph takes the hover style instead of the secondary
    // style.
    const bool lit = isHovered() || isOn();
    painter.setRenderHint(QPainter::Antialiasing);
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(environment_->foreground(), 0.12));
        painter.drawRoundedRect(square, actionButtonRadius, actionButtonRadius);
    }
    const qreal side = LinearGlyphView::side(environment_->typeScale(), linear_->second);
    // Centres a square of the glyph's side on the button. For example, side 16 in a 24 by 24
    // button puts the glyph from 4 to 20 on both axes.
    const QRectF glyph(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    LinearGlyphView::paint(painter, glyph, linear_->first,
                           lit ? hoverStyle_.resolve(*environment_)
                               : environment_->style(ViewEnvironment::Level::secondary));
}

// ---- TitleGroup ----

TitleGroup::TitleGroup(ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment) {
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An environment change can alter fonts, so the size, the pill position and the drawing are
    // refreshed together.
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        place();
        update();
    });
}

void TitleGroup::setTitle(const QString& name, const std::optional<QString>& count,
                          const std::optional<QString>& spokenCount) {
    name_ = name;
    spokenCount_ = spokenCount;
    // The pill is created on the first count and deleted when the count goes away. When a count is
    // present and the pill already exists, only its text is updated.
    if (count && !pill_) {
        pill_ = new CountPill(*environment_, *count, this);
        pill_->show();
    } else if (!count && pill_) {
        delete pill_;
        pill_ = nullptr;
    }
    if (pill_)
        pill_->setText(*count);
    // The width depends on the name and the pill, so the layout is asked again before the pill is
    // placed.
    updateGeometry();
    place();
    update();
}

QString TitleGroup::spokenLabel() const {
    // For example, name "Inbox" with spoken count "3 unread" gives "Inbox, 3 unread"; without a
    // spoken count the name stands alone.
    return spokenCount_ ? name_ + u", "_s + *spokenCount_ : name_;
}

CountPill* TitleGroup::pill() const {
    return pill_;
}

QFont TitleGroup::nameFont() const {
    // Falls back to the widget's own font once the environment has been destroyed.
    return environment_ ? environment_->font(TypeScale::Role::title) : font();
}

QSize TitleGroup::sizeHint() const {
    const QFont font = nameFont();
    // The hint uses the full, unelided name width, plus the spacing and the pill's width when
    // there is a pill. Its height is the taller of the text line and the pill.
    qreal width = std::ceil(textWidth(name_, font));
    qreal height = std::ceil(QFontMetricsF(font).height());
    if (pill_) {
        const QSize pill = pill_->sizeHint();
        width += headingSpacing + pill.width();
        height = std::max<qreal>(height, pill.height());
    }
    return {int(width), int(height)};
}

void TitleGroup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void TitleGroup::place() {
    if (!pill_)
        return;
    const QSize pill = pill_->sizeHint();
    // The pill sits right after the name, but is pulled left so it never passes the right edge.
    // For example, a name 80 wide in a widget 100 wide with a pill 30 wide gives min(86, 70) = 70.
    // It is clamped at 0 when the widget is narrower than the pill.
    const int x = int(std::ceil(textWidth(name_, nameFont()))) + headingSpacing;
    pill_->setGeometry(std::min(x, std::max(width() - pill.width(), 0)),
                       (height() - pill.height()) / 2, pill.width(), pill.height());
}

void TitleGroup::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    const QFont font = nameFont();
    // The name may use only the room left of the pill, less the spacing, and is elided to fit; it
    // is centred vertically.
    const qreal room = pill_ ? pill_->x() - headingSpacing : width();
    const qreal top = (height() - QFontMetricsF(font).height()) / 2;
    drawTextLine(painter, 0, top, elided(name_, font, room), font,
                 environment_->style(ViewEnvironment::Level::primary));
}

// ---- WarningMark ----

WarningMark::WarningMark(ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment) {
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// A square the size of a caption-role symbol, rounded up; empty once the environment is gone.
QSize WarningMark::sizeHint() const {
    if (!environment_)
        return {};
    const int side =
        int(std::ceil(symbolSide(environment_->typeScale(), TypeScale::Role::caption)));
    return {side, side};
}

void WarningMark::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), u"exclamationmark.triangle.fill", systemYellow(),
                environment_->typeScale(), TypeScale::Role::caption);
}

// ---- PellanSection ----

PellanSection::PellanSection(const CardServices& services, const PellanCard& card,
                             MoreActionsAnchors* moreAnchors, ThreadActionsAnchor* threadAnchors,
                             QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , card_(card)
    , moreAnchors_(moreAnchors)
    , threadAnchors_(threadAnchors) {
    // The stack order is fixed here: heading, status line, warning line, finished list, then rows.
    // updateBottom appends the bottom control later.
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new StackLayout(this);
    stack_->setStackSpacing(sectionSpacing);

    buildHeading();
    stack_->addWidget(heading_);
    heading_->show();

    // The close callback reads card_ when clicked, not when built. It therefore uses the latest
    // card's close command, and does nothing if that card has no status.
    status_ = new RunStatusLine(services_.environment, HeadingStatus{}, [this] {
        if (card_.heading.status)
            services_.menus.perform(card_.heading.status->close);
    });
    status_->hide();
    stack_->addWidget(status_);

    // Plain text, so a warning string is never read as rich text; word wrap lets a long warning
    // take several lines.
    warningLine_ = new QLabel;
    warningLine_->setTextFormat(Qt::PlainText);
    warningLine_->setWordWrap(true);
    warningLine_->setAttribute(Qt::WA_TranslucentBackground);
    warningLine_->hide();
    stack_->addWidget(warningLine_);

    finished_ = new RecentlyFinishedList(services_.environment, services_.actions);
    finished_->hide();
    stack_->addWidget(finished_);

    // The rows are made after the finished list is added, so they sit below it in the stack.
    makeRows();

    connect(&services_.environment, &ViewEnvironment::changed, this, &PellanSection::restyle);
    // restyle sets the insets of parts already in the stack. setCard then fills every part from
    // the same card the fields were initialised with.
    restyle();
    setCard(card);
}

PellanSection::~PellanSection() {
    // Takes back the buttons published in buildHeading. A destroyed anchor host is skipped, since
    // moreAnchors_ is a QPointer. doneAll_ exists only outside the linear inbox.
    if (moreAnchors_) {
        moreAnchors_->withdraw(MoreActionsAnchors::Kind::moreActions, moreActions_);
        if (doneAll_)
            moreAnchors_->withdraw(MoreActionsAnchors::Kind::doneAll, doneAll_);
    }
}

void PellanSection::buildHeading() {
    ViewEnvironment& environment = services_.environment;
    // These widgets are created without parents; adding them to the heading's QHBoxLayout
    // reparents them to heading_.
    heading_ = new QWidget;
    heading_->setAttribute(Qt::WA_TranslucentBackground);
    headingLayout_ = new QHBoxLayout(heading_);
    headingLayout_->setContentsMargins(0, 0, 0, 0);
    headingLayout_->setSpacing(headingSpacing);

    title_ = new TitleGroup(environment);
    headingLayout_->addWidget(title_, 0, Qt::AlignVCenter);
    title_->show();
    chip_ = new FinishedChip(environment, services_.actions);
    chip_->hide();
    headingLayout_->addWidget(chip_, 0, Qt::AlignVCenter);
    warningMark_ = new WarningMark(environment);
    warningMark_->hide();
    headingLayout_->addWidget(warningMark_, 0, Qt::AlignVCenter);

    // One More actions button serves both layouts, so it is published before the branch. Its click
    // asks the model to open or close the menu for this card's id.
    moreActions_ = new HeadingButton(environment, u"More actions"_s, u"More actions"_s,
                                     moreActionsGlyph(), HoverStyle::primary());
    moreActions_->hide();
    connect(moreActions_, &QAbstractButton::clicked, this,
            [this] { services_.model.toggleMoreActions(card_.id()); });
    if (moreAnchors_)
        moreAnchors_->publish(MoreActionsAnchors::Kind::moreActions, moreActions_);

    // Shared by the linear inbox's toggle button and the other layout's switch; it reads the card
    // id at click time.
    const auto toggleUnreads = [this] {
        services_.actions.run(AppCommand::toggleUnreadsOnly(card_.id()));
    };

    // Linear inbox heading: title, chip, warning mark and More actions, then a stretch that pushes
    // the unreads toggle to the right edge. There is no switch, Done all or Mark all read, so
    // those pointers stay null.
    if (isLinearInbox()) {
        headingLayout_->addWidget(moreActions_, 0, Qt::AlignVCenter);
        headingLayout_->addStretch(1);
        unreadsButton_ =
            new HeadingButton(environment, u"Show unreads only"_s, u"Show unreads only"_s,
                              ActionGlyph(), HoverStyle::primary());
        // Drawn at 1.25 times the base glyph size.
        unreadsButton_->setLinearGlyph(LinearGlyph::trayDot, 1.25);
        unreadsButton_->setToggle(true);
        unreadsButton_->hide();
        connect(unreadsButton_, &QAbstractButton::clicked, this, toggleUnreads);
        headingLayout_->addWidget(unreadsButton_, 0, Qt::AlignVCenter);
        return;
    }

    // The first toggle shows as it is; only later flips animate.
    switch_ = new UnreadsOnlySwitch(
        environment, card_.heading.unreadsOnly.value_or(UnreadsOnlyToggle{}), toggleUnreads);
    switch_->hide();
    headingLayout_->addWidget(switch_, 0, Qt::AlignVCenter);
    headingLayout_->addStretch(1);

    // Other Pellans put the switch next to the title, and a stretch pushes a fixed-size group of
    // Done all, Mark all read and More actions to the right.
    buttons_ = new QWidget;
    buttons_->setAttribute(Qt::WA_TranslucentBackground);
    buttons_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttonsLayout_ = new QHBoxLayout(buttons_);
    buttonsLayout_->setContentsMargins(0, 0, 0, 0);
    doneAll_ = new HeadingButton(environment, u"Done all"_s, u"Mark every thread as Done"_s,
                                 ActionGlyph::of(ThreadAction::done),
                                 actionHoverStyle(ThreadAction::done));
    doneAll_->hide();
    // The command is looked up in the current card at click time; nothing runs if that card no
    // longer offers Done all.
    connect(doneAll_, &QAbstractButton::clicked, this, [this] {
        const std::optional<HeadingActions>& actions = card_.heading.actions;
        if (const std::optional<DoneAll> doneAll = actions ? actions->doneAll() : std::nullopt)
            services_.menus.perform(doneAll->command);
    });
    if (moreAnchors_)
        moreAnchors_->publish(MoreActionsAnchors::Kind::doneAll, doneAll_);
    markAllRead_ =
        new HeadingButton(environment, u"Mark all as read"_s, u"Mark every thread as read"_s,
                          ActionGlyph::of(ThreadAction::markRead), HoverStyle::primary());
    markAllRead_->hide();
    connect(markAllRead_, &QAbstractButton::clicked, this, [this] {
        const std::optional<HeadingActions>& actions = card_.heading.actions;
        if (const std::optional<NotchCommand> command =
                actions ? actions->markAllRead() : std::nullopt)
            services_.menus.perform(*command);
    });
    // More actions is added last here, after the bulk buttons, the same order headingOrder
    // reports.
    buttonsLayout_->addWidget(doneAll_);
    buttonsLayout_->addWidget(markAllRead_);
    buttonsLayout_->addWidget(moreActions_);
    headingLayout_->addWidget(buttons_, 0, Qt::AlignVCenter);
}

void PellanSection::setCard(const PellanCard& card) {
    // The card is stored first, because both update passes read card_ rather than the argument.
    card_ = card;
    updateHeading();
    updateBody();
}

void PellanSection::updateHeading() {
    const PellanView& view = card_.view;
    const PellanHeading& heading = card_.heading;
    title_->setTitle(view.pellan.name, heading.count, view.spokenCount());

    // The chip is refreshed only while the view has a recently finished entry; otherwise it is
    // hidden with its last content.
    if (view.recentlyFinished)
        chip_->setFinished(view, *view.recentlyFinished, heading.finishedOpen);
    chip_->setVisible(view.recentlyFinished.has_value());

    // The warning appears twice: as this mark's tooltip in the heading, and as the text of
    // warningLine_ in updateBody.
    warningMark_->setToolTip(heading.warning.value_or(QString()));
    warningMark_->setVisible(heading.warning.has_value());

    const std::optional<HeadingMenu> menu =
        heading.actions ? heading.actions->menu() : std::nullopt;
    const std::optional<DoneAll> doneAll =
        heading.actions ? heading.actions->doneAll() : std::nullopt;
    const bool asking = doneAll && doneAll->asking;
    // While Done all asks for confirmation, the menu's button reads as closed.
    const bool menuShown = menu && menu->open && (isLinearInbox() || !asking);
    // Take a menu that is open while Done all asks for confirmation. Outside the linear inbox,
    // More actions then reads off and collapsed, while Done all reads on and expanded.
    moreActions_->setOn(menuShown);
    moreActions_->setAccessibleValue(expandedValue(menuShown));
    moreActions_->setVisible(menu.has_value());

    // Only the toggle button is updated in the linear inbox, because the switch and bulk buttons
    // were never built there; hence the early return.
    if (isLinearInbox()) {
        if (heading.unreadsOnly) {
            unreadsButton_->setName(heading.unreadsOnly->name());
            unreadsButton_->setOn(heading.unreadsOnly->on);
            // The toggle's value is "on" or "off" rather than expanded or collapsed, so its
            // accessible state reports checked only.
            unreadsButton_->setAccessibleValue(heading.unreadsOnly->on ? u"on"_s : u"off"_s);
        }
        unreadsButton_->setVisible(heading.unreadsOnly.has_value());
        return;
    }

    if (heading.unreadsOnly)
        switch_->setToggle(*heading.unreadsOnly);
    switch_->setVisible(heading.unreadsOnly.has_value());
    // Done all reads on and expanded while it asks for confirmation.
    doneAll_->setOn(asking);
    doneAll_->setAccessibleValue(expandedValue(asking));
    doneAll_->setVisible(doneAll.has_value());
    markAllRead_->setVisible(heading.actions && heading.actions->markAllRead().has_value());
    // The group hides when none of its three buttons is shown. isHidden tests each button's own
    // flag, which holds even while the section itself is not yet on screen, whereas isVisible
    // would then be false.
    buttons_->setVisible(!doneAll_->isHidden() || !markAllRead_->isHidden() ||
                         !moreActions_->isHidden());
}

void PellanSection::updateBody() {
    const PellanView& view = card_.view;
    const PellanHeading& heading = card_.heading;

    if (heading.status)
        status_->setStatus(*heading.status);
    status_->setVisible(heading.status.has_value());

    warningLine_->setText(heading.warning.value_or(QString()));
    warningLine_->setVisible(heading.warning.has_value());

    // The finished list shows only when there is a recently finished entry and the heading has it
    // open, whereas the chip shows whenever the entry exists.
    const bool finishedShown = view.recentlyFinished && heading.finishedOpen;
    if (finishedShown)
        finished_->setFinished(*view.recentlyFinished);
    finished_->setVisible(finishedShown);

    // The rows' identity is the filter: a flip brings a new list with fresh view state.
    if (view.unreadsOnly != rowsUnreadsOnly_)
        makeRows();
    // A view without rows passes an empty list; this runs after a possible makeRows, so it fills
    // the current list.
    rows_->setRows(view.rows.value_or(QList<RowView>()), view.dateGroups);
    // Both steps depend on the current rows_ and on showsEmptyMessage, so they run after the rows
    // are set.
    updateEmptyContent();
    updateBottom();
}

void PellanSection::makeRows() {
    // The new list takes the old one's place: its index is read before the old one is deleted,
    // which keeps the stack order. On the first call the list is simply appended after the
    // finished list. updateBody calls updateEmptyContent after this, so the new list gets its
    // empty content.
    auto* rows = new RowList(services_.environment, services_.actions, &services_.menus);
    if (threadAnchors_)
        rows->setThreadAnchors(threadAnchors_);
    if (rows_) {
        const int index = stack_->indexOf(rows_);
        delete rows_;
        stack_->insertWidget(index, rows);
    } else {
        stack_->addWidget(rows);
    }
    rows_ = rows;
    // Records the filter this list was made for; updateBody compares it on every card.
    rowsUnreadsOnly_ = card_.view.unreadsOnly;
    rows_->show();
}

bool PellanSection::showsEmptyMessage() const {
    const PellanView& view = card_.view;
    // True only when the view has an items list, that list is empty, and the view carries an
    // empty-list message. A view with no items list at all shows no message.
    return view.items && view.items->isEmpty() && view.emptyList.has_value();
}

void PellanSection::updateEmptyContent() {
    const PellanView& view = card_.view;
    // The hint takes precedence over the empty-list message. A widget of the right type is updated
    // in place; otherwise a new one is handed to the rows. With neither, the empty content is
    // cleared.
    if (const std::optional<QString> hint = view.hint()) {
        if (auto* shown = qobject_cast<Hint*>(rows_->emptyContent()))
            shown->setText(*hint);
        else
            rows_->setEmptyContent(new Hint(services_.environment, *hint));
        return;
    }
    if (showsEmptyMessage()) {
        if (auto* shown = qobject_cast<EmptyListMessage*>(rows_->emptyContent()))
            shown->setMessage(view, *view.emptyList);
        else
            rows_->setEmptyContent(new EmptyListMessage(services_.environment, services_.model,
                                                        view, *view.emptyList));
        return;
    }
    rows_->setEmptyContent(nullptr);
}

void PellanSection::updateBottom() {
    const std::optional<CutOffNotice>& notice = card_.view.cutOffNotice;
    QWidget* wanted = nullptr;
    // The bottom control follows the cut-off notice, except while the empty-list message is shown.
    // A notice with a note becomes a Hint; one without a note becomes a Load more button.
    if (notice && !showsEmptyMessage()) {
        if (const std::optional<QString> note = notice->note()) {
            auto* hint = qobject_cast<Hint*>(bottom_);
            // The current bottom widget is reused when it already has the wanted type.
            if (!hint)
                hint = new Hint(services_.environment, *note);
            hint->setText(*note);
            wanted = hint;
        } else {
            auto* button = qobject_cast<LoadMoreButton*>(bottom_);
            if (!button)
                button = new LoadMoreButton(services_.environment, services_.model, card_.view);
            button->setView(card_.view);
            wanted = button;
        }
    }
    // A reused widget is already in the stack, so nothing is added or removed.
    if (wanted == bottom_)
        return;
    // A control that goes is gone: shown again later, it starts idle.
    delete bottom_;
    // The old control has just been deleted, including when switching between note and button;
    // deleting null does nothing.
    bottom_ = wanted;
    if (bottom_) {
        // Appended last, below the rows. A note is passed the reach and the button 0, matching
        // restyle, which re-insets only a Hint bottom.
        stack_->addWidget(bottom_, qobject_cast<Hint*>(bottom_) ? reach() : 0);
        bottom_->show();
    }
}

int PellanSection::reach() const {
    // The row highlight reach of the current type scale, truncated to whole pixels.
    return int(RowMetrics::of(services_.environment.typeScale()).highlightReach);
}

void PellanSection::restyle() {
    // Runs once in the constructor and on every environment change. It insets the text parts by
    // the reach; the rows and finished list get no inset here.
    const int reach = this->reach();
    stack_->setInset(heading_, reach);
    stack_->setInset(status_, reach);
    stack_->setInset(warningLine_, reach);
    if (qobject_cast<Hint*>(bottom_))
        stack_->setInset(bottom_, reach);
    // buttonsLayout_ exists only outside the linear inbox.
    if (buttonsLayout_)
        buttonsLayout_->setSpacing(int(services_.environment.scaled(4)));
    warningLine_->setFont(services_.environment.font(TypeScale::Role::caption));
    QPalette colours = warningLine_->palette();
    colours.setColor(QPalette::WindowText, systemYellow());
    warningLine_->setPalette(colours);
    // Insets and spacing changed, so the stack is asked to lay out again.
    stack_->invalidate();
}

FinishedChip* PellanSection::finishedChip() const {
    // These accessors return null for hidden parts, so callers see only what is shown. The ones
    // for parts that one heading layout never builds check for null first.
    return chip_->isHidden() ? nullptr : chip_;
}

WarningMark* PellanSection::warningMark() const {
    return warningMark_->isHidden() ? nullptr : warningMark_;
}

UnreadsOnlySwitch* PellanSection::unreadsSwitch() const {
    return switch_ && !switch_->isHidden() ? switch_ : nullptr;
}

HeadingButton* PellanSection::unreadsButton() const {
    return unreadsButton_ && !unreadsButton_->isHidden() ? unreadsButton_ : nullptr;
}

HeadingButton* PellanSection::doneAllButton() const {
    return doneAll_ && !doneAll_->isHidden() ? doneAll_ : nullptr;
}

HeadingButton* PellanSection::markAllReadButton() const {
    return markAllRead_ && !markAllRead_->isHidden() ? markAllRead_ : nullptr;
}

HeadingButton* PellanSection::moreActionsButton() const {
    return moreActions_->isHidden() ? nullptr : moreActions_;
}

RunStatusLine* PellanSection::statusLine() const {
    return status_->isHidden() ? nullptr : status_;
}

QLabel* PellanSection::warningLine() const {
    return warningLine_->isHidden() ? nullptr : warningLine_;
}

RecentlyFinishedList* PellanSection::finishedList() const {
    return finished_->isHidden() ? nullptr : finished_;
}

Hint* PellanSection::emptyHint() const {
    // Empty content counts only while the rows actually show it, and only when it has the asked
    // type.
    return rows_->isEmptyContentShown() ? qobject_cast<Hint*>(rows_->emptyContent()) : nullptr;
}

EmptyListMessage* PellanSection::emptyMessage() const {
    return rows_->isEmptyContentShown() ? qobject_cast<EmptyListMessage*>(rows_->emptyContent())
                                        : nullptr;
}

Hint* PellanSection::bottomNote() const {
    return qobject_cast<Hint*>(bottom_);
}

LoadMoreButton* PellanSection::loadMoreButton() const {
    return qobject_cast<LoadMoreButton*>(bottom_);
}

// Collects the shown heading widgets in the same left-to-right order buildHeading added them, for
// each of the two layouts.
QList<QWidget*> PellanSection::headingOrder() const {
    QList<QWidget*> order;
    const auto add = [&order](QWidget* widget) {
        if (widget && !widget->isHidden())
            order.append(widget);
    };
    add(title_);
    add(chip_);
    add(warningMark_);
    if (isLinearInbox()) {
        add(moreActions_);
        add(unreadsButton_);
    } else {
        add(switch_);
        add(doneAll_);
        add(markAllRead_);
        add(moreActions_);
    }
    return order;
}

} // namespace pellans
