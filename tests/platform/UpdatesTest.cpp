/*
 * Checks the update pieces: AppVersion parsing and ordering, how a feed response is read, the text
 * for each check result, the Updates wrapper around a replaceable checker, FeedUpdateChecker, and
 * the message-box dialog. FakeChecker drives Updates with no network. The Feed fixture builds
 * FeedUpdateChecker over a FakeTransport, a fake clock, a manually stepped sleeper, and a
 * presenter and opener that only record. Asynchronous work is run to rest with test::settle()
 * before results are read, and sleeper.advance releases scheduled waits.
 */
#include "app/platform/Updates.h"
#include "app/platform/FeedUpdateChecker.h"
#include "app/platform/UpdateDialog.h"

#include "tests/platform/TempSettings.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pellans;
using test::FakeTransport;

namespace updatestest {

// A version is exactly three dot-separated decimal parts containing nothing but ASCII digits.
// There are no leading zeros, signs, prefixes, suffixes or spaces, and each part is at most
// 999999999.
TEST(AppVersionTest, ReadsOnlyThreeNumbers) {
    const std::pair<const char*, std::optional<std::array<quint32, 3>>> cases[] = {
        {"0.1.0", std::array<quint32, 3>{0, 1, 0}},
        {"1.2.0", std::array<quint32, 3>{1, 2, 0}},
        {"10.20.300", std::array<quint32, 3>{10, 20, 300}},
        {"999999999.0.0", std::array<quint32, 3>{999999999, 0, 0}},
        {"1.2", std::nullopt},
        {"1.2.0.0", std::nullopt},
        {"1.2.", std::nullopt},
        {"01.2.0", std::nullopt},
        {"1.-2.0", std::nullopt},
        {"+1.2.0", std::nullopt},
        {"1.2.0-beta", std::nullopt},
        {" 1.2.0", std::nullopt},
        {"v1.2.0", std::nullopt},
        {"1.\u0662.0", std::nullopt},
        {"1000000000.0.0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, parts] : cases) {
        const std::optional<AppVersion> version = AppVersion::parse(QString::fromUtf8(text));
        EXPECT_EQ(version.has_value(), parts.has_value()) << text;
        if (version && parts) {
            EXPECT_EQ(version->parts, *parts) << text;
        }
    }
}

// Parts are compared as numbers from the first part on. So 0.9.9 is less than 0.10.0 because 9 is
// less than 10, where a text comparison would put it after.
TEST(AppVersionTest, ComparesPartByPartAsNumbers) {
    const std::pair<const char*, const char*> older[] = {
        {"0.1.0", "0.1.1"},  {"0.9.9", "0.10.0"}, {"0.10.0", "1.0.0"},
        {"9.9.9", "10.0.0"}, {"1.2.9", "1.3.0"},
    };
    for (const auto& [low, high] : older) {
        EXPECT_LT(*AppVersion::parse(QString::fromUtf8(low)),
                  *AppVersion::parse(QString::fromUtf8(high)))
            << low << " < " << high;
    }
    EXPECT_EQ(*AppVersion::parse(u"1.2.0"_s), *AppVersion::parse(u"1.2.0"_s));
    EXPECT_EQ(AppVersion::parse(u"0.10.0"_s)->text(), u"0.10.0"_s);
}

// A feed is accepted only with HTTP 200 and a body of at most UpdateFeed::maximumSize bytes that
// is a JSON object. That object needs a three-part string version and an https page. Every
// rejection throws UpdateError, and its message must contain the case's fragment.
TEST(UpdateFeedTest, ReadsOnlyASmallHttpsFeed) {
    const QByteArray good = R"({"version": "1.2.0", "page": "https://pellans.example/download"})";
    // A feed of exactly the limit, and one byte over.
    QByteArray padded = good;
    // The spaces go in after the opening brace, so the JSON stays valid while the body is exactly
    // maximumSize bytes. One more leading space makes tooLarge maximumSize plus one.
    padded.insert(1, QByteArray(UpdateFeed::maximumSize - good.size(), ' '));
    const QByteArray tooLarge = QByteArray(1, ' ') + padded;
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        // nullptr marks a case expected to be read without error.
        const char* failure; // none when the feed is read
    };
    const Case cases[] = {
        {"good", 200, good, nullptr},
        {"other members", 200,
         R"({"notes": "x", "version": "0.1.1", "page": "https://pellans.example/d?x=1"})", nullptr},
        {"at the limit", 200, padded, nullptr},
        {"65 KiB", 200, QByteArray(65 * 1024, ' ') + good, "larger than 64 KiB"},
        {"a byte too large", 200, tooLarge, "larger than 64 KiB"},
        {"redirect", 302, {}, "redirect (HTTP 302)"},
        {"not found", 404, good, "HTTP status 404"},
        {"not JSON", 200, "<html>", "not a JSON object"},
        {"an array", 200, "[]", "not a JSON object"},
        {"no version", 200, R"({"page": "https://pellans.example/d"})", "names no version"},
        {"a number", 200, R"({"version": 1.2, "page": "https://pellans.example/d"})",
         "names no version"},
        {"two parts", 200, R"({"version": "1.2", "page": "https://pellans.example/d"})",
         "version \u201C1.2\u201D is not of the form"},
        {"http page", 200, R"({"version": "1.2.0", "page": "http://pellans.example/d"})",
         "not an https address"},
        {"no page", 200, R"({"version": "1.2.0"})", "not an https address"},
        {"relative page", 200, R"({"version": "1.2.0", "page": "/download"})",
         "not an https address"},
        {"script page", 200, R"json({"version": "1.2.0", "page": "javascript:alert(1)"})json",
         "not an https address"},
    };
    for (const Case& test : cases) {
        HTTPResponse response;
        response.statusCode = test.status;
        response.body = test.body;
        try {
            const UpdateFeed feed = readUpdateFeed(response);
            // A successful read fails the case if an error was expected. Any feed that is read
            // must have an https page.
            EXPECT_EQ(test.failure, nullptr) << test.name;
            EXPECT_EQ(feed.page.toQUrl().scheme(), u"https"_s);
        } catch (const UpdateError& error) {
            // ASSERT here stops the whole test at the first unexpected rejection.
            ASSERT_NE(test.failure, nullptr) << test.name << ": " << error.what();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(test.failure)))
                << test.name << ": " << error.what();
        }
    }
}

TEST(UpdateFeedTest, TellsWhatACheckFound) {
    const AppVersion current = *AppVersion::parse(u"0.1.0"_s);
    // A failure's own text is appended after a fixed lead-in sentence.
    EXPECT_EQ(updateCheckText(UpdateAvailable{*AppVersion::parse(u"1.2.0"_s), current,
                                              Url(u"https://pellans.example/d"_s)}),
              u"Pellans 1.2.0 is available. You have 0.1.0."_s);
    EXPECT_EQ(updateCheckText(UpToDate{current}), u"Pellans 0.1.0 is up to date."_s);
    EXPECT_EQ(updateCheckText(UpdateCheckFailed{u"The update feed is not a JSON object."_s}),
              u"Pellans could not check for updates. The update feed is not a JSON object."_s);
}

// An updater whose start and flags the test controls.
class FakeChecker : public UpdateChecker {
public:
    // When set, start() throws it as UpdateError.
    std::optional<QString> refusal;
    bool canCheck = true;
    bool automatic = false;
    // Counts checkForUpdates calls that reach the checker.
    int checks = 0;

