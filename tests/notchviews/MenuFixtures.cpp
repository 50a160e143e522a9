/*
 * Test fixtures for the notch menus. LoggingActions and FakeMenus turn every call they receive
 * into a readable line in one shared CallLog, so a test can compare the whole log with an expected
 * list. The free builders make a thread row, an open heading menu, and notifications or
 * linearInbox cards for the layers to show. TestCard assembles a scroll area whose content holds a
 * heading and a RowCanvas, publishes the anchors, then lays the ThreadActionsLayer over the area
 * and the MoreActionsLayer over the content. Call setRows and show before the point helpers,
 * because those read the laid-out row rectangles.
 */
#include "tests/notchviews/MenuFixtures.h"

#include "tests/testsupport/Async.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace pellans::test {

// A missing thread id logs as "none", so every open entry has three words, e.g. "open <url> t1" or
// "open <url> none".
void LoggingActions::openItem(const Url& url, const std::optional<QString>& threadId) {
    log_.calls.append(u"open "_s + url.text() + u' ' + threadId.value_or(u"none"_s));
}

void LoggingActions::run(AppCommand command) {
    // Only the three thread commands get named entries; any other AppCommand alternative logs its
    // variant index, e.g. "command 4", so an unexpected command still shows up in the log.
    if (const auto* done = std::get_if<AppCommand::MarkDone>(&command.value))
        log_.calls.append(u"markDone "_s + done->threadId);
    else if (const auto* unsubscribe = std::get_if<AppCommand::Unsubscribe>(&command.value))
        log_.calls.append(u"unsubscribe "_s + unsubscribe->threadId);
    else if (const auto* read = std::get_if<AppCommand::MarkRead>(&command.value))
        log_.calls.append(u"markRead "_s + read->threadId);
    else
        log_.calls.append(u"command "_s + QString::number(command.value.index()));
}

// Logs the view's id and completes without suspending, so awaiting it never waits on real work.
QCoro::Task<void> LoggingActions::toggleFinished(PellanView view) {
    log_.calls.append(u"toggleFinished "_s + view.id());
    co_return;
}

void FakeMenus::setThreadActionsOpen(std::optional<QString> id) {
    // Every request is logged, repeats included, before the comparison below, so a test sees calls
    // that change nothing.
    log_.calls.append(u"threadActionsOpen "_s + id.value_or(u"none"_s));
    // An unchanged id emits no signal: opening "1" twice logs two lines but notifies listeners
    // only once.
    if (id == open)
        return;
    open = std::move(id);
    Q_EMIT threadActionsOpenChanged();
}

void FakeMenus::dismissMenus() {
    // Logged even when nothing is open, so tests can tell that a press only closed the menus.
    log_.calls.append(u"dismissMenus"_s);
    // With nothing open there is no state to clear and no signal is sent.
    if (!open)
        return;
    open.reset();
    Q_EMIT threadActionsOpenChanged();
}

void FakeMenus::perform(NotchCommand command) {
    // The log line carries only the command's variant index, e.g. "perform 3"; the command itself
    // goes into performed so tests can compare it exactly.
    log_.calls.append(u"perform "_s + QString::number(command.index()));
    log_.performed.append(std::move(command));
}

// The id feeds the url, the thread id ("t" + id), the reference and the spoken label, so rows made
// with different ids stay distinguishable. read is always the inverse of unread, and the action
// offers follow the unread flag.
ThreadRowView threadRow(const QString& id, bool unread) {
    ThreadRowView row;
    row.id = id;
    row.url = Url(u"https://github.com/octo/api/pull/"_s + id);
    row.threadId = u"t"_s + id;
    row.title = u"Retry budget per source"_s;
    row.reference = {u"api#"_s + id, u"octo/api#"_s + id};
    row.time = {date("2024-05-01T10:00:00Z"), u"2h"_s, u"Notified"_s};
    row.icon = {NotificationIcon::Name::gitPullRequest, StatusTone::good, u"Open pull request"_s};
    row.owner = {u"octo"_s, Url(u"https://avatars.githubusercontent.com/u/9?v=4"_s)};
    row.reason = u"Review requested"_s;
    row.unread = unread;
    row.read = !unread;
    row.actions = threadActionOffers(unread, u"api#"_s + id);
    row.spokenLabel = u"Retry budget per source, api "_s + id;
    return row;
}

HeadingMenu openMenu(MoreActionsView view, NotchCommand confirm) {
    return HeadingMenu{std::move(view), true, std::move(confirm)};
}

// doneAllAsking is stored in the heading's DoneAll, which also carries the count-all-done command.
// Passing std::nullopt as the menu gives a card whose heading has no open menu, which tests use to
// close it.
PellanCard notificationsCard(std::optional<HeadingMenu> menu, bool doneAllAsking) {
    PellanCard card;
    card.view.pellan = Pellan::notifications();
    HeadingActions::Notifications actions;
    actions.doneAll = DoneAll{doneAllAsking, NotchCommand::countAllThreads(AllThreadsAction::done)};
    actions.markAllRead = NotchCommand::markAllThreadsRead();
    actions.menu = std::move(menu);
    card.heading.actions = HeadingActions{actions};
    return card;
}

