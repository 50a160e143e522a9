#include "tests/e2e/AppRig.h"

#include "app/appmodel/AppModel.h"
#include "app/notch/NotchController.h"
#include "app/notch/NotchRootView.h"
#include "app/notch/NotchWindow.h"
#include "app/notchgeometry/ScreenSpace.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/settings/SettingsView.h"
#include "tests/e2e/TimerCensus.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

// The condition is checked before any event is processed, so one that already holds returns true
// at once.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each slice blocks for up to 10 ms waiting for events, so an idle wait sleeps instead of
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

namespace {

// The depth cap of 64 bounds the recursion. An invisible node adds no text, but its children are
// still visited. A value equal to the name is added only once.
void collectTexts(QAccessibleInterface* node, QStringList& texts, int depth) {
    if (!node || depth > 64)
        return;
    if (!node->state().invisible) {
        const QString name = node->text(QAccessible::Name);
        if (!name.isEmpty())
            texts.append(name);
        const QString value = node->text(QAccessible::Value);
        if (!value.isEmpty() && value != name)
            texts.append(value);
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectTexts(node->child(i), texts, depth + 1);
}

// Returns the first visible match in depth-first pre-order. An invisible node is never matched,
// but its children are still searched.
QAccessibleInterface* findNamed(QAccessibleInterface* node, const QString& name, int depth) {
    if (!node || depth > 64)
        return nullptr;
    if (!node->state().invisible && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* found = findNamed(node->child(i), name, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

// A null widget gives an empty list.
QStringList accessibleTexts(QWidget* widget) {
    QStringList texts;
    if (widget)
        collectTexts(QAccessible::queryAccessibleInterface(widget), texts, 0);
    return texts;
}

// Returns the reason from the first check that fails, in this order; nullopt when all three pass.
std::optional<QString> AppRig::wrongPlace() {
    if (QGuiApplication::platformName() != u"xcb"_s)
        return u"the end-to-end tests run on X11: start them through tests/testsupport/with-xvfb"_s;
    if (qEnvironmentVariableIsSet(shell::testHarnessVariable) ||
        qEnvironmentVariableIsSet(shell::isolatedDirectoryVariable))
        return u"the end-to-end tests make a normal run: unset PELLANS_TEST_HARNESS and "
               "PELLANS_ISOLATED_DIR"_s;
    if (qEnvironmentVariable("PELLANS_TEST_KEYRING_SESSION") != u"1"_s)
        return u"the end-to-end tests use a keyring of their own: start them through "
               "tools/with-test-keyring"_s;
    return std::nullopt;
}

AppRig::AppRig() {
    hosts->map(GitHubStandIn::apiOrigin(), github.origin());
    hosts->map(GitHubStandIn::avatarOrigin(), github.origin());
    hosts->map(LinearStandIn::publicOrigin(), linear.origin());
    park();
}

AppRig::~AppRig() {
    // Only a running application is quit, so its settings are written before the rig goes.
    if (shell_)
        quit();
}

shell::AppShell& AppRig::start() {
    // Only a non-fatal failure: a second start goes on and replaces the running shell.
    EXPECT_FALSE(shell_) << "the application runs already";
    startClock_.start();
    // What main() does, with the network's two hosts answered by the stand-ins and no
    // browser opened.
    shell::AppShell::Setup setup = shell::AppShell::system();
    setup.transport = hosts;
    setup.openUrl = [this](const QUrl& url) {
        opened.append(url);
        // Reports every open as done while only recording the URL.
        return true;
    };
    shell_ = std::make_unique<shell::AppShell>(std::move(setup));
    // Posted to the next turn of the event loop with the shell as context, so construction returns
    // first and waitFor drives the launch. If the shell is destroyed before that turn, the launch
    // never runs.
    QTimer::singleShot(0, shell_.get(), &shell::AppShell::launch);
    // A notch controller marks a finished launch. On timeout the shell is still returned, after a
    // recorded failure.
    EXPECT_TRUE(waitFor([this] { return shell_->notch() != nullptr; }))
        << "the application did not launch";
    return *shell_;
}

void AppRig::quit() {
    if (!shell_)
        return;
    // The settings object belongs to the shell, so it has to be synced before the reset destroys
    // it.
    QSettings& defaults = shell_->defaults();
    defaults.sync();
    shell_.reset();
    // What the objects left to the event loop (deferred deletes, finishing requests).
    test::settle();
}

AppModel& AppRig::model() const {
    return shell_->model();
}

NotchController& AppRig::notch() const {
    return *shell_->notch();
}

NotchWindow& AppRig::panel() const {
    return notch().window();
}

bool AppRig::panelShown() const {
    // Never touches a shell that has not started or whose notch does not exist yet.
    if (!shell_ || !shell_->notch())
        return false;
    const QWindow* window = panel().windowHandle();
    // Shown means the widget is visible, has a native window, and the X server reports that window
    // as exposed.
    return panel().isVisible() && window && window->isExposed();
}

namespace {

// Takes the actor by shared_ptr value, so it stays alive across the suspension.
QCoro::Task<bool> runIn(std::shared_ptr<CommandActor> core, AppCommand command) {
    const bool done = co_await core->run(std::move(command));
    co_return done;
}

QCoro::Task<bool> refreshIn(std::shared_ptr<CommandActor> core) {
    const bool done = co_await core->refresh();
    co_return done;
}

} // namespace

bool AppRig::run(AppCommand command) {
    // test::run drives the task to its end and returns the actor's answer.
    return test::run(runIn(model().core(), std::move(command)));
}

bool AppRig::refresh() {
    return test::run(refreshIn(model().core()));
}

void AppRig::gitHubGoesAway() {
    // Kept in refusing_ so the port lives as long as the API origin is mapped to it.
    refusing_ = std::make_unique<RefusingPort>();
    hosts->map(GitHubStandIn::apiOrigin(), refusing_->origin());
}

void AppRig::gitHubComesBack() {
    // The mapping is moved back before the refusing port is destroyed, so it never names a port
    // that no longer exists.
    hosts->map(GitHubStandIn::apiOrigin(), github.origin());
    refusing_.reset();
}

void AppRig::settle() {
    // The X server's events are handled first, then the Qt events they posted.
    EXPECT_TRUE(settler.settle()) << "the X server's events did not reach the application";
    test::settle();
}

// ---- The Notch ----

QPoint AppRig::onScreen(const QPointF& stagePoint) const {
    return (flippedVertically(panel().frame()).topLeft() + stagePoint).toPoint();
}

void AppRig::park() {
    x.movePointer(parking());
}

bool AppRig::waitForRest() {
    return waitFor([this] { return !notch().rootView().isAnimating(); }, 5s);
}

bool AppRig::openWithPointer() {
    const std::optional<NotchStage>& stage = notch().layout().stage();
    // Without a stage the pointer is not moved.
    if (!stage)
        return false;
    x.movePointer(onScreen(stage->tabHotRect().center()));
    settle();
    const bool open =
        waitFor([this] { return model().presence().phase == NotchPresence::Phase::open; }, 5s);
    settle();
    return open && waitForRest();
}

bool AppRig::pointAtCell(const QString& cellId) {
    const std::optional<NotchStage>& stage = notch().layout().stage();
    if (!stage)
        return false;
    // cellIDs and cells share their indexes.
    const qsizetype index = stage->cellIDs.indexOf(cellId);
    if (index < 0)
        return false;
    x.movePointer(onScreen(stage->cells.at(index).center()));
    settle();
    const bool focused =
        waitFor([this, cellId] { return notch().layout().focus().cell == cellId; }, 5s);
    settle();
    return focused && waitForRest();
}

QWidget* AppRig::settingsWindow() const {
    QWidget* window = shell_->settingsWindow();
    // A hidden window counts as none.
    return window && window->isVisible() ? window : nullptr;
}

void AppRig::screenshot(const QString& name) {
    saveScreenshot(grabScreen(x), u"e2e-"_s + name);
}

// ---- The open card ----

QWidget* AppRig::cardContent() const {
    return notch().rootView().cardContentWidget();
}

QStringList AppRig::cardTexts() const {
    return accessibleTexts(cardContent());
}

std::optional<QString> AppRig::clickRowButton(const QString& rowId, const QString& button) {
    if (!cardContent())
        return u"no card is out"_s;
    RowCanvas* canvas = nullptr;
    int index = -1;
    const QList<RowCanvas*> canvases = cardContent()->findChildren<RowCanvas*>();
    for (RowCanvas* candidate : canvases) {
        // The assignment inside the condition keeps the index of the canvas chosen before the
        // break.
        if (candidate->isVisible() && (index = candidate->indexOf(rowId)) >= 0) {
            canvas = candidate;
            break;
        }
    }
    if (!canvas)
        return u"the card has no row "_s + rowId;
    RowPainter* painter = canvas->painterAt(index);
    ViewEnvironment* environment = nullptr;
    for (QObject* object : TimerCensus::objectsOf(ViewEnvironment::staticMetaObject)) {
        auto* candidate = qobject_cast<ViewEnvironment*>(object);
        // When several environments belong to the notch, the last one found is used.
        if (candidate && candidate->host() == ViewEnvironment::Host::notch)
            environment = candidate;
    }
    if (!painter || !environment)
        return u"the row "_s + rowId + u" cannot be measured"_s;

    // Onto the row, away from its buttons: they fade in.
    const QRectF row = canvas->rowRect(index);
    x.movePointer(
        canvas->mapToGlobal(QPointF(row.left() + row.width() / 4, row.center().y())).toPoint());
    settle();
    const QString key = painter->id();
    // The result is ignored: after two seconds the scan runs even if the buttons have not fully
    // faded in.
    waitFor([&] { return canvas->rowState(key).hoverFade >= 1; }, 2s);

    // The button is where the row shows its name as help.
    for (qreal y = 1; y < row.height(); y += 2) {
        for (qreal across = row.width() - 1; across > 0; across -= 2) {
            QRectF area;
            if (painter->tooltip(QPointF(across, y), row.width(), *environment, &area) != button)
                continue;
            x.click(canvas->mapToGlobal(row.topLeft() + area.center()).toPoint());
            settle();
            return std::nullopt;
        }
    }
    return u"the row "_s + rowId + u" shows no button \""_s + button + u"\""_s;
}

std::optional<QString> AppRig::clickNamed(const QList<QWidget*>& roots, const QString& name) {
    // What was just asked for may still be on its way in.
    QAccessibleInterface* node = nullptr;
    // node is set inside the lambda. A timeout leaves it null, which the check below reports.
    waitFor(
        [&] {
            for (QWidget* root : roots) {
                if (root &&
                    (node = findNamed(QAccessible::queryAccessibleInterface(root), name, 0)))
                    return true;
            }
            return false;
        },
        2s);
    if (!node) {
        QStringList shown;
        for (QWidget* root : roots)
            shown += accessibleTexts(root);
        return u"nothing named \""_s + name + u"\" is shown; shown: "_s + shown.join(u" | "_s);
    }
    // The rect is in screen coordinates, so it goes straight to the X client.
    const QRect rect = node->rect();
    if (rect.isEmpty())
        return u"\""_s + name + u"\" has no place on the screen"_s;
    // The pointer is moved onto the element before the click, so it sees a hover first, as with a
    // real mouse.
    x.movePointer(rect.center());
    settle();
    x.click(rect.center());
    settle();
    return std::nullopt;
}

} // namespace pellans::test
