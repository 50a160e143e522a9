/*
 * Drives LinearSignInWindow through SignInFixture, which stands in for the browser with a list of
 * opened pages and a flag, for the time-out with a manual FakeSleeper, and for the anchor with a
 * settable widget. Each sign-in call is wrapped by collect into a shared Outcome, which tests read
 * after test::settle has run pending work. The tests cover a callback that arrives, addresses that
 * are dropped, four ways to cancel, the ten-minute time-out, a second call replacing the first, a
 * browser that fails to open, what reaches the log, and where the waiting window is placed.
 */
#include "tests/settings/SettingsFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include "app/settings/LinearSignInWindow.h"
#include "core/support/Error.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace pellans {
namespace linearsigninwindowtest {

// Callback scheme passed to every sign-in; tests deliver it as ORG.PELLANS.PELLANS or
// org.pellans.pellans and still expect a match.
const QString scheme = u"org.pellans.Pellans"_s;
const Url authorizePage(u"https://linear.app/oauth/authorize?client_id=c&state=s"_s);

// Whether the window is gone: hidden, then deleted on the event loop's next turn.
bool gone(const QPointer<QWidget>& window) {
    // A window that is still shown is not gone, and no events are run for it.
    if (window && window->isVisible())
        return false;
    // Runs pending deleteLater requests now, so a window scheduled for deletion is destroyed and
    // the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

// How one sign-in call ended, collected while the test goes on.
struct Outcome {
    bool done = false;
    std::optional<Url> url;
    bool cancelled = false;
};

// Records a URL on success or cancelled on Cancelled, then sets done on either path, so a test can
// tell a call that has not finished from one that has.
QCoro::Task<void> collect(QCoro::Task<Url> call, std::shared_ptr<Outcome> outcome) {
    try {
        outcome->url = co_await std::move(call);
    } catch (const Cancelled&) {
        outcome->cancelled = true;
    }
    outcome->done = true;
}

// A sign-in window with a browser and a time-out in the test's hands.
struct SignInFixture {
    QList<QUrl> opened;
    // What the browser opener reports; false makes the window treat the page as not opened.
    bool browserOpens = true;
    // Manual mode: a sleep ends only when a test calls advance, so the ten-minute time-out is
    // stepped by hand.
    test::FakeSleeper sleeper{test::FakeSleeper::Mode::manual};
    // Read by the anchor provider at each sign-in, so tests set it before calling signIn.
    QWidget* anchor = nullptr;
    // Declared after opened, browserOpens, sleeper and anchor because members are built in
    // declaration order, and this Setup calls sleeper.returning() and captures this to reach the
    // others.
    LinearSignInWindow window{LinearSignInWindow::Setup{
        [this](const QUrl& url) {
            opened.append(url);
            return browserOpens;
        },
        sleeper.returning(),
        [this] { return anchor; },
        nullptr,
    }};
    // Keeps each collect task for the fixture's lifetime, so an outcome can still be filled in
    // after signIn has returned.
    std::vector<QCoro::Task<void>> collectors;

    // Settles before returning so the browser has been asked, the waiting window shown and the
    // time-out requested by the time the test looks.
    std::shared_ptr<Outcome> signIn(Url url = authorizePage, QString callbackScheme = scheme) {
        auto outcome = std::make_shared<Outcome>();
        collectors.push_back(
            collect(window.signIn(std::move(url), std::move(callbackScheme)), outcome));
        test::settle();
        return outcome;
    }

    QPushButton* cancelButton() const {
        QWidget* waiting = window.waitingWindow();
        return waiting ? waiting->findChild<QPushButton*>(u"cancel"_s) : nullptr;
    }
};

// Every message of the application's categories logged while it lives.
class LogCapture {
public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because a Qt message handler is a plain function pointer with no object; the list
    // outlives each capture, so tests clear it first.
    static QStringList& messages() {
        static QStringList all;
        return all;
    }

private:
    // Keeps only messages whose category starts with org.pellans.; all others, including those
    // with no category, are dropped and not passed to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (context.category && QByteArray(context.category).startsWith("org.pellans."))
            messages().append(message);
    }
    QtMessageHandler previous_;
};

TEST(LinearSignInWindow, TheCallbackReturnsExactlyAsItArrived) {
    SignInFixture fixture;
    auto outcome = fixture.signIn();
    ASSERT_EQ(fixture.opened.size(), 1);
    EXPECT_EQ(fixture.opened.first(), authorizePage.toQUrl());
    ASSERT_TRUE(fixture.window.isWaiting());
    QPointer<QWidget> waiting = fixture.window.waitingWindow();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->findChild<QLabel*>(u"message"_s)->text(),
              u"Finish connecting Linear in your browser."_s);