    void start() override {
        if (refusal)
            throw UpdateError(*refusal);
    }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    // Emits on every call, even when the value is unchanged. Updates is therefore expected to drop
    // repeats.
    void setAutomaticallyChecksForUpdates(bool on) override {
        automatic = on;
        Q_EMIT automaticallyChecksForUpdatesChanged(on);
    }
    void checkForUpdates() override { ++checks; }
    QString feedDomain() const override { return u"pellans.example"_s; }

    void setCanCheck(bool value) {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged(value);
    }
};

// Before start(), everything reports off and there is no controller. checkForUpdates does not
// build a checker either, since the factory is never called.
TEST(UpdatesTest, NeverStartedIsAllOff) {
    int made = 0;
    Updates updates([&] {
        ++made;
        return std::make_unique<FakeChecker>();
    });
    EXPECT_FALSE(updates.isAvailable());
    EXPECT_FALSE(updates.canCheck());
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_EQ(updates.failure(), std::nullopt);
    EXPECT_EQ(updates.controller(), nullptr);
    updates.checkForUpdates();
    EXPECT_EQ(made, 0);
}

// The factory runs on each start until one succeeds. The first refusal becomes the failure with a
// fixed prefix; the second start succeeds; a third start builds nothing, so made stays 2.
TEST(UpdatesTest, AFailedStartKeepsTheReasonAndMayBeTriedAgain) {
    int made = 0;
    Updates updates([&] {
        auto checker = std::make_unique<FakeChecker>();
        if (++made == 1)
            checker->refusal = u"No update feed is set in this build."_s;
        return checker;
    });
    QSignalSpy failure(&updates, &Updates::failureChanged);
    updates.start();
    EXPECT_EQ(updates.failure(),
              u"Update checks could not start. No update feed is set in this build."_s);
    EXPECT_FALSE(updates.isAvailable());
    EXPECT_EQ(updates.controller(), nullptr);
    EXPECT_EQ(failure.count(), 1);

    updates.start();
    EXPECT_TRUE(updates.isAvailable());
    // A later success leaves the reason in place.
    EXPECT_TRUE(updates.failure().has_value());
    updates.start();
    EXPECT_EQ(made, 2);
}

TEST(UpdatesTest, MirrorsTheUpdatersFlagsAndChecksOnlyWhenItCan) {
    Updates updates([] {
        auto checker = std::make_unique<FakeChecker>();
        checker->automatic = true;
        return checker;
    });
    QSignalSpy available(&updates, &Updates::isAvailableChanged);
    QSignalSpy canCheck(&updates, &Updates::canCheckChanged);
    QSignalSpy automatic(&updates, &Updates::automaticallyChecksChanged);
    updates.start();
    // The factory only makes FakeChecker, so the controller is that object.
    auto* checker = static_cast<FakeChecker*>(updates.controller());
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(updates.isAvailable());
    EXPECT_TRUE(updates.canCheck());
    EXPECT_TRUE(updates.automaticallyChecks());
    // Each mirrored flag signals once when the started checker's values are first copied.
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(canCheck.count(), 1);
    EXPECT_EQ(automatic.count(), 1);

    // The Settings switch writes to the updater; the mirror follows, once per change.
    checker->setAutomaticallyChecksForUpdates(false);
    // The repeated false emission from the checker is not counted again.
    checker->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updates.automaticallyChecks());
    EXPECT_EQ(automatic.count(), 2);

