/*
 * Builds and keeps up the open Notch card for one cell: a scroll area over a content widget whose
 * StackLayout holds the cell's parts, with the heading-menu layer over the content and the
 * thread-menu layer over the scroll area. The constructor wires model changes to follow() and
 * environment changes to restyle(), then builds the parts for the cell's kind. setCell() rebuilds
 * only when the kind changes and otherwise updates the parts in place. report() emits the content
 * height only after the first resize and only when it differs from the last height sent; event
 * filters on the content and viewport call it as sizes change.
 */
#include "app/notchviews/NotchCardView.h"

#include "app/notchviews/CardBanners.h"
#include "app/notchviews/ContentStack.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/MenuSurface.h"
#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/PellanSection.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "app/notchviews/ThreadActionsLayer.h"
#include "app/notchviews/ViewEnvironment.h"
#include "core/engine/LastFetch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Both are unscaled: the stack spacing is used as is, while the padding goes through the
// environment's scaling in padding().
constexpr int partSpacing = 14;
constexpr qreal basePadding = 14;

// The card as screen readers see it: a group named after its cell, whose escape action folds
// the Notch.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(NotchCardView* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}

    // Only the name is overridden, taken from the cell; every other text falls back to the
    // widget's own.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return card()->cell().name();
        return QAccessibleWidget::text(t);
    }
    // The escape action is the only action; doAction ignores any other name.
    QStringList actionNames() const override { return {menuEscapeAction()}; }
    void doAction(const QString& name) override {
        if (name == menuEscapeAction())
            card()->closeNotch();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == menuEscapeAction() ? QStringList{u"Escape"_s} : QStringList();
    }

private:
    NotchCardView* card() const { return static_cast<NotchCardView*>(widget()); }
};

// Returns null for any other class, so other factories and the default interfaces still serve
// those objects.
QAccessibleInterface* cardAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::NotchCardView"_s && object && object->isWidgetType())
        return new CardAccessible(static_cast<NotchCardView*>(object));
    return nullptr;
}

} // namespace

NotchCardView::NotchCardView(const CardServices& services, const NotchCell& cell, QWidget* parent)
    : NotchCardContent(parent)
    , services_(services)
    , cell_(cell) {
    // A function-local static runs its initialiser once per process, so the factory is installed
    // once however many cards are built.
    static const bool installed = [] {
        QAccessible::installFactory(cardAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);

    // Horizontal scrolling stays off because the resizable widget is laid out to the viewport's
    // width; the vertical bar appears only on overflow. NoFocus keeps the scroll area out of the
    // tab chain.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);

    content_ = new QWidget;
    content_->setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new StackLayout(content_);
    stack_->setStackSpacing(partSpacing);
    scroll_->setWidget(content_);
    // The card's surface lies below, drawn by the Notch: the scroll area must not paint over
    // it, and setWidget() turns the widget's background filling on.
    content_->setAutoFillBackground(false);
    // These filters let eventFilter() call report() when the content asks for a new layout or the
    // viewport changes size.
    content_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);

    // The anchors are built before the layers, which hold references to them.
    moreAnchors_ = new MoreActionsAnchors(this);
    threadAnchors_ = new ThreadActionsAnchor(this);
    moreLayer_ =
        new MoreActionsLayer(*content_, *moreAnchors_, services_.menus, services_.environment);
    threadLayer_ =
        new ThreadActionsLayer(*scroll_, *threadAnchors_, services_.menus, services_.environment);

    // restyle() runs here before any part exists; build() calls it again to style the new parts.
    // kind_ is set before build() so setCell() has a kind to compare against.
    connect(&services_.model, &CardModel::changed, this, &NotchCardView::follow);
    connect(&services_.environment, &ViewEnvironment::changed, this, &NotchCardView::restyle);
    restyle();
    kind_ = kindOf(cell_);
    build();
}

NotchCardView::~NotchCardView() {
    // The section withdraws its anchors as it goes; it must go before them.
    clear();
}

CardContentFactory NotchCardView::factory(CardServices services) {
    // The lambda captures the services by value, so each card it builds gets its own copy.
    return [services](const NotchCell& cell, QWidget* parent) -> NotchCardContent* {
        return new NotchCardView(services, cell, parent);
    };
}