    // Scheme in capitals and an escaped %2B in the code: the match ignores case, yet the URL comes
    // back character for character.
    const QString callback = u"ORG.PELLANS.PELLANS://linear?code=a%2Bb&state=s"_s;
    fixture.window.deliverCallback(callback);
    test::settle();
    // Ending the call also deletes the waiting window and stops the pending sleep.
    ASSERT_TRUE(outcome->done);
    ASSERT_TRUE(outcome->url);
    EXPECT_EQ(outcome->url->text(), callback);
    EXPECT_FALSE(fixture.window.isWaiting());
    EXPECT_TRUE(gone(waiting)) << "the waiting window closes with the sign-in";
    EXPECT_EQ(fixture.sleeper.waitingCount(), 0) << "the time-out stops";
}

TEST(LinearSignInWindow, AddressesThatAreNotTheCallbackAreDropped) {
    SignInFixture fixture;
    // With nothing waiting, a callback is dropped and leaves nothing behind for later.
    fixture.window.deliverCallback(u"org.pellans.pellans://linear?code=old&state=s"_s);
    auto outcome = fixture.signIn();

    // Another scheme with the right path, a scheme sharing only a prefix, text that is no URL, and
    // a null QString.
    for (const QString& other :
         {u"https://linear.app/linear?code=c&state=s"_s, u"org.pellans.other://linear?code=c"_s,
          u"not a url"_s, QString()}) {
        fixture.window.deliverCallback(other);
        test::settle();
        EXPECT_FALSE(outcome->done) << other.toStdString();
    }
    EXPECT_TRUE(fixture.window.isWaiting());
    EXPECT_TRUE(fixture.window.waitingWindow());

    fixture.window.deliverCallback(u"org.pellans.Pellans://linear?code=new&state=s"_s);
    test::settle();
    ASSERT_TRUE(outcome->url);
    EXPECT_EQ(outcome->url->text(), u"org.pellans.Pellans://linear?code=new&state=s"_s);

    // The call has its answer: a second copy of it has nothing to end.
    fixture.window.deliverCallback(u"org.pellans.Pellans://linear?code=new&state=s"_s);
    EXPECT_FALSE(fixture.window.isWaiting());
}

// Each ending runs on a fresh fixture and must give the same result: cancelled, not waiting,
// window deleted, no pending sleep.
TEST(LinearSignInWindow, CancelEscapeAndClosingEndTheWaitAsCancelled) {
    enum class Ending { cancelButton, escape, close, cancelCall };
    for (Ending ending :
         {Ending::cancelButton, Ending::escape, Ending::close, Ending::cancelCall}) {
        SignInFixture fixture;
        auto outcome = fixture.signIn();
        QPointer<QWidget> waiting = fixture.window.waitingWindow();
        ASSERT_TRUE(waiting);
        switch (ending) {
        case Ending::cancelButton:
            // Finds the button by its object name, so this case needs the button to be named
            // cancel.
            QTest::mouseClick(fixture.cancelButton(), Qt::LeftButton);
            break;
        case Ending::escape:
            QTest::keyClick(waiting, Qt::Key_Escape);
            break;
        case Ending::close:
            waiting->close();
            break;
        case Ending::cancelCall:
            fixture.window.cancel();
            break;
        }
        test::settle();
        EXPECT_TRUE(outcome->cancelled) << int(ending);
        EXPECT_FALSE(fixture.window.isWaiting()) << int(ending);
        EXPECT_TRUE(gone(waiting)) << int(ending);
        EXPECT_EQ(fixture.sleeper.waitingCount(), 0) << int(ending);
    }
}

// Exactly one ten-minute sleep is requested; one second short leaves the call waiting, and the
// last second cancels it.
TEST(LinearSignInWindow, TenMinutesWithoutAnAnswerCancel) {
    SignInFixture fixture;
    auto outcome = fixture.signIn();
    ASSERT_EQ(fixture.sleeper.requested().size(), 1u);
    EXPECT_EQ(fixture.sleeper.requested().front(), std::chrono::minutes(10));

    fixture.sleeper.advance(std::chrono::minutes(10) - std::chrono::seconds(1));
    test::settle();
    EXPECT_FALSE(outcome->done);

    // Taken while the window still exists, so gone() can check it after the time-out.
    QPointer<QWidget> waiting = fixture.window.waitingWindow();
    fixture.sleeper.advance(std::chrono::seconds(1));
    test::settle();
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_FALSE(fixture.window.isWaiting());
    EXPECT_TRUE(gone(waiting));

    // A late callback finds nothing waiting.
    fixture.window.deliverCallback(u"org.pellans.pellans://linear?code=c&state=s"_s);
    EXPECT_FALSE(outcome->url);
}