    updates.checkForUpdates();
    EXPECT_EQ(checker->checks, 1);
    checker->setCanCheck(false);
    // checkForUpdates is forwarded only while the checker can check.
    updates.checkForUpdates();
    EXPECT_EQ(checker->checks, 1);
    EXPECT_EQ(canCheck.count(), 2);
}

// A FeedUpdateChecker over canned answers, with the dialog and the browser recorded.
struct Feed {
    test::TempSettings settings;
    FakeTransport transport;
    test::FakeClock clock;
    // In manual mode waits end only through advance, which also moves clock; waits beginning at
    // the current instant are released by advance(Duration::zero()).
    test::FakeSleeper sleeper{test::FakeSleeper::Mode::manual, &clock};
    QList<UpdateCheckResult> shown;
    // The done callback from the latest presentation. Calling it stands for the user's choice in
    // the dialog.
    std::function<void(bool)> answer; // the open dialog's answer
    QList<QUrl> opened;

    // A checker destroyed before the fixture ends its waits on a later turn.
    ~Feed() { test::settle(); }

    // The lambdas capture this, so each checker must be destroyed before the fixture. Tests
    // declare it after feed for that reason.
    std::unique_ptr<FeedUpdateChecker>
    make(QString feedURL = u"https://pellans.example/feed.json"_s, QString version = u"0.1.0"_s) {
        return std::make_unique<FeedUpdateChecker>(FeedUpdateChecker::Setup{
            .feedURL = std::move(feedURL),
            .currentVersion = std::move(version),
            .transport = &transport,
            .defaults = settings.get(),
            .now = clock.function(),
            .sleep = sleeper.returning(),
            .present =
                [this](const UpdateCheckResult& result, std::function<void(bool)> done) {
                    shown.append(result);
                    answer = std::move(done);
                },
            .openUrl =
                [this](const QUrl& url) {
                    opened.append(url);
                    return true;
                },
        });
    }

    // The version and page are spliced into the JSON unescaped, so they must need no escaping.
    void answerFeed(const char* version, const char* page = "https://pellans.example/get") {
        transport.answer(200, QByteArray(R"({"version": ")") + version + R"(", "page": ")" + page +
                                  R"("})");
    }
};