// Different Pellans have different kinds: cards with ids a and b give "pellan:a" and "pellan:b",
// so moving from one to the other rebuilds every part.
QString NotchCardView::kindOf(const NotchCell& cell) {
    if (const PellanCard* card = cell.asCard())
        return u"pellan:"_s + card->id();
    return cell.id();
}

void NotchCardView::closeNotch() {
    services_.model.closeNotch();
}

// Deleting a null pointer does nothing, so parts this cell kind never built are skipped. The
// pointers are reset so follow(), restyle() and the accessors treat those parts as absent.
void NotchCardView::clear() {
    for (QWidget* part : std::initializer_list<QWidget*>{warning_, dropped_, section_, lastFetch_,
                                                         message_, signIn_, connect_})
        delete part;
    warning_ = nullptr;
    dropped_ = nullptr;
    section_ = nullptr;
    lastFetch_ = nullptr;
    message_ = nullptr;
    signIn_ = nullptr;
    connect_ = nullptr;
}

void NotchCardView::build() {
    clear();
    ViewEnvironment& environment = services_.environment;
    // Parts are shown explicitly because the content widget may already be visible when build()
    // adds them.
    const auto add = [this](QWidget* part, int inset = 0) {
        stack_->addWidget(part, inset);
        part->show();
    };
    if (const auto* signIn = std::get_if<NotchCell::SignIn>(&cell_.value)) {
        signIn_ = new SignInPrompt(environment, services_.model, signIn->source);
        add(signIn_);
    } else if (const PellanCard* card = cell_.asCard()) {
        // The banners start with an empty warning and an empty note; follow() at the end of this
        // branch fills them in and sets their visibility.
        warning_ = new RefreshWarningBanner(environment, services_.model, RefreshWarning{});
        add(warning_);
        dropped_ = new DroppedPellansBanner(environment, services_.actions, QString());
        add(dropped_);
        section_ = new PellanSection(services_, *card, moreAnchors_, threadAnchors_);
        // The section's rows reach out beyond the text, into the padding.
        add(section_, -section_->reach());
        lastFetch_ = new Hint(environment, QString());
        add(lastFetch_);
        // This must come after section_ is set, because follow() returns early while there is no
        // section.
        follow();
    } else if (const auto* message = std::get_if<NotchCell::Message>(&cell_.value)) {
        message_ = new QLabel(message->text);
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setAttribute(Qt::WA_TranslucentBackground);
        add(message_);
    } else {
        connect_ = new ConnectAccountPrompt(environment, services_.model);
        add(connect_);
    }
    // The layer is given no card when the cell is not a Pellan card.
    moreLayer_->setCard(cell_.asCard() ? std::optional(*cell_.asCard()) : std::nullopt);
    // Applies the padding, the section's inset and the message style to the new parts, then
    // reports the height.
    restyle();
}

// An equal cell changes nothing and reports nothing. A cell of the same kind that is neither a
// Pellan card nor a message has no part to update.
void NotchCardView::setCell(const NotchCell& cell) {
    if (cell == cell_)
        return;
    cell_ = cell;
    const QString kind = kindOf(cell);
    if (kind != kind_) {
        kind_ = kind;
        build();
    } else if (const PellanCard* card = cell_.asCard()) {
        section_->setCard(*card);
        moreLayer_->setCard(*card);
        follow();
    } else if (const auto* message = std::get_if<NotchCell::Message>(&cell_.value)) {
        message_->setText(message->text);
    }
    // An update in place can change the content's height, so the height is reported again.
    report();
}

void NotchCardView::setEnvironment(const NotchEnvironment& environment) {
    // Everything inside the Notch follows the Notch's text size.
    services_.environment.setTextSize(environment.typeScale.size);
}

// Connected to the model's changes, so it is also called for cells with no section; it returns
// early for those.
void NotchCardView::follow() {
    const PellanCard* card = cell_.asCard();
    if (!card || !section_)
        return;
    const std::optional<RefreshWarning> warning = services_.model.refreshWarning();
    if (warning)
        warning_->setWarning(*warning);
    // The retry state is refreshed even when no warning is shown; a banner is visible only while
    // its value exists.
    warning_->refreshRetry();
    warning_->setVisible(warning.has_value());

    // The dropped Pellans were GitHub's: a Linear card never shows the note.
    const SourceName source = card->view.pellan.source;
    const std::optional<QString> note =
        source == SourceName::github ? services_.model.droppedNote() : std::nullopt;
    if (note)
        dropped_->setNote(*note);
    dropped_->setVisible(note.has_value());

    lastFetch_->setText(
        lastFetchText(services_.model.lastRefreshAt(source), services_.model.now()));
}

