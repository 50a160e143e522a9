#pragma once

// The whole application, composed as the program composes it (the same AppShell::system()
// setup, launched on the first turn of the event loop), on the X display, the keyring and
// the data folders the test's wrappers made for it; only GitHub's and Linear's hosts answer
// from the stand-ins. Another X client is the user's mouse, keyboard and other windows.

#include "app/shell/AppShell.h"
#include "core/app/AppCommand.h"
#include "tests/e2e/GitHubStandIn.h"
#include "tests/e2e/LinearStandIn.h"
#include "tests/e2e/LocalHosts.h"
#include "tests/testsupport/x11/X11Test.h"

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellans {
class AppModel;
class NotchController;
class NotchWindow;
} // namespace pellans

namespace pellans::test {

using namespace std::chrono_literals;

// Runs the event loop in short slices until the condition holds; false when `timeout` passed
// first. Tests wait only for work already under way.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

// Every text an assistive technology reads in a widget and its children, depth first.
QStringList accessibleTexts(QWidget* widget);

class AppRig final {
public:
    AppRig();
    ~AppRig();
    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;

    // Whether the program runs where it must: on X11, with a keyring of its own.
    static std::optional<QString> wrongPlace();

    GitHubStandIn github;
    LinearStandIn linear;
    std::shared_ptr<LocalHosts> hosts = std::make_shared<LocalHosts>();
    XClient x;
    XSettler settler{x};

    // Composes the application as main() does and launches it on the next turn of the event
    // loop; answers once the launch has run. The clock starts when composing starts.
    shell::AppShell& start();
    // Ends the application as quitting does: its objects go, its settings are written.
    void quit();
    shell::AppShell& shell() const { return *shell_; }
    bool isRunning() const { return shell_ != nullptr; }
    // Time since the last start() began.
    std::chrono::milliseconds sinceStart() const {
        return std::chrono::milliseconds(startClock_.elapsed());
    }
    // Addresses the application asked the desktop to open.
    QList<QUrl> opened;

    AppModel& model() const;
    NotchController& notch() const;
    NotchWindow& panel() const;
    bool panelShown() const;

    // Carries a command out through the model's command actor, as the views do, and waits
    // for its end; its answer.
    bool run(AppCommand command);
    // A refresh as the scheduler starts one; waits for its end.
    bool refresh();

    // GitHub's stand-in goes away (connections are refused), and comes back.
    void gitHubGoesAway();
    void gitHubComesBack();

    // Everything the X server sent so far has been handled, and then every posted event.
    void settle();

    // ---- The Notch, driven with the pointer ----

    // A point of the panel's stage on the screen.
    QPoint onScreen(const QPointF& stagePoint) const;
    // Where the pointer rests when it is nowhere near the Notch.
    static QPoint parking() { return QPoint(40, 760); }
    void park();
    // Moves the pointer onto the folded Notch and waits until it is open and still.
    bool openWithPointer();
    // Moves the pointer onto a cell of the open column and waits until its card is out.
    bool pointAtCell(const QString& cellId);
    // The animations of the Notch have come to rest.
    bool waitForRest();

    // The content of the open card, and what assistive technologies read in it (the texts
    // the user sees, by the labels the views give them).
    QWidget* cardContent() const;
    QStringList cardTexts() const;

    // Clicks, with the pointer, the button of a row that bears this name as its help (after
    // pointing at the row, which brings its buttons out); why not, when it cannot.
    std::optional<QString> clickRowButton(const QString& rowId, const QString& button);
    // Clicks, with the pointer, the first element under one of `roots` that assistive
    // technologies name `name` (waiting a moment for it to come); why not, when there is none.
    std::optional<QString> clickNamed(const QList<QWidget*>& roots, const QString& name);

    // The whole screen as the X server shows it, saved as "snapshots/e2e-<name>.png" beside
    // the program, for a person to look at.
    void screenshot(const QString& name);

    // ---- Settings ----

    // The Settings window when it is shown.
    QWidget* settingsWindow() const;

private:
    std::unique_ptr<shell::AppShell> shell_;
    QElapsedTimer startClock_;
    std::unique_ptr<RefusingPort> refusing_;
};

} // namespace pellans::test
