#include "app/settings/LinearSignInWindow.h"

#include "app/settings/RoleLabel.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsLog.h"
#include "core/support/Detached.h"
#include "core/support/Error.h"
#include "core/support/EventLoop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>
#include <optional>
#include <stop_token>
#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int windowMargin = 20;
constexpr int windowSpacing = 16;

// The small window shown while the browser has the sign-in: one sentence and "Cancel".
// Closing it, Escape and "Cancel" all cancel the sign-in.
class WaitingWindow : public QDialog {
public:
    WaitingWindow(QWidget* anchor, SettingsEnvironment* environment, std::function<void()> cancel)
        : QDialog(anchor)
        , cancel_(std::move(cancel)) {
        setObjectName(u"linearSignInWaiting"_s);
        setWindowTitle(u"Pellans"_s);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(windowMargin, windowMargin, windowMargin, windowMargin);
        layout->setSpacing(windowSpacing);
        auto* message =
            new RoleLabel(u"Finish connecting Linear in your browser."_s, environment,
                          TypeScale::Role::rowTitle, TextStyle::primary, std::nullopt, this);
        message->setObjectName(u"message"_s);
        layout->addWidget(message);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancelButton = new QPushButton(u"Cancel"_s, this);
        cancelButton->setObjectName(u"cancel"_s);
        cancelButton->setAutoDefault(false);
        connect(cancelButton, &QPushButton::clicked, this, &WaitingWindow::reject);
        buttons->addWidget(cancelButton);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    // Hides the window without cancelling: the sign-in has already ended.
    void dismiss() {
        cancel_ = nullptr;
        hide();
        deleteLater();
    }

    void reject() override {
        // The sign-in ends first; it then dismisses this window.
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
        QDialog::reject();
    }

private:
    std::function<void()> cancel_;
};

bool sameScheme(const QString& url, const QString& scheme) {
    const Url parsed(url);
    if (!parsed.isValid())
        return false;
    return parsed.toQUrl().scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

// Whether a window can hold the waiting window: a shown window that can take focus.
bool canHost(const QWidget* window) {
    if (!window->isWindow() || !window->isVisible())
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    // Panels that never take focus (the Notch) are no place for a window.
    return !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
           !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
           !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace

// One sign-in's wait: its scheme, how it ended, and who waits for that.
struct LinearSignInWindow::Attempt {
    QString scheme;
    bool ended = false;
    // The address that came back; none when the sign-in was cancelled.
    std::optional<Url> url;
    std::coroutine_handle<> waiter;
    // Stops the time-out once the sign-in has ended.
    std::stop_source stop;
    QPointer<WaitingWindow> window;

    // Suspends until the attempt has ended.
    struct Ended {
        std::shared_ptr<Attempt> attempt;
        bool await_ready() const noexcept { return attempt->ended; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { attempt->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

LinearSignInWindow::LinearSignInWindow(QObject* parent)
    : LinearSignInWindow(Setup(), parent) {}

LinearSignInWindow::LinearSignInWindow(Setup setup, QObject* parent)
    : QObject(parent)
    , setup_(std::move(setup)) {
    if (!setup_.open)
        setup_.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!setup_.sleep)
        setup_.sleep = &sleepOrReturn;
    if (!setup_.anchor)
        setup_.anchor = &LinearSignInWindow::presentationAnchor;
}

LinearSignInWindow::~LinearSignInWindow() {
    // Lives as long as the process; a sign-in still waiting then simply never ends.
    if (waiting_ && waiting_->window)
        waiting_->window->dismiss();
}

QCoro::Task<Url> LinearSignInWindow::signIn(Url url, QString callbackScheme) {
    if (waiting_) {
        qCInfo(lcSettings) << "A new Linear sign-in replaces the one that waited; that one is"
                           << "cancelled";
        end(waiting_, std::nullopt);
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->scheme = std::move(callbackScheme);
    // Waiting before the browser opens: an answer may come back at once.
    waiting_ = attempt;
    if (!setup_.open(url.toQUrl())) {
        qCWarning(lcSettings) << "The browser could not be opened for the Linear sign-in; it is"
                              << "cancelled";
        if (waiting_ == attempt)
            waiting_.reset();
        throw Cancelled();
    }
    if (!attempt->ended) {
        showWaitingWindow(attempt);
        startDetached(expire(QPointer<LinearSignInWindow>(this), attempt, setup_.sleep,
                             attempt->stop.get_token()),
                      lcSettings(), u"The Linear sign-in's time-out"_s);
    }

    Attempt::Ended ended{attempt};
    co_await ended;
    if (!attempt->url)
        throw Cancelled();
    co_return Url(*attempt->url);
}

void LinearSignInWindow::deliverCallback(const QString& url) {
    // The address carries an authorization code: it never reaches the log.
    if (!waiting_) {
        qCInfo(lcSettings) << "A Linear sign-in callback arrived while no sign-in waits; it is"
                           << "dropped";
        return;
    }
    if (!sameScheme(url, waiting_->scheme)) {
        qCInfo(lcSettings) << "An address handed to Pellans is not the Linear sign-in's"
                           << "callback; it is dropped";
        return;
    }
    qCInfo(lcSettings) << "The Linear sign-in callback arrived";
    end(waiting_, Url(url));
}

void LinearSignInWindow::cancel() {
    if (!waiting_)
        return;
    qCInfo(lcSettings) << "The Linear sign-in was cancelled while it waited for the browser";
    end(waiting_, std::nullopt);
}

bool LinearSignInWindow::isWaiting() const {
    return waiting_ != nullptr;
}

QWidget* LinearSignInWindow::waitingWindow() const {
    return waiting_ ? waiting_->window.data() : nullptr;
}

QWidget* LinearSignInWindow::presentationAnchor() {
    QWidget* active = QApplication::activeWindow();
    if (active && canHost(active))
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (canHost(window))
            return window;
    }
    return nullptr;
}

void LinearSignInWindow::end(const std::shared_ptr<Attempt>& given, std::optional<Url> url) {
    // Kept alive here: `given` may be `waiting_` itself, which is reset below.
    const std::shared_ptr<Attempt> attempt = given;
    if (attempt->ended)
        return;
    attempt->ended = true;
    attempt->url = std::move(url);
    attempt->stop.request_stop();
    if (waiting_ == attempt)
        waiting_.reset();
    if (attempt->window)
        attempt->window->dismiss();
    // The caller goes on on a later turn of the event loop, never inside a click or the
    // hand-over that ended the wait.
    if (auto waiter = std::exchange(attempt->waiter, {}))
        postToEventLoop([waiter] { waiter.resume(); });
}

void LinearSignInWindow::showWaitingWindow(const std::shared_ptr<Attempt>& attempt) {
    std::weak_ptr<Attempt> weak = attempt;
    auto* window =
        new WaitingWindow(setup_.anchor(), setup_.environment, [this, weak = std::move(weak)] {
            if (auto waiting = weak.lock(); waiting && waiting == waiting_)
                cancel();
        });
    attempt->window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

QCoro::Task<void> LinearSignInWindow::expire(QPointer<LinearSignInWindow> self,
                                             std::weak_ptr<Attempt> attempt, Sleep sleep,
                                             std::stop_token stop) {
    try {
        co_await sleep(timeout, stop);
    } catch (const Cancelled&) {
        co_return;
    }
    if (stop.stop_requested())
        co_return;
    const std::shared_ptr<Attempt> waiting = attempt.lock();
    if (!self || !waiting || waiting->ended)
        co_return;
    qCInfo(lcSettings) << "Nothing came back from the browser in ten minutes; the Linear"
                       << "sign-in is cancelled";
    self->end(waiting, std::nullopt);
}

} // namespace pellans