// start() accepts an https feed URL with a host, and the scheme may be upper case. An empty URL
// has its own message. canCheckForUpdates is false before start() and stays false after a failed
// start.
TEST(FeedUpdateCheckerTest, StartsOnlyWithAnHttpsFeed) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://pellans.example/feed.json", nullptr},
        {"HTTPS://pellans.example/feed.json", nullptr},
        {"", "No update feed is set in this build."},
        {"http://pellans.example/feed.json", "not an https address"},
        {"https:///feed.json", "not an https address"},
        {"pellans.example/feed.json", "not an https address"},
        {"file:///etc/passwd", "not an https address"},
    };
    for (const auto& [url, failure] : cases) {
        Feed feed;
        auto checker = feed.make(QString::fromUtf8(url));
        EXPECT_FALSE(checker->canCheckForUpdates());
        try {
            checker->start();
            EXPECT_EQ(failure, nullptr) << url;
            EXPECT_TRUE(checker->canCheckForUpdates());
            EXPECT_EQ(checker->feedDomain(), u"pellans.example"_s);
        } catch (const UpdateError& error) {
            ASSERT_NE(failure, nullptr) << url;
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(failure))) << error.what();
            EXPECT_FALSE(checker->canCheckForUpdates());
        }
    }

    // Through Updates, the whole text.
    Feed feed;
    // Through Updates, the empty-URL reason gets the "could not start" prefix.
    Updates updates([&] { return feed.make(QString()); });
    updates.start();
    EXPECT_EQ(updates.failure(),
              u"Update checks could not start. No update feed is set in this build."_s);
}

// One check sends a GET with no body to the feed URL. Checking stays disabled from the call until
// the dialog is answered, which gives exactly two canCheck changes.
TEST(FeedUpdateCheckerTest, ACheckReadsTheFeedAndOffersTheNewerVersion) {
    Feed feed;
    auto checker = feed.make();
    checker->start();
    feed.answerFeed("1.2.0");
    QSignalSpy canCheck(checker.get(), &UpdateChecker::canCheckForUpdatesChanged);
    checker->checkForUpdates();
    EXPECT_FALSE(checker->canCheckForUpdates());
    test::settle();

    ASSERT_EQ(feed.transport.requestCount(), 1);
    const HTTPRequest& request = feed.transport.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url.text(), u"https://pellans.example/feed.json"_s);
    EXPECT_TRUE(request.body.isEmpty());
    ASSERT_EQ(feed.shown.size(), 1);
    EXPECT_EQ(updateCheckText(feed.shown.first()),
              u"Pellans 1.2.0 is available. You have 0.1.0."_s);
    // Still checking while the dialog is open.
    EXPECT_FALSE(checker->canCheckForUpdates());

    // Choosing to open sends the feed's page, not the feed URL, to the opener.
    feed.answer(true);
    EXPECT_EQ(feed.opened, QList<QUrl>{QUrl(u"https://pellans.example/get"_s)});
    EXPECT_TRUE(checker->canCheckForUpdates());
    EXPECT_EQ(canCheck.count(), 2);
}

TEST(FeedUpdateCheckerTest, LaterOpensNothing) {
    Feed feed;
    auto checker = feed.make();
    checker->start();
    // 0.1.1 is newer than 0.1.0, so the dialog is shown; answering false opens nothing and enables
    // checks again.
    feed.answerFeed("0.1.1");
    checker->checkForUpdates();
    test::settle();
    ASSERT_EQ(feed.shown.size(), 1);
    feed.answer(false);
    EXPECT_TRUE(feed.opened.isEmpty());
    EXPECT_TRUE(checker->canCheckForUpdates());
}