// Truncated toward zero: at a scale of 1.25 the 14 becomes 17.5, and the padding is 17.
int NotchCardView::padding() const {
    return int(services_.environment.scaled(basePadding));
}

// Worked example at scale 1: the bar is 8 wide, the handle radius is (8 − 2) / 2 = 3, and the
// minimum handle height is 24. The margin leaves 2 above, to the right and below, and 0 on the
// left.
void NotchCardView::restyle() {
    // The scroll bar, when the content overflows, is a slim handle in the Notch's tertiary
    // style on nothing (secondary under the pointer), never the desktop style's light groove
    // on the dark surface.
    const auto rgba = [](const QColor& colour) {
        return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.alpha());
    };
    const int barWidth = int(services_.environment.scaled(8));
    const QString barStyle =
        u"QScrollBar:vertical { background: transparent; width: %1px; margin: 2px 2px 2px 0; }"
        " QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
        " QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
        " background: %5; }"
        " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {"
        " height: 0; border: none; background: none; }"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"_s
            .arg(barWidth)
            .arg(rgba(services_.environment.style(ViewEnvironment::Level::tertiary)))
            .arg((barWidth - 2) / 2)
            .arg(barWidth * 3)
            .arg(rgba(services_.environment.style(ViewEnvironment::Level::secondary)));
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Setting the style sheet only when it differs avoids re-polishing the bar on every
    // environment change.
    if (bar->styleSheet() != barStyle)
        bar->setStyleSheet(barStyle);

    const int padding = this->padding();
    stack_->setContentsMargins(padding, padding, padding, padding);
    if (section_)
        stack_->setInset(section_, -section_->reach());
    if (message_) {
        message_->setFont(services_.environment.font(TypeScale::Role::body));
        QPalette colours = message_->palette();
        colours.setColor(QPalette::WindowText,
                         services_.environment.style(ViewEnvironment::Level::secondary));
        message_->setPalette(colours);
    }
    // Makes the stack recompute with the new margins, inset and font before report() measures it.
    stack_->invalidate();
    report();
}

qreal NotchCardView::contentHeight() const {
    // Before the first layout the viewport can be 0 wide, so the card's own width is used instead.
    int width = scroll_->viewport()->width();
    if (width <= 0)
        width = this->width();
    return content_->heightForWidth(width);
}

void NotchCardView::report() {
    // Nothing is reported before the first layout: the width is not known yet.
    if (!laidOut_)
        return;
    // reported_ starts at −1, so the first real height is always emitted.
    const qreal height = contentHeight();
    if (height == reported_)
        return;
    reported_ = height;
    Q_EMIT contentHeightChanged(height);
}

void NotchCardView::resizeEvent(QResizeEvent* event) {
    NotchCardContent::resizeEvent(event);
    // The scroll area fills the card. laidOut_ is set after the geometry, so the first report uses
    // a real width.
    scroll_->setGeometry(rect());
    laidOut_ = true;
    report();
}

bool NotchCardView::eventFilter(QObject* watched, QEvent* event) {
    // A layout request means some part's size hint changed; a viewport resize, for example when
    // the vertical bar appears, changes the width the height depends on.
    if ((watched == content_ && event->type() == QEvent::LayoutRequest) ||
        (watched == scroll_->viewport() && event->type() == QEvent::Resize)) {
        report();
    }
    // Events are passed on, never swallowed.
    return NotchCardContent::eventFilter(watched, event);
}

RefreshWarningBanner* NotchCardView::warningBanner() const {
    // A hidden banner counts as not shown, just like a part that was never built.
    return warning_ && !warning_->isHidden() ? warning_ : nullptr;
}

DroppedPellansBanner* NotchCardView::droppedBanner() const {
    return dropped_ && !dropped_->isHidden() ? dropped_ : nullptr;
}

QList<QWidget*> NotchCardView::contentOrder() const {
    QList<QWidget*> order;
    // Items that are not widgets, and parts that are hidden, such as banners with nothing to show,
    // are skipped.
    for (int i = 0; i < stack_->count(); ++i) {
        QWidget* part = stack_->itemAt(i)->widget();
        if (part && !part->isHidden())
            order.append(part);
    }
    return order;
}

} // namespace pellans