// The first call is cancelled inside the second signIn's settle, and the browser is asked again
// for the new page.
TEST(LinearSignInWindow, ASecondSignInCancelsTheFirstAndOpensThePageAgain) {
    SignInFixture fixture;
    auto first = fixture.signIn();
    QPointer<QWidget> firstWindow = fixture.window.waitingWindow();
    auto second = fixture.signIn(Url(u"https://linear.app/oauth/authorize?state=t"_s));
    EXPECT_TRUE(first->cancelled);
    EXPECT_FALSE(second->done);
    EXPECT_EQ(fixture.opened.size(), 2);
    EXPECT_TRUE(gone(firstWindow));
    ASSERT_TRUE(fixture.window.waitingWindow());
    EXPECT_TRUE(fixture.window.waitingWindow()->isVisible());

    // The first one's time-out is gone with it: ten minutes end only the second.
    fixture.sleeper.advance(std::chrono::minutes(10));
    test::settle();
    // The first call's cancellation left the second waiting, so this cancel comes from the second
    // call's own sleep.
    EXPECT_TRUE(second->cancelled);
}

// When the opener returns false, the call is cancelled at once, and neither a waiting window nor a
// sleep is ever made.
TEST(LinearSignInWindow, ABrowserThatDoesNotOpenCancelsAtOnce) {
    SignInFixture fixture;
    fixture.browserOpens = false;
    auto outcome = fixture.signIn();
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_FALSE(fixture.window.isWaiting());
    EXPECT_EQ(fixture.window.waitingWindow(), nullptr);
    EXPECT_TRUE(fixture.sleeper.requested().empty());
}

TEST(LinearSignInWindow, TheCallbackNeverReachesTheLog) {
    // Installed before the scoped fixture, so messages logged while the window is destroyed are
    // captured as well.
    LogCapture capture;
    LogCapture::messages().clear();
    // Enables every level for the application's categories so that debug messages are produced and
    // counted.
    QLoggingCategory::setFilterRules(u"org.pellans.Pellans.*=true"_s);
    {
        SignInFixture fixture;
        fixture.window.deliverCallback(u"org.pellans.pellans://linear?code=secret1&state=s"_s);
        auto outcome = fixture.signIn();
        fixture.window.deliverCallback(u"other://linear?code=secret2&state=s"_s);
        fixture.window.deliverCallback(u"org.pellans.pellans://linear?code=secret3&state=s"_s);
        test::settle();
        EXPECT_TRUE(outcome->url);
    }
    QLoggingCategory::setFilterRules(QString());
    const QStringList messages = LogCapture::messages();
    EXPECT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
    for (const QString& message : messages) {
        // The secret strings appear only in the delivered codes, so finding one means a callback
        // was logged.
        EXPECT_FALSE(message.contains(u"secret"_s)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"://"_s)) << message.toStdString();
    }
}

// With an anchor, the waiting window is parented to it yet remains a separate top-level window.
TEST(LinearSignInWindow, TheWaitingWindowStandsOverTheAnchor) {
    QWidget settings;
    settings.setWindowTitle(u"Pellans Settings"_s);
    settings.resize(700, 520);
    settings.show();

    SignInFixture fixture;
    fixture.anchor = &settings;
    auto outcome = fixture.signIn();
    ASSERT_TRUE(fixture.window.waitingWindow());
    EXPECT_EQ(fixture.window.waitingWindow()->parentWidget(), &settings);
    EXPECT_TRUE(fixture.window.waitingWindow()->isWindow());

    // Without an anchor the window stands alone.
    fixture.anchor = nullptr;
    // This call cancels the first, so outcome now tracks the new call; cancel() at the end leaves
    // nothing waiting when the widgets go.
    outcome = fixture.signIn();
    ASSERT_TRUE(fixture.window.waitingWindow());
    EXPECT_EQ(fixture.window.waitingWindow()->parentWidget(), nullptr);
    fixture.window.cancel();
    test::settle();
}

TEST(LinearSignInWindow, TheAnchorIsAVisibleWindowThatTakesFocus) {
    // A panel that never takes focus (like the Notch) is no anchor, nor a hidden window.
    QWidget panel;
    panel.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.show();
    QWidget hidden;
    test::settle();
    // Neither a shown window that refuses focus nor a widget never shown counts as an anchor.
    EXPECT_EQ(LinearSignInWindow::presentationAnchor(), nullptr);

    QWidget settings;
    settings.show();
    test::settle();
    EXPECT_EQ(LinearSignInWindow::presentationAnchor(), &settings);
}

// Saves an image of the waiting window beside the test binary and checks that the window is at
// least as wide as its message label asks, so the text is not cut.
TEST(LinearSignInWindow, SnapshotOfTheWaitingWindow) {
    SignInFixture fixture;
    auto outcome = fixture.signIn();
    QWidget* waiting = fixture.window.waitingWindow();
    ASSERT_TRUE(waiting);
    test::settle();
    const QString folder = QCoreApplication::applicationDirPath() + u"/snapshots/settings"_s;
    QDir().mkpath(folder);
    ASSERT_TRUE(waiting->grab().save(folder + u"/linear-sign-in-waiting.png"_s));
    EXPECT_GE(waiting->width(), waiting->findChild<QLabel*>(u"message"_s)->sizeHint().width());
    fixture.window.cancel();
    test::settle();
}

} // namespace linearsigninwindowtest
} // namespace pellans
