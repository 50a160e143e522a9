#include "app/platform/DesktopAccessibility.h"
#include "app/platform/AccessibilityOptions.h"

#include "tests/platform/FakePortal.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"
#include "tests/testsupport/Printers.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace desktopaccessibilitytest {

using namespace pellans;
using pellans::test::FakePortal;
using pellans::test::FakeSleeper;
using pellans::test::PrivateSessionBus;

using pellans::test::PrintTo;
using pellans::test::processUntil;

const QString appearance = u"org.freedesktop.appearance"_s;
const QString gnomeInterface = u"org.gnome.desktop.interface"_s;
const QString gnomeA11y = u"org.gnome.desktop.a11y.interface"_s;
const QString kdeGlobals = u"org.kde.kdeglobals.KDE"_s;

constexpr std::optional<bool> none = std::nullopt;

// The lines above debug logged in the reader's category while it lives, each prefixed with its
// level ("info: …").
class AccessibilityLog {
public:
    AccessibilityLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtDebugMsg ||
                    QByteArray(context.category) != "org.pellans.Pellans.accessibility")
                    return;
                const char* level = type == QtInfoMsg      ? "info: "
                                    : type == QtWarningMsg ? "warning: "
                                                           : "error: ";
                lines().append(QLatin1StringView(level) + text);
            });
    }
    ~AccessibilityLog() { qInstallMessageHandler(previous_); }

    static QStringList& lines() {
        static QStringList logged;
        return logged;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// ---- The decision, key by key ----

struct DecisionRow {
    const char* name;
    DesktopAccessibilityKeys keys;
    DesktopPreferences expected;
};

DesktopAccessibilityKeys standardKeys(QVariant reducedMotion, QVariant contrast) {
    DesktopAccessibilityKeys keys;
    keys.reducedMotion = std::move(reducedMotion);
    keys.contrast = std::move(contrast);
    return keys;
}

DesktopAccessibilityKeys withGnome(DesktopAccessibilityKeys keys, QVariant enableAnimations,
                                   QVariant highContrast) {
    keys.enableAnimations = std::move(enableAnimations);
    keys.highContrast = std::move(highContrast);
    return keys;
}

DesktopAccessibilityKeys withKde(DesktopAccessibilityKeys keys, QVariant factor) {
    keys.animationDurationFactor = std::move(factor);
    return keys;
}

class DesktopDecision : public ::testing::TestWithParam<DecisionRow> {};

TEST_P(DesktopDecision, FollowsTheTableOfKeys) {
    const DecisionRow& row = GetParam();
    const DesktopPreferences preferences = desktopPreferences(row.keys);
    EXPECT_EQ(preferences.reduceMotion, row.expected.reduceMotion);
    EXPECT_EQ(preferences.increasedContrast, row.expected.increasedContrast);
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopDecision,
    ::testing::Values(
        DecisionRow{"nothingAnswered", {}, {none, none}},
        DecisionRow{"standardAsks", standardKeys(1u, 1u), {true, true}},
        DecisionRow{"standardAsksNothing", standardKeys(0u, 0u), {false, false}},
        // The standard key's "no preference" is an answer: the desktop's own keys are not
        // asked.
        DecisionRow{
            "standardWinsOverGnome", withGnome(standardKeys(0u, 0u), false, true), {false, false}},
        DecisionRow{"standardWinsOverKde", withKde(standardKeys(0u, {}), 0.0), {false, none}},
        DecisionRow{"unknownStandardValuesAreNoPreference", standardKeys(2u, 7u), {none, none}},
        DecisionRow{"unknownStandardValuesFallBackToGnome",
                    withGnome(standardKeys(2u, 7u), false, true),
                    {true, true}},
        DecisionRow{"standardOfWrongTypesIsNoPreference", standardKeys(1, u"1"_s), {none, none}},
        DecisionRow{"standardOfWrongTypesFallsBackToGnome",
                    withGnome(standardKeys(true, 1.0), true, false),
                    {false, false}},
        DecisionRow{"gnomeAnimationsOffAndHighContrast", withGnome({}, false, true), {true, true}},
        DecisionRow{
            "gnomeAnimationsOnAndNormalContrast", withGnome({}, true, false), {false, false}},
        DecisionRow{"gnomeOfWrongTypes", withGnome({}, u"false"_s, 1u), {none, none}},
        DecisionRow{"gnomeWinsOverKde", withKde(withGnome({}, true, {}), 0.0), {false, none}},
        DecisionRow{"kdeWithoutAnimations", withKde({}, 0.0), {true, none}},
        DecisionRow{"kdeWithSlowerAnimations", withKde({}, 2.5), {false, none}},
        // KDE's portal passes kdeglobals entries as the text they are stored as.
        DecisionRow{"kdeTextWithoutAnimations", withKde({}, u"0"_s), {true, none}},
        DecisionRow{"kdeTextWithFasterAnimations", withKde({}, u" 0.5 "_s), {false, none}},
        DecisionRow{"kdeTextThatIsNoNumber", withKde({}, u"fast"_s), {none, none}},
        DecisionRow{"kdeNegativeFactor", withKde({}, -1.0), {none, none}},
        DecisionRow{"kdeFactorNotANumber", withKde({}, notANumber), {none, none}},
        DecisionRow{"kdeFactorOfWrongType", withKde({}, 0u), {none, none}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The reader on a private bus ----

struct PortalValue {
    QString group;
    QString key;
    QVariant value;
};

struct PortalRow {
    const char* name;
    FakePortal::Methods methods;
    QList<PortalValue> values;
    bool reduceMotion;
    bool increasedContrast;
};

// The reader over a portal of the test's own, on a bus of its own.
struct PortalRig {
    PrivateSessionBus bus;
    AccessibilityOptions options;

    // Reads until the first read has finished.
    std::unique_ptr<DesktopAccessibility> read(QDBusConnection connection) {
        auto reader = std::make_unique<DesktopAccessibility>(options, std::move(connection));
        QSignalSpy finished(reader.get(), &DesktopAccessibility::readFinished);
        EXPECT_TRUE(reader->isReading());
        EXPECT_TRUE(finished.wait(10000)) << "the first read never finished";
        EXPECT_FALSE(reader->isReading());
        return reader;
    }
};

class DesktopPortal : public ::testing::TestWithParam<PortalRow> {};

TEST_P(DesktopPortal, TheFirstReadSetsTheOptionsAsTheKeysSay) {
    const PortalRow& row = GetParam();
    const AccessibilityLog log;
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal portal(rig.bus.connect(u"portal"_s), row.methods);
    for (const PortalValue& value : row.values)
        portal.set(value.group, value.key, value.value);
    // Set before, the two options the desktop does not report stay as they are.
    rig.options.setBoldText(true);
    QSignalSpy changed(&rig.options, &AccessibilityOptions::changed);

    const auto reader = rig.read(rig.bus.connect(u"reader"_s));

    EXPECT_EQ(rig.options.settings(),
              (AccessibilitySettings{row.reduceMotion, false, row.increasedContrast, true}));
    // All answers together, in one change at most.
    EXPECT_EQ(changed.size(), row.reduceMotion || row.increasedContrast ? 1 : 0);
    // What the desktop asks for, in one line; keys the portal does not know are an ordinary
    // answer, not worth one.
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(
        log.lines().constFirst().startsWith(u"info: The desktop asks for reduce motion: "_s))
        << log.lines().constFirst().toStdString();
    if (row.methods == FakePortal::Methods::readOnly) {
        // Each key was asked with Read once ReadOne proved unknown to this portal.
        EXPECT_EQ(portal.calls().filter(u"Read "_s).size(), 5)
            << portal.calls().join(u", "_s).toStdString();
    } else {
        EXPECT_EQ(portal.calls().filter(u"ReadOne "_s).size(), 5);
        EXPECT_EQ(portal.calls().filter(u"Read "_s).size(), 0);
    }
}

using Methods = FakePortal::Methods;

INSTANTIATE_TEST_SUITE_P(
    Portals, DesktopPortal,
    ::testing::Values(
        PortalRow{"readOneStandardKeys",
                  Methods::readOneAndRead,
                  {{appearance, u"reduced-motion"_s, 1u}, {appearance, u"contrast"_s, 1u}},
                  true,
                  true},
        PortalRow{"readOneStandardWinsOverGnome",
                  Methods::readOneAndRead,
                  {{appearance, u"reduced-motion"_s, 0u},
                   {appearance, u"contrast"_s, 0u},
                   {gnomeInterface, u"enable-animations"_s, false},
                   {gnomeA11y, u"high-contrast"_s, true}},
                  false,
                  false},
        PortalRow{"readOneUnknownValuesFallBackToGnome",
                  Methods::readOneAndRead,
                  {{appearance, u"reduced-motion"_s, 9u},
                   {appearance, u"contrast"_s, 2u},
                   {gnomeInterface, u"enable-animations"_s, false},
                   {gnomeA11y, u"high-contrast"_s, true}},
                  true,
                  true},
        PortalRow{"readOneWrongTypes",
                  Methods::readOneAndRead,
                  {{appearance, u"reduced-motion"_s, u"1"_s},
                   {appearance, u"contrast"_s, QStringList{u"1"_s}},
                   {gnomeInterface, u"enable-animations"_s, 0},
                   {gnomeA11y, u"high-contrast"_s, 1.0}},
                  false,
                  false},
        PortalRow{"readOnlyStandardKeys",
                  Methods::readOnly,
                  {{appearance, u"reduced-motion"_s, 1u}, {appearance, u"contrast"_s, 1u}},
                  true,
                  true},
        PortalRow{"readOnlyGnomeKeys",
                  Methods::readOnly,
                  {{gnomeInterface, u"enable-animations"_s, false},
                   {gnomeA11y, u"high-contrast"_s, true}},
                  true,
                  true},
        PortalRow{"readOnlyGnomeKeysAskingNothing",
                  Methods::readOnly,
                  {{gnomeInterface, u"enable-animations"_s, true},
                   {gnomeA11y, u"high-contrast"_s, false}},
                  false,
                  false},
        PortalRow{"readOnlyGnomeWrongTypes",
                  Methods::readOnly,
                  {{gnomeInterface, u"enable-animations"_s, 0u},
                   {gnomeA11y, u"high-contrast"_s, u"true"_s}},
                  false,
                  false},
        PortalRow{"readOnlyKdeWithoutAnimations",
                  Methods::readOnly,
                  {{kdeGlobals, u"AnimationDurationFactor"_s, u"0"_s}},
                  true,
                  false},
        PortalRow{"readOneKdeWithoutAnimations",
                  Methods::readOneAndRead,
                  {{kdeGlobals, u"AnimationDurationFactor"_s, 0.0}},
                  true,
                  false},
        PortalRow{"noKeyKnown", Methods::readOneAndRead, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopPortalReader, FollowsSettingChangedFromThePortalOnly) {
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal portal(rig.bus.connect(u"portal"_s), Methods::readOnly);
    portal.set(gnomeA11y, u"high-contrast"_s, true);
    const auto reader = rig.read(rig.bus.connect(u"reader"_s));
    ASSERT_TRUE(rig.options.increasedContrast());
    QSignalSpy heard(reader.get(), &DesktopAccessibility::changeHeard);

    // Sends one change and waits until the reader has heard it.
    const auto change = [&](const QString& group, const QString& key, const QVariant& value) {
        const qsizetype before = heard.size();
        portal.change(group, key, value);
        while (heard.size() == before)
            ASSERT_TRUE(heard.wait(10000)) << "no change heard";
    };

    change(appearance, u"reduced-motion"_s, 1u);
    EXPECT_TRUE(rig.options.reduceMotion());
    // The standard key answers now, and wins.
    change(appearance, u"contrast"_s, 0u);
    EXPECT_FALSE(rig.options.increasedContrast());
    // A value it does not know, or of the wrong type, is no preference: the GNOME key read
    // at the start decides again.
    change(appearance, u"contrast"_s, 3u);
    EXPECT_TRUE(rig.options.increasedContrast());
    change(appearance, u"reduced-motion"_s, u"reduce"_s);
    EXPECT_FALSE(rig.options.reduceMotion());
    change(gnomeInterface, u"enable-animations"_s, false);
    EXPECT_TRUE(rig.options.reduceMotion());

    // The same signal from anyone but the portal, and the portal's other keys, change
    // nothing; a last change of the portal's own marks that all of them have arrived.
    QDBusConnection stranger = rig.bus.connect(u"stranger"_s);
    QDBusMessage forged = QDBusMessage::createSignal(
        QLatin1StringView(FakePortal::objectPath), QLatin1StringView(FakePortal::settingsInterface),
        u"SettingChanged"_s);
    forged << appearance << u"reduced-motion"_s << QVariant::fromValue(QDBusVariant(0u));
    ASSERT_TRUE(stranger.send(forged));
    PrivateSessionBus::roundTrip(stranger);
    portal.change(appearance, u"color-scheme"_s, 1u);
    change(gnomeA11y, u"high-contrast"_s, true);
    EXPECT_TRUE(rig.options.reduceMotion());
    EXPECT_EQ(heard.size(), 6) << "the portal's other key is not followed";
}

TEST(DesktopPortalReader, WithoutAPortalStartsAtOnceWithEveryOptionOffAndSaysSoOnce) {
    const AccessibilityLog log;
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    AccessibilityOptions options;
    QSignalSpy changed(&options, &AccessibilityOptions::changed);

    QElapsedTimer clock;
    clock.start();
    DesktopAccessibility reader(options, bus.connect(u"reader"_s));
    QSignalSpy finished(&reader, &DesktopAccessibility::readFinished);
    ASSERT_TRUE(finished.wait(10000));
    // The bus answers that no one has the name; nothing waits for the read's time-out.
    EXPECT_LT(clock.elapsed(), DesktopAccessibility::defaultTimeoutMilliseconds / 2);

    EXPECT_EQ(options.settings(), AccessibilitySettings{});
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().constFirst().contains(u"ServiceUnknown"_s))
        << log.lines().constFirst().toStdString();
}

TEST(DesktopPortalReader, WithoutABusReadsNothingAndSaysSoOnce) {
    const AccessibilityLog log;
    AccessibilityOptions options;
    const DesktopAccessibility reader(options, QDBusConnection(u"pellans-no-session-bus"_s));
    EXPECT_FALSE(reader.isReading());
    EXPECT_EQ(options.settings(), AccessibilitySettings{});
    EXPECT_EQ(log.lines().size(), 1);
}

// The settings with reduce motion and increased contrast as given, the other two off.
AccessibilitySettings desktopAsks(bool reduceMotion, bool increasedContrast) {
    return {reduceMotion, false, increasedContrast, false};
}

TEST(DesktopPortalReader, FollowsAPortalThatAppearsLateLeavesAndComesBackWithOtherValues) {
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    const QDBusConnection readerBus = rig.bus.connect(u"reader"_s);
    DesktopAccessibility reader(rig.options, readerBus);
    QSignalSpy finished(&reader, &DesktopAccessibility::readFinished);
    // No portal yet: the first read fails at once, with no preference.
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(rig.options.settings(), AccessibilitySettings{});
    const auto follows = [&](const AccessibilitySettings& expected, QDeadlineTimer deadline) {
        return processUntil([&] { return rig.options.settings() == expected; },
                            std::chrono::milliseconds(deadline.remainingTime()));
    };

    // The desktop starts its portal late (Debian 12's: Read only, GNOME's keys).
    QDeadlineTimer deadline(1000);
    auto first =
        std::make_unique<FakePortal>(rig.bus.connect(u"first-portal"_s), Methods::readOnly);
    first->set(gnomeInterface, u"enable-animations"_s, false);
    first->set(gnomeA11y, u"high-contrast"_s, true);
    EXPECT_TRUE(follows(desktopAsks(true, true), deadline))
        << "not within a second of the portal's appearance";
    EXPECT_FALSE(reader.isReading());

    // While the portal is gone the options keep what it said.
    first.reset();
    PrivateSessionBus::roundTrip(readerBus);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.options.settings(), desktopAsks(true, true));

    // Another portal takes the name, with the standard keys only: the GNOME keys it does not
    // have no longer count.
    deadline = QDeadlineTimer(1000);
    FakePortal second(rig.bus.connect(u"second-portal"_s), Methods::readOneAndRead);
    second.set(appearance, u"reduced-motion"_s, 0u);
    EXPECT_TRUE(follows(desktopAsks(false, false), deadline))
        << "not within a second of the new portal's appearance";
    EXPECT_EQ(finished.size(), 3);
}

struct SlowPortalRow {
    const char* name;
    FakePortal::Methods methods;
};

class SlowPortal : public ::testing::TestWithParam<SlowPortalRow> {};

TEST_P(SlowPortal, AChangeHeardBeforeTheAnswerOfAnEarlierReadHolds) {
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal portal(rig.bus.connect(u"portal"_s), GetParam().methods);
    portal.set(appearance, u"reduced-motion"_s, 0u);
    portal.set(appearance, u"contrast"_s, 1u);
    portal.holdAnswers();
    DesktopAccessibility reader(rig.options, rig.bus.connect(u"reader"_s));
    QSignalSpy finished(&reader, &DesktopAccessibility::readFinished);
    QSignalSpy heard(&reader, &DesktopAccessibility::changeHeard);
    ASSERT_TRUE(processUntil([&] { return portal.calls().size() == 5; }, std::chrono::seconds(10)))
        << portal.calls().join(u", "_s).toStdString();

    // The change goes out before the held answers, which still say what was asked.
    portal.change(appearance, u"reduced-motion"_s, 1u);
    portal.releaseAnswers();
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_EQ(heard.size(), 1);
    EXPECT_EQ(rig.options.settings(), desktopAsks(true, true));
    EXPECT_EQ(reader.keys().reducedMotion, QVariant(1u));
}

INSTANTIATE_TEST_SUITE_P(Portals, SlowPortal,
                         ::testing::Values(SlowPortalRow{"readOne", Methods::readOneAndRead},
                                           SlowPortalRow{"readOnly", Methods::readOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopPortalReader, LateAnswersOfAPortalThatLeftGiveWayToTheNewOnes) {
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    const QDBusConnection oldBus = rig.bus.connect(u"old-portal"_s);
    FakePortal old(oldBus, Methods::readOneAndRead);
    old.set(appearance, u"reduced-motion"_s, 0u);
    old.set(appearance, u"contrast"_s, 0u);
    old.holdAnswers();
    DesktopAccessibility reader(rig.options, rig.bus.connect(u"reader"_s));
    QSignalSpy finished(&reader, &DesktopAccessibility::readFinished);
    QSignalSpy heard(&reader, &DesktopAccessibility::changeHeard);
    ASSERT_TRUE(processUntil([&] { return old.calls().size() == 5; }, std::chrono::seconds(10)));

    // The portal quits before answering; the one that follows answers the same keys again.
    old.leave();
    FakePortal current(rig.bus.connect(u"portal"_s), Methods::readOneAndRead);
    current.set(appearance, u"reduced-motion"_s, 1u);
    current.set(appearance, u"contrast"_s, 1u);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.size(), 1) << "one read of every key, taken over by the new portal";
    ASSERT_EQ(rig.options.settings(), desktopAsks(true, true));

    // The old portal's answers arrive after all; a change of the new one's that follows them
    // applies every key again, and the old answers must not be among them.
    old.releaseAnswers();
    PrivateSessionBus::roundTrip(oldBus);
    current.change(gnomeInterface, u"enable-animations"_s, true);
    ASSERT_TRUE(heard.wait(10000));
    EXPECT_EQ(rig.options.settings(), desktopAsks(true, true));
}

TEST(DesktopPortalReader, SaysWhatTheDesktopAsksForOnceForEachChangeItFollows) {
    const AccessibilityLog log;
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal portal(rig.bus.connect(u"portal"_s), Methods::readOneAndRead);
    portal.set(appearance, u"reduced-motion"_s, 1u);
    portal.set(appearance, u"contrast"_s, 0u);
    const auto reader = rig.read(rig.bus.connect(u"reader"_s));
    EXPECT_EQ(
        log.lines(),
        QStringList{u"info: The desktop asks for reduce motion: on, increased contrast: off"_s});
    QSignalSpy heard(reader.get(), &DesktopAccessibility::changeHeard);

    log.lines().clear();
    portal.change(appearance, u"contrast"_s, 1u);
    ASSERT_TRUE(heard.wait(10000));
    EXPECT_EQ(
        log.lines(),
        QStringList{u"info: The desktop asks for reduce motion: on, increased contrast: on"_s});
}

// ---- A portal that stalls, and one that leaves ----

using namespace std::chrono_literals;

// A portal that keeps its name but holds every answer, and a reader whose pauses the test
// ends.
struct StalledPortalRig : PortalRig {
    StalledPortalRig()
        : portal(bus.connect(u"portal"_s), Methods::readOneAndRead) {
        portal.holdAnswers();
    }

    // Starts the reader, whose reads give up after `timeoutMilliseconds`.
    void start(int timeoutMilliseconds) {
        readerBus = bus.connect(u"reader"_s);
        reader = std::make_unique<DesktopAccessibility>(options, readerBus, timeoutMilliseconds,
                                                        pause.returning());
        finished = std::make_unique<QSignalSpy>(reader.get(), &DesktopAccessibility::readFinished);
    }

    FakePortal portal;
    FakeSleeper pause{FakeSleeper::Mode::manual};
    QDBusConnection readerBus{QString()};
    std::unique_ptr<DesktopAccessibility> reader;
    std::unique_ptr<QSignalSpy> finished;
};

// A portal that keeps its name but answers nothing for a while is read again after the first
// pause, and again after a longer one; once it answers again, the next read is followed.
TEST(DesktopPortalReader, AStalledPortalIsReadAgainAndFollowedOnceItAnswers) {
    const AccessibilityLog log;
    StalledPortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal& portal = rig.portal;
    FakeSleeper& pause = rig.pause;
    portal.set(appearance, u"reduced-motion"_s, 1u);
    rig.start(500);
    QSignalSpy& finished = *rig.finished;

    ASSERT_TRUE(finished.wait(10000)) << "the read never gave up";
    EXPECT_EQ(rig.options.settings(), AccessibilitySettings{});
    EXPECT_EQ(pause.requested(), std::vector<Duration>{5s});
    EXPECT_EQ(portal.calls().size(), 5);
    pause.releaseAll();
    ASSERT_TRUE(finished.wait(10000)) << "no second read";
    EXPECT_EQ(portal.calls().size(), 10);
    EXPECT_EQ(pause.requested(), (std::vector<Duration>{5s, 10s}));

    // It answers again, under the same name; what it held is too late to count.
    portal.releaseAnswers();
    pause.releaseAll();
    EXPECT_TRUE(processUntil([&] { return rig.options.settings() == desktopAsks(true, false); }))
        << "not followed after the pause";
    EXPECT_EQ(portal.calls().size(), 15);
    EXPECT_EQ(pause.requested().size(), 2u);
    EXPECT_EQ(pause.waitingCount(), 0);
    // The failure once, however many reads it failed, then what the desktop asks for.
    ASSERT_EQ(log.lines().size(), 2) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.lines()[0].startsWith(
        u"info: Could not read the desktop's accessibility preferences from its portal; what was "
        "not read gives no preference; it is read again after a pause: "
        "org.freedesktop.DBus.Error.NoReply"_s))
        << log.lines()[0].toStdString();
    EXPECT_EQ(log.lines()[1],
              u"info: The desktop asks for reduce motion: on, increased contrast: no preference"_s);
}

// One that never answers costs a few reads an hour: each pause twice the one before, up to
// the longest, and nothing read between them. Its leaving ends the pauses.
TEST(DesktopPortalReader, APortalThatNeverAnswersIsReadLessAndLessOftenUntilItLeaves) {
    const AccessibilityLog log;
    StalledPortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal& portal = rig.portal;
    FakeSleeper& pause = rig.pause;
    rig.start(200);

    const std::vector<Duration> expected{5s, 10s, 20s, 40s, 80s, 160s, 320s, 10min, 10min};
    for (std::size_t round = 1; round <= expected.size(); ++round) {
        ASSERT_TRUE(processUntil([&] { return pause.requested().size() == round; }))
            << "no pause after round " << round;
        EXPECT_EQ(portal.calls().size(), qsizetype(5 * round)) << "round " << round;
        if (round < expected.size())
            pause.releaseAll();
    }
    EXPECT_EQ(pause.requested(), expected);
    EXPECT_EQ(log.lines().filter(u"NoReply"_s).size(), 1);

    portal.leave();
    EXPECT_TRUE(processUntil([&] { return pause.waitingCount() == 0; })) << "still pausing";
    PrivateSessionBus::roundTrip(rig.readerBus);
    QCoreApplication::processEvents();
    EXPECT_EQ(pause.requested().size(), expected.size());
    EXPECT_EQ(portal.calls().size(), qsizetype(5 * expected.size()));
}

// A change heard from a portal that stalled shows it answers again: what it still owes is
// read at once, not after the pause.
TEST(DesktopPortalReader, AChangeFromAStalledPortalReadsWhatItOwesAtOnce) {
    StalledPortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    FakePortal& portal = rig.portal;
    FakeSleeper& pause = rig.pause;
    portal.set(appearance, u"contrast"_s, 1u);
    rig.start(500);
    ASSERT_TRUE(rig.finished->wait(10000));
    ASSERT_EQ(pause.waitingCount(), 1);

    portal.releaseAnswers();
    portal.change(appearance, u"reduced-motion"_s, 1u);
    EXPECT_TRUE(processUntil([&] { return rig.options.settings() == desktopAsks(true, true); }));
    EXPECT_TRUE(processUntil([&] { return pause.waitingCount() == 0; }));
    EXPECT_EQ(pause.requested().size(), 1u);
    // The four keys it owed, once each.
    EXPECT_EQ(portal.calls().size(), 9);
}

// A key that stalls at the start has said nothing to keep, even when another key has: its
// failure says it gives no preference.
TEST(DesktopPortalReader, AKeyThatStallsBeforeItEverAnsweredKeepsNothing) {
    const AccessibilityLog log;
    StalledPortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    rig.start(500);
    // Heard while every read waits: contrast holds what the desktop gave, the others nothing.
    rig.portal.change(appearance, u"contrast"_s, 1u);
    ASSERT_TRUE(rig.finished->wait(10000)) << "the read never gave up";
    EXPECT_EQ(rig.options.settings(), desktopAsks(false, true));
    const QStringList failures = log.lines().filter(u"NoReply"_s);
    ASSERT_EQ(failures.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(failures[0].startsWith(
        u"info: Could not read the desktop's accessibility preferences from its portal; what was "
        "not read gives no preference; it is read again after a pause: "_s))
        << failures[0].toStdString();
}

// What the desktop said is kept when its portal leaves, and when a name comes back without
// the portal's settings; the log says so, and says each new owner's failure again.
TEST(DesktopPortalReader, APortalThatLeavesLeavesWhatTheDesktopSaidLastAndSaysSo) {
    const AccessibilityLog log;
    PortalRig rig;
    ASSERT_TRUE(rig.bus.isRunning());
    auto portal =
        std::make_unique<FakePortal>(rig.bus.connect(u"portal"_s), Methods::readOneAndRead);
    portal->set(appearance, u"reduced-motion"_s, 1u);
    portal->set(appearance, u"contrast"_s, 0u);
    const auto reader = rig.read(rig.bus.connect(u"reader"_s));
    QSignalSpy finished(reader.get(), &DesktopAccessibility::readFinished);
    const QString keeps =
        u"info: The desktop's portal went away; Pellans keeps what the desktop said last: "
        "reduce motion: on, increased contrast: off"_s;

    log.lines().clear();
    portal.reset();
    ASSERT_TRUE(processUntil([&] { return log.lines().size() == 1; }));
    EXPECT_EQ(log.lines(), QStringList{keeps});
    EXPECT_EQ(rig.options.settings(), desktopAsks(true, false));

    for (const QString& name : {u"bare-1"_s, u"bare-2"_s}) {
        SCOPED_TRACE(name.toStdString());
        log.lines().clear();
        QDBusConnection bare = rig.bus.connect(name);
        ASSERT_TRUE(bare.registerService(QLatin1StringView(FakePortal::service)));
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(rig.options.settings(), desktopAsks(true, false));
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines()[0].startsWith(
            u"info: Could not read the desktop's accessibility preferences from its portal; "
            "Pellans keeps what the desktop said last: "_s))
            << log.lines()[0].toStdString();
        ASSERT_TRUE(bare.unregisterService(QLatin1StringView(FakePortal::service)));
        ASSERT_TRUE(processUntil([&] { return log.lines().size() == 2; }));
        EXPECT_EQ(log.lines()[1], keeps);
    }
}

// ---- The options themselves ----

TEST(AccessibilityOptions, StartOffAndSignalOnlyRealChanges) {
    AccessibilityOptions options;
    EXPECT_EQ(options.settings(), AccessibilitySettings{});
    EXPECT_FALSE(options.reduceMotion() || options.reduceTransparency() ||
                 options.increasedContrast() || options.boldText());
    QSignalSpy changed(&options, &AccessibilityOptions::changed);
    options.setReduceMotion(true);
    options.setReduceMotion(true);
    options.setBoldText(true);
    options.setIncreasedContrast(false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(options.reduceMotion());
    EXPECT_TRUE(options.boldText());
    options.setSettings({});
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(options.reduceMotion());
}

} // namespace desktopaccessibilitytest