// Each of these shows a result text and offers no page. Answering true therefore opens nothing,
// and checks become possible again.
TEST(FeedUpdateCheckerTest, TellsWhenUpToDateOrWhenTheCheckFailed) {
    struct Case {
        const char* name;
        std::function<void(FakeTransport&)> answer;
        QString text;
    };
    const Case cases[] = {
        {"same version",
         [](FakeTransport& t) {
             t.answer(200, R"({"version": "0.1.0", "page": "https://pellans.example/get"})");
         },
         u"Pellans 0.1.0 is up to date."_s},
        {"older version",
         [](FakeTransport& t) {
             t.answer(200, R"({"version": "0.0.9", "page": "https://pellans.example/get"})");
         },
         u"Pellans 0.1.0 is up to date."_s},
        {"offline",
         [](FakeTransport& t) {
             t.fail(TransportError(TransportError::Kind::notConnected, u"Host not found"_s));
         },
         u"Pellans could not check for updates. Host not found"_s},
        {"redirect",
         [](FakeTransport& t) {
             // A redirect is reported rather than followed, even when it has a Location header.
             t.answer(301, {}, {{"Location", "https://elsewhere.example/feed.json"}});
         },
         u"Pellans could not check for updates. The update feed answered with a redirect "
         u"(HTTP 301), which is not followed."_s},
        {"http page",
         [](FakeTransport& t) {
             t.answer(200, R"({"version": "9.0.0", "page": "http://pellans.example/get"})");
         },
         u"Pellans could not check for updates. The update feed's download page is not an "
         u"https address."_s},
        {"65 KiB", [](FakeTransport& t) { t.answer(200, QByteArray(65 * 1024, ' ')); },
         u"Pellans could not check for updates. The update feed is larger than 64 KiB."_s},
    };
    for (const Case& test : cases) {
        Feed feed;
        auto checker = feed.make();
        checker->start();
        test.answer(feed.transport);
        checker->checkForUpdates();
        test::settle();
        ASSERT_EQ(feed.shown.size(), 1) << test.name;
        EXPECT_EQ(updateCheckText(feed.shown.first()), test.text) << test.name;
        feed.answer(true);
        EXPECT_TRUE(feed.opened.isEmpty()) << test.name;
        EXPECT_TRUE(checker->canCheckForUpdates()) << test.name;
    }
}

TEST(FeedUpdateCheckerTest, ACheckWhileOneRunsDoesNothing) {
    Feed feed;
    test::Gate gate;
    // The transport keeps its answers until the gate opens, so the first check is still in flight
    // when the second one is made.
    feed.transport.holdAnswersAt(&gate);
    auto checker = feed.make();
    checker->start();
    feed.answerFeed("1.2.0");
    checker->checkForUpdates();
    checker->checkForUpdates();
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 1);
    gate.open();
    test::settle();
    ASSERT_EQ(feed.shown.size(), 1);
    // Nor while the dialog is open.
    checker->checkForUpdates();
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 1);
}

// Before start(), neither a manual check nor switching automatic checks on sends a request or asks
// for a wait.
TEST(FeedUpdateCheckerTest, NotStartedItNeverChecks) {
    Feed feed;
    auto checker = feed.make();
    checker->setAutomaticallyChecksForUpdates(true);
    checker->checkForUpdates();
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 0);
    EXPECT_TRUE(feed.sleeper.requested().empty());
}

TEST(FeedUpdateCheckerTest, AutomaticChecksAreOffUntilSwitchedOnThenRunDaily) {
    Feed feed;
    auto checker = feed.make();
    EXPECT_FALSE(checker->automaticallyChecksForUpdates());
    checker->start();
    test::settle();
    EXPECT_TRUE(feed.sleeper.requested().empty());

    QSignalSpy automatic(checker.get(), &UpdateChecker::automaticallyChecksForUpdatesChanged);
    feed.answerFeed("0.1.0");
    // Switching on twice signals once and stores the choice in the settings.
    checker->setAutomaticallyChecksForUpdates(true);
    checker->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(automatic.count(), 1);
    EXPECT_TRUE(feed.settings->value(u"automaticallyChecksForUpdates"_s).toBool());

    // Never checked: at once. Up to date: nothing is shown.
    test::settle();
    feed.sleeper.advance(Duration::zero());
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 1);
    EXPECT_TRUE(feed.shown.isEmpty());
    EXPECT_TRUE(checker->canCheckForUpdates());

    // A day later, a newer version is shown.
    feed.answerFeed("0.2.0");
    // After a check the next wait is 24 hours: 23 hours sends nothing, and one more hour sends the
    // second request.
    feed.sleeper.advance(std::chrono::hours(23));
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 1);
    feed.sleeper.advance(std::chrono::hours(1));
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 2);
    ASSERT_EQ(feed.shown.size(), 1);
    EXPECT_EQ(updateCheckText(feed.shown.first()),
              u"Pellans 0.2.0 is available. You have 0.1.0."_s);
    feed.answer(false);

    // Switched off: the waiting check never comes.
    checker->setAutomaticallyChecksForUpdates(false);
    // Switching off cancels the pending wait, so 48 hours later nothing has been sent and no wait
    // remains.
    feed.sleeper.advance(std::chrono::hours(48));
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 2);
    EXPECT_EQ(feed.sleeper.waitingCount(), 0);
}

