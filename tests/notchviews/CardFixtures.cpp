/*
 * Implements the card tests' fixtures. CardActions and FakeCardModel write each gesture as a line
 * of text into a CallLog that CardWorld shares with its menus, so a test can read every call in
 * order through takeCalls. Builders make rows and loaded Pellan views with no picture addresses,
 * and cards headed as the presentation model heads them. Widget helpers show, relayout, hover and
 * click through the widget's window, settling the event loop around each step.
 */
#include "tests/notchviews/CardFixtures.h"

#include "core/support/Json.h"
#include "tests/testsupport/Async.h"

#include <QTest>
#include <QTimeZone>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace pellans::test {

void CardActions::openItem(const Url& url, const std::optional<QString>& threadId) {
    // Passed to LoggingActions, so opening an item logs as the menus' fixtures log it.
    rows_.openItem(url, threadId);
}

void CardActions::run(AppCommand command) {
    // Only ToggleUnreadsOnly and DismissDroppedPellans are logged here; every other command goes
    // to rows_ and logs as it does there.
    if (const auto* toggle = std::get_if<AppCommand::ToggleUnreadsOnly>(&command.value))
        log_.calls.append(u"toggleUnreadsOnly "_s + toggle->pellanId);
    else if (std::holds_alternative<AppCommand::DismissDroppedPellans>(command.value))
        log_.calls.append(u"dismissDroppedPellans"_s);
    else
        rows_.run(std::move(command));
}

QCoro::Task<void> CardActions::toggleFinished(PellanView view) {
    return rows_.toggleFinished(std::move(view));
}

std::optional<QDateTime> FakeCardModel::lastRefreshAt(SourceName source) const {
    const auto found = lastRefresh.constFind(source);
    // A source that was never set gives nullopt, not an invalid date.
    return found == lastRefresh.constEnd() ? std::nullopt : std::optional(*found);
}

QCoro::Task<void> FakeCardModel::loadMore(QString pellanId) {
    log_.calls.append(u"loadMore "_s + pellanId);
    // With no gate set the load does not wait; it is logged before waiting, so a test sees the
    // call while the load is still pending, and the throw comes only after the gate opens.
    if (loadGate)
        co_await loadGate->wait();
    if (loadThrows)
        throw std::runtime_error("the load broke");
}

void FakeCardModel::toggleMoreActions(const QString& pellanId) {
    log_.calls.append(u"toggleMoreActions "_s + pellanId);
}

void FakeCardModel::closeNotch() {
    log_.calls.append(u"closeNotch"_s);
}

void FakeCardModel::openSettings(std::optional<SettingsPage> page) {
    log_.calls.append(u"openSettings "_s + (page ? enumText(*page) : u"none"_s));
}

void FakeCardModel::refresh() {
    log_.calls.append(u"refresh"_s);
}

void FakeCardModel::connectAccount(SourceName source) {
    log_.calls.append(u"connect "_s + enumText(source));
}

void FakeCardModel::openRefreshWarning() {
    log_.calls.append(u"openRefreshWarning"_s);
}

CardWorld::CardWorld(TextSize size)
    : world(size) {
    // Every request gets a 404, so no card picture loads.
    world.transport->setHandler([](const HTTPRequest&) { return HTTPResponse{404, {}, {}}; });
}

CardWorld::~CardWorld() {
    // Settling here lets pending async work finish while the world's members still exist.
    settle();
}

QStringList CardWorld::takeCalls() {
    // Returns what was logged and leaves an empty list for the next look.
    return std::exchange(log.calls, {});
}

QList<RowView> itemRows(int count, int first) {
    QList<RowView> rows;
    for (int i = 0; i < count; ++i) {
        ItemRowView row = itemRow(QString::number(first + i));
        // With no avatar address, these rows make no download requests.
        row.avatar.url.reset();
        rows.append(RowView(row));
    }
    return rows;
}

QList<RowView> threadRows(int count, int first) {
    QList<RowView> rows;
    for (int i = 0; i < count; ++i) {
        // The second argument alternates, true for the first row, false for the next, and so on.
        ThreadRowView row = threadRow(QString::number(first + i), i % 2 == 0);
        row.owner.url.reset();
        rows.append(RowView(row));
    }
    return rows;
}

PellanView loadedView(const Pellan& pellan, const QList<RowView>& rows) {
    PellanView view;
    view.pellan = pellan;
    // The items list has one default item per row and itemCount matches it, so the view reads as
    // loaded with every row.
    view.items = QList<Item>(rows.size());
    view.itemCount = rows.size();
    view.rows = rows;
    return view;
}

PellanCard cardOf(const PellanView& view, const NotchMemory& memory) {
    return PellanCard{view, PellanHeading::make(view, memory, QTimeZone::utc())};
}

void showAt(QWidget& widget, int width) {
    // QWidget::heightForWidth returns -1 when a widget has no such height, so the height is held
    // at 1 or more.
    widget.resize(width, std::max(widget.heightForWidth(width), 1));
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    relayout(widget);
}

void relayout(QWidget& widget) {
    // The first settle lets pending changes land before the height is read, and the last lets the
    // resize be processed.
    settle();
    // Only a top-level widget with a height for its width is resized, and only when that height
    // differs from its current one.
    if (widget.isWindow() && widget.hasHeightForWidth()) {
        const int height = std::max(widget.heightForWidth(widget.width()), 1);
        if (height != widget.height())
            widget.resize(widget.width(), height);
    }
    settle();
}

void hoverAt(QWidget& widget, QPoint point) {
    QWindow* window = widget.window()->windowHandle();
    const QPoint at = widget.mapTo(widget.window(), point);
    // Moving one pixel to the side first ensures a move event reaches the point even when the
    // pointer is already there.
    QTest::mouseMove(window, at + QPoint(1, 0));
    QTest::mouseMove(window, at);
    settle();
}

void clickAt(QWidget& widget, QPoint point) {
    hoverAt(widget, point);
    // The click goes through the window handle at the point mapped into the window, as real input
    // would.
    QTest::mouseClick(widget.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget.mapTo(widget.window(), point));
    settle();
}

} // namespace pellans::test