// Only the menu is set; this heading has no Done all or mark-all-read actions.
PellanCard linearInboxCard(std::optional<HeadingMenu> menu) {
    PellanCard card;
    card.view.pellan = Pellan::linearInbox();
    HeadingActions::LinearInbox actions;
    actions.menu = std::move(menu);
    card.heading.actions = HeadingActions{actions};
    return card;
}

// world is declared first, so it exists before the members and widgets below use its environment.
TestCard::TestCard(TextSize size, bool linearInbox, QSize viewport)
    : world(size) {
    // Every request is answered with 200 and a 64×64 PNG, so avatar downloads finish without any
    // network.
    world.transport->setHandler([](const HTTPRequest&) {
        return HTTPResponse{200, {}, pngBytes(64, 64, QColor(0x3f, 0x7d, 0xc8))};
    });
    area = std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // With both scroll bars off and no frame, the viewport covers exactly the size passed in.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the area from painting a background of its own under the rendered rows and menus.
    area->setStyleSheet(u"background: transparent"_s);
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    heading = new QWidget(content);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    moreButton = new ActionButton(world.environment, u"More actions"_s, u"More actions"_s,
                                  moreActionsGlyph(), HoverStyle::primary(), heading);
    doneAllButton = new ActionButton(world.environment, u"Done all"_s, u"Mark every thread done"_s,
                                     ActionGlyph::of(ThreadAction::done),
                                     actionHoverStyle(ThreadAction::done), heading);
    // For linearInbox the More actions button sits at the start, with the stretch pushing empty
    // space to its right, and Done all is hidden; otherwise both buttons sit at the end, Done all
    // before More actions.
    if (linearInbox) {
        headingRow->addWidget(moreButton);
        headingRow->addStretch(1);
        doneAllButton->hide();
    } else {
        headingRow->addStretch(1);
        headingRow->addWidget(doneAllButton);
        headingRow->addWidget(moreButton);
    }
    column->addWidget(heading);
    // The canvas receives the logging actions, so row clicks show up in the same log as the menu
    // calls.
    canvas = new RowCanvas(world.environment, actions, content);
    column->addWidget(canvas);
    column->addStretch(1);
    area->setWidget(content);
    area->resize(viewport);

    // The anchors are published before the layers are built, so each layer finds its anchors
    // already in place.
    headingAnchors.publish(MoreActionsAnchors::Kind::moreActions, moreButton);
    headingAnchors.publish(MoreActionsAnchors::Kind::doneAll, doneAllButton);
    publishThreadAnchors(*canvas, world.environment, threadAnchors, menus);
    // The thread layer spans the scroll area, while the more layer lies inside the content and
    // therefore scrolls along with it.
    threadLayer = new ThreadActionsLayer(*area, threadAnchors, menus, world.environment);
    moreLayer = new MoreActionsLayer(*content, headingAnchors, menus, world.environment);
}

TestCard::~TestCard() {
    // Destroying the area first also destroys the content, canvas and layers it owns, before
    // settle runs the events that are still pending.
    area.reset();
    // Lets the avatar downloads the rows started finish.
    settle();
}

void TestCard::setRows(const QList<ThreadRowView>& rows) {
    std::vector<RowEntry> entries;
    for (const ThreadRowView& row : rows)
        entries.push_back({std::make_unique<ThreadRowPainter>(row, &menus), false});
    canvas->setRows(std::move(entries));
    // Activating the layout here gives the rows valid rectangles before the card is shown.
    content->layout()->activate();
}

void TestCard::show() {
    area->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    // The layout is activated again after the window is exposed, and settle then flushes the
    // events this triggers.
    content->layout()->activate();
    settle();
}

ThreadRowPainter* TestCard::row(int index) const {
    // Gives null when the painter at that index is not a ThreadRowPainter.
    return dynamic_cast<ThreadRowPainter*>(canvas->painterAt(index));
}

QPoint TestCard::buttonPoint(int index, int button) const {
    const QRectF rect = canvas->rowRect(index);
    ThreadRowPainter* painter = row(index);
    // The cluster layout is computed at the row's own width, so its rectangles are row-local;
    // adding the row's top-left moves them into canvas coordinates. Example: a button centred at
    // (300, 20) in a row whose top-left is (0, 120) gives (300, 140).
    const auto& l = painter->layout(rect.width(), world.environment);
    return (l.buttons.at(button).rect.center() + rect.topLeft()).toPoint();
}

QPoint TestCard::moreActionsPoint(int index) const {
    const QRectF rect = canvas->rowRect(index);
    // Same translation as buttonPoint, applied to the row's More actions button.
    return (row(index)->moreActionsButton(rect.width(), world.environment)->center() +
            rect.topLeft())
        .toPoint();
}

void TestCard::hover(QWidget* widget, QPoint point) {
    // Through the window, as the pointer would: whatever lies on top there gets it. A move to
    // where the pointer already is would be dropped, so it comes from one point aside.
    QWindow* window = widget->window()->windowHandle();
    const QPoint at = widget->mapTo(widget->window(), point);
    QTest::mouseMove(window, at + QPoint(1, 0));
    QTest::mouseMove(window, at);
    // Half a second runs the animation clock past every fade, which last about a sixth of a
    // second, so callers see the final hover state.
    world.advance(0.5);
}

void TestCard::click(QWidget* widget, QPoint point) {
    // Hovering first moves the pointer there and finishes the hover fades before the press and
    // release arrive at the same window point.
    hover(widget, point);
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), point));
}

} // namespace pellans::test