TEST(FeedUpdateCheckerTest, AutomaticChecksCountFromTheLastCheckAcrossLaunches) {
    Feed feed;
    feed.settings->setValue(u"automaticallyChecksForUpdates"_s, true);
    // The last check stored 10 hours before now gives a first wait of 24 minus 10, that is 14
    // hours.
    feed.settings->setValue(u"lastUpdateCheck"_s, feed.clock.now().addSecs(-10 * 3600));
    feed.settings.reopen();
    auto checker = feed.make();
    EXPECT_TRUE(checker->automaticallyChecksForUpdates());
    checker->start();
    test::settle();
    ASSERT_EQ(feed.sleeper.requested().size(), 1u);
    EXPECT_EQ(feed.sleeper.requested().back(), Duration(std::chrono::hours(14)));

    // A check the user runs meanwhile moves the next one a day on.
    feed.answerFeed("0.1.0");
    // The manual check at this moment becomes the new last check. When the 14-hour wait ends, no
    // request is sent and a new wait of 24 minus 14, that is 10 hours, is requested.
    checker->checkForUpdates();
    test::settle();
    feed.answer(false);
    feed.sleeper.advance(std::chrono::hours(14));
    test::settle();
    EXPECT_EQ(feed.transport.requestCount(), 1);
    EXPECT_EQ(feed.sleeper.requested().back(), Duration(std::chrono::hours(10)));
}

// The checker is destroyed with a held request and an automatic wait pending. Releasing both
// afterwards must show nothing.
TEST(FeedUpdateCheckerTest, DestroyedWhileCheckingEndsQuietly) {
    Feed feed;
    test::Gate gate;
    feed.transport.holdAnswersAt(&gate);
    auto checker = feed.make();
    checker->start();
    feed.answerFeed("1.2.0");
    checker->setAutomaticallyChecksForUpdates(true);
    test::settle();
    checker->checkForUpdates();
    test::settle();
    checker.reset();
    gate.open();
    feed.sleeper.advance(std::chrono::hours(48));
    test::settle();
    EXPECT_TRUE(feed.shown.isEmpty());
}

// Plain text format keeps markup in a failure message literal. Button texts are compared after
// removing mnemonic ampersands and sorting. Each dialog is also grabbed as a PNG under a snapshots
// folder beside the test binary.
TEST(UpdateDialogTest, ShowsPlainTextAndTheChoices) {
    const QString snapshots = QCoreApplication::applicationDirPath() + u"/snapshots"_s;
    QDir().mkpath(snapshots);
    const AppVersion current = *AppVersion::parse(u"0.1.0"_s);
    struct Case {
        const char* name;
        UpdateCheckResult result;
        QStringList buttons;
    };
    const Case cases[] = {
        {"available",
         UpdateAvailable{*AppVersion::parse(u"1.2.0"_s), current,
                         Url(u"https://pellans.example/get"_s)},
         {u"Open Download Page"_s, u"Later"_s}},
        {"up-to-date", UpToDate{current}, {u"OK"_s}},
        {"failed", UpdateCheckFailed{u"<b>Host</b> not found"_s}, {u"OK"_s}},
    };
    for (const Case& test : cases) {
        const auto dialog = makeUpdateDialog(test.result);
        EXPECT_EQ(dialog->textFormat(), Qt::PlainText) << test.name;
        EXPECT_EQ(dialog->text(), updateCheckText(test.result)) << test.name;
        QStringList buttons;
        for (const QAbstractButton* button : dialog->buttons())
            buttons.append(button->text().remove(u'&'));
        buttons.sort();
        QStringList expected = test.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected) << test.name;
        dialog->adjustSize();
        dialog->grab().save(snapshots + u"/update-dialog-"_s + QString::fromUtf8(test.name) +
                            u".png"_s);
    }
}

// presentInDialog returns without waiting, so the test finds the visible QMessageBox among the
// top-level widgets and clicks the button with the chosen text. The callback must receive true
// only for Open Download Page.
TEST(UpdateDialogTest, OpenDownloadPageAnswersTrue) {
    const UpdateCheckResult available =
        UpdateAvailable{*AppVersion::parse(u"1.2.0"_s), *AppVersion::parse(u"0.1.0"_s),
                        Url(u"https://pellans.example/get"_s)};
    for (const QString& choice : {u"Open Download Page"_s, u"Later"_s}) {
        std::optional<bool> answer;
        presentInDialog(available, [&](bool open) { answer = open; });
        QMessageBox* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                dialog = box;
        }
        ASSERT_NE(dialog, nullptr);
        for (QAbstractButton* button : dialog->buttons()) {
            if (button->text() == choice)
                button->click();
        }
        EXPECT_EQ(answer, choice == u"Open Download Page"_s) << choice.toStdString();
        // Runs pending events before the next choice is tried.
        test::settle();
    }
}

} // namespace updatestest
