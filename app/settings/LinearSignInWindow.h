#pragma once

#include "core/linear/LinearWebAuthentication.h"
#include "core/support/Clock.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace pellans {

class SettingsEnvironment;

// The browser half of Linear's OAuth sign-in: opens Linear's authorize page in the default
// browser and waits for the browser to send the user back to the application's own URL
// scheme. The running instance receives that address from the single-instance hand-over,
// which passes it to deliverCallback().
//
// A browser cannot tell us that the user closed the page, so while a sign-in waits a small
// window offers "Cancel", and the wait gives up after ten minutes; either ends the sign-in
// as cancelled, so the pages and cards that wait on it come back.
//
// One instance lives for the whole process. Everything runs on the main thread.
class LinearSignInWindow : public QObject, public LinearWebAuthentication {
    Q_OBJECT

public:
    // Opens a URL in the default browser; false when it could not.
    using Opener = std::function<bool(const QUrl&)>;
    // The window to show the waiting window over, or null for a window of its own.
    using Anchor = std::function<QWidget*()>;

    // How long a sign-in waits for the browser.
    static constexpr Duration timeout = std::chrono::minutes(10);

    struct Setup {
        // QDesktopServices::openUrl when empty.
        Opener open;
        // The time-out's wait; ended early through its stop token when the sign-in ends.
        // sleepOrReturn when empty.
        Sleep sleep;
        // presentationAnchor() when empty.
        Anchor anchor;
        // The text size of the waiting window; standard when null. Must outlive this object.
        SettingsEnvironment* environment = nullptr;
    };

    // The browser, the real time-out and the anchor of presentationAnchor().
    explicit LinearSignInWindow(QObject* parent = nullptr);
    explicit LinearSignInWindow(Setup setup, QObject* parent = nullptr);
    ~LinearSignInWindow() override;

    // Ends a sign-in that still waits (it throws Cancelled), opens `url` in the browser and
    // waits for the address that comes back in `callbackScheme`. Answers it exactly as it
    // arrived, query included. Throws Cancelled when the browser cannot be opened, when the
    // user cancels, when the wait times out, and when a later sign-in takes over.
    QCoro::Task<Url> signIn(Url url, QString callbackScheme) override;

    // An address handed to the application. It ends the waiting sign-in when its scheme is
    // the sign-in's, in any case; otherwise, or with no sign-in waiting, it is dropped.
    void deliverCallback(const QString& url);

    // Ends the waiting sign-in as cancelled; nothing when none waits. The waiting window's
    // "Cancel" and its close button do this.
    void cancel();

    bool isWaiting() const;
    // The window shown while a sign-in waits; null otherwise.
    QWidget* waitingWindow() const;

    // Where the waiting window goes: the active window; else the first visible window that
    // can take focus; else none.
    static QWidget* presentationAnchor();

private:
    struct Attempt;

    void end(const std::shared_ptr<Attempt>& attempt, std::optional<Url> url);
    void showWaitingWindow(const std::shared_ptr<Attempt>& attempt);
    static QCoro::Task<void> expire(QPointer<LinearSignInWindow> self,
                                    std::weak_ptr<Attempt> attempt, Sleep sleep,
                                    std::stop_token stop);

    Setup setup_;
    // The sign-in that waits, if any.
    std::shared_ptr<Attempt> waiting_;
};

} // namespace pellans
