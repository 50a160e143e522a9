/*
 * Checks the account header and its avatar view inside an AccountWorld, whose avatar cache
 * downloads over a fake transport. Header tests set a SourceCard and read back the name, status
 * text, status mark, accessible label and the sizes for each text size. Avatar tests follow which
 * face is shown (no-account mark, initials, mark or image) as downloads are queued, answered,
 * failed, held or overtaken. They count transport requests to show that each address is fetched
 * once. The last test checks MinuteTicker's wait to the next minute and its manual mode.
 */
#include "tests/settings/AccountFixtures.h"

#include "app/settings/AccountAvatarView.h"
#include "app/settings/AccountHeader.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace accountheadertest {

using S = SourceCard::State;
using Face = AccountAvatarView::Face;

// A null url means there is no picture to load, so only the initials or the mark can show.
AccountAvatar avatar(std::optional<Url> url, QString initials = u"MO"_s) {
    return AccountAvatar{std::move(url), std::move(initials)};
}

// Samples the drawn pixel at the face's centre, so a test can tell by colour which downloaded
// picture is on screen.
QColor centreOf(AccountAvatarView& view) {
    const QImage image = view.grab().toImage();
    return image.pixelColor(view.faceRect().center().toPoint());
}

// Expected pixel sizes for one text size: the avatar and badge diameters and the header's gap.
struct Sizes {
    TextSize size;
    int avatar;
    int badge;
    int gap;
};

// gtest uses this to name a case in its output by the raw text of its size, not by the struct's
// bytes.
void PrintTo(const Sizes& c, std::ostream* out) {
    *out << rawValue(c.size).toStdString();
}

class HeaderSizes : public ::testing::TestWithParam<Sizes> {};

// The diameters must match the widths of their rects. At the standard size the badge's
// bottom-right lands at 39 + 3 = 42 on both axes.
TEST_P(HeaderSizes, FollowTheTextSize) {
    const Sizes& c = GetParam();
    AccountWorld world(c.size);
    AccountHeader header(&world.environment, &world.avatars);
    header.setCard(card(SourceName::github, S::connected(u"@mona"_s), avatar(std::nullopt)));
    EXPECT_EQ(header.avatar()->diameter(), c.avatar);
    EXPECT_EQ(header.avatar()->badgeDiameter(), c.badge);
    EXPECT_EQ(header.avatar()->faceRect().width(), c.avatar);
    EXPECT_EQ(header.avatar()->badgeRect().width(), c.badge);
    // The badge stands 3 past the face's bottom-right corner.
    EXPECT_EQ(header.avatar()->badgeRect().bottomRight(), QPointF(c.avatar + 3, c.avatar + 3));
    EXPECT_EQ(AccountHeader::gap(c.size), c.gap);
}

INSTANTIATE_TEST_SUITE_P(Table, HeaderSizes,
                         ::testing::Values(Sizes{TextSize::small, 34, 15, 10},
                                           Sizes{TextSize::standard, 39, 17, 12},
                                           Sizes{TextSize::large, 44, 20, 13},
                                           Sizes{TextSize::extraLarge, 51, 23, 15}));

// The name line shows the account name when the state carries one, and the source's name
// otherwise. The accessible label is the name, a comma, then the status. One header serves every
// case, so each setCard must replace all earlier text.
TEST(AccountHeader, NamesTheAccountOrTheSourceAndReadsAsOneElement) {
    struct Case {
        SourceCard card;
        QString name;
        QString status;
    };
    const Case cases[] = {
        {card(SourceName::github, S::connected(u"@mona"_s), avatar(std::nullopt)), u"@mona"_s,
         u"Connected to GitHub"_s},
        {card(SourceName::linear, S::needsSignIn(u"Ada Lovelace"_s), avatar(std::nullopt)),
         u"Ada Lovelace"_s, u"Linear needs you to sign in again"_s},
        {card(SourceName::linear, S::notConnected()), u"Linear"_s, u"Not connected"_s},
        {card(SourceName::github, S::signingIn()), u"GitHub"_s,
         u"Waiting for the code on GitHub"_s},
    };
    AccountWorld world;
    AccountHeader header(&world.environment, &world.avatars);
    for (const Case& c : cases) {
        header.setCard(c.card);
        EXPECT_EQ(header.nameText()->text(), c.name);
        EXPECT_EQ(header.status()->text()->text(), c.status);
        EXPECT_EQ(header.accessibleLabel(), c.name + u", "_s + c.status);
    }

    // Assistive technology reads the label and nothing inside.
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(spoken, nullptr);
    // After the loop the last card, the signing-in one, is what gets spoken. A child count of 0
    // means the inner labels are not exposed on their own.
    EXPECT_EQ(spoken->text(QAccessible::Name), u"GitHub, Waiting for the code on GitHub"_s);
    EXPECT_EQ(spoken->childCount(), 0);
}

// One header serves every case, so each case also checks that mark and colour are reset from the
// state before. Only needsSignIn turns the text orange, only signingIn spins, and notConnected
// hides the mark.
TEST(AccountHeader, MarksEachStateOfTheStatus) {
    struct Case {
        SourceCard::State state;
        StatusMark::Kind mark;
        bool orange;
    };
    const Case cases[] = {
        {S::connected(u"@mona"_s), StatusMark::Kind::dot, false},
        {S::needsSignIn(u"@mona"_s), StatusMark::Kind::warning, true},
        {S::signingIn(), StatusMark::Kind::spinner, false},
        {S::notConnected(), StatusMark::Kind::none, false},
    };
    AccountWorld world;
    AccountHeader header(&world.environment, &world.avatars);
    // The header is shown so that isVisible reflects the mark's own visibility; under a hidden
    // parent Qt reports false for every child.
    header.show();
    for (const Case& c : cases) {
        header.setCard(card(SourceName::github, c.state));
        EXPECT_EQ(header.status()->mark()->kind(), c.mark);
        EXPECT_EQ(header.status()->mark()->isVisible(), c.mark != StatusMark::Kind::none);
        EXPECT_EQ(header.status()->text()->colour() == QColor(255, 159, 10), c.orange);
        EXPECT_EQ(header.status()->mark()->isSpinning(), c.mark == StatusMark::Kind::spinner);
    }
}

// The long name is cut in the middle and keeps both ends. The status wraps and is cut to at most
// two lines, the second ending in an ellipsis.
TEST(AccountHeader, ShortensALongNameInTheMiddleAndWrapsTheStatusToTwoLinesAtMost) {
    AccountWorld world;
    AccountHeader header(&world.environment, &world.avatars);
    const QString longName = u"@a-very-long-login-of-an-enterprise-account-that-goes-on"_s;
    header.setCard(card(SourceName::linear, S::needsSignIn(longName), avatar(std::nullopt)));
    // Sized to its own heightForWidth at 200, so the layout has room for the status's two lines.
    header.resize(200, header.heightForWidth(200));
    header.show();
    // Lets the show and layout events run, so shownText reflects the laid-out width.
    QCoreApplication::processEvents();

    const QString shown = header.nameText()->shownText();
    ASSERT_NE(shown, longName);
    EXPECT_TRUE(shown.startsWith(u"@a-"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"on"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"…"_s)) << shown.toStdString();

    WrappedText& status = *header.status()->text();
    // lineCount takes the width as an argument, so one status can be measured at several widths
    // without a resize.
    EXPECT_EQ(status.lineCount(1000), 1);
    EXPECT_EQ(status.lineCount(120), 2);
    // Far too narrow: still two lines, the second cut off.
    EXPECT_EQ(status.lineCount(40), 2);
    EXPECT_TRUE(status.lines(40).last().endsWith(u"…"_s));
    // Height follows the line count, capped at two lines even at the 40 width.
    EXPECT_EQ(status.heightForWidth(120), 2 * status.lineHeight());
    EXPECT_EQ(status.heightForWidth(40), 2 * status.lineHeight());
    // The header grows to show both lines.
    EXPECT_GE(header.heightForWidth(200),
              header.nameText()->sizeHint().height() + 2 + status.heightForWidth(status.width()));
}

// No case has a url, so the transport must see no request across all three. Empty initials fall
// back to the mark but keep the badge; only the no-account case lacks one.
TEST(AccountAvatar, ChoosesItsFace) {
    struct Case {
        const char* name;
        std::optional<AccountAvatar> avatar;
        Face face;
        bool badge;
    };
    const Case cases[] = {
        {"no account: the mark, no badge", std::nullopt, Face::noAccount, false},
        {"initials while nothing is loaded", avatar(std::nullopt, u"MO"_s), Face::initials, true},
        {"neither picture nor initials: the mark", avatar(std::nullopt, QString()), Face::mark,
         true},
    };
    AccountWorld world;
    AccountAvatarView view(&world.environment, &world.avatars);
    view.show();
    for (const Case& c : cases) {
        view.setAvatar(SourceName::github, c.avatar);
        EXPECT_EQ(view.face(), c.face) << c.name;
        EXPECT_EQ(view.showsBadge(), c.badge) << c.name;
    }
    EXPECT_EQ(world.transport->requestCount(), 0);
}

// Two headers with the same address share one request. A third header made after the download gets
// the picture from the cache with no wait.
TEST(AccountAvatar, ShowsAKeptPictureAtOnceAndFetchesEachAddressOnce) {
    AccountWorld world;
    world.transport->answer(200, pngBytes(64, Qt::red));
    AccountHeader first(&world.environment, &world.avatars);
    AccountHeader second(&world.environment, &world.avatars);
    const SourceCard shown =
        card(SourceName::github, S::connected(u"@mona"_s), avatar(avatarUrl(1)));
    first.setCard(shown);
    second.setCard(shown);
    first.show();
    second.show();
    // Both wait on one download, with their initials meanwhile.
    EXPECT_EQ(world.transport->requestCount(), 1);
    EXPECT_EQ(first.avatar()->face(), Face::initials);
    // The test expects the queued answer to have reached both views once settle returns.
    settle();
    EXPECT_EQ(first.avatar()->face(), Face::image);
    EXPECT_EQ(second.avatar()->face(), Face::image);
    // Red above 200 confirms that the drawn face is the red PNG, not the initials.
    EXPECT_GT(centreOf(*second.avatar()).red(), 200);

    // A header made later shows the kept picture without waiting for anything.
    AccountHeader later(&world.environment, &world.avatars);
    later.setCard(shown);
    later.show();
    EXPECT_EQ(later.avatar()->face(), Face::image);
    EXPECT_EQ(world.transport->requestCount(), 1);
}

// Answers are served in queue order, so the first request gets 404 and the retry 200. A failure is
// not kept: hiding and showing the header sends a new request.
TEST(AccountAvatar, KeepsTheInitialsAfterAFailedDownloadAndTriesAgainWhenShownAgain) {
    AccountWorld world;
    world.transport->answer(404);
    world.transport->answer(200, pngBytes(64, Qt::green));
    AccountHeader header(&world.environment, &world.avatars);
    header.setCard(card(SourceName::github, S::connected(u"@mona"_s), avatar(avatarUrl(2))));
    header.show();
    settle();
    EXPECT_EQ(world.transport->requestCount(), 1);
    EXPECT_EQ(header.avatar()->face(), Face::initials);

    header.hide();
    header.show();
    EXPECT_EQ(world.transport->requestCount(), 2);
    settle();
    EXPECT_EQ(header.avatar()->face(), Face::image);
}

// Changing the address drops the old picture at once rather than keeping it until the new one
// lands. Returning to an address already loaded shows its picture with no new request, so the
// count stays at two.
TEST(AccountAvatar, SwapsToAKeptPictureAtOnceAndShowsInitialsWhileANewOneLoads) {
    AccountWorld world;
    world.transport->answer(200, pngBytes(64, Qt::red));
    world.transport->answer(200, pngBytes(64, Qt::blue));
    AccountAvatarView view(&world.environment, &world.avatars);
    view.setAvatar(SourceName::github, avatar(avatarUrl(1)));
    view.show();
    settle();
    ASSERT_EQ(view.face(), Face::image);

    view.setAvatar(SourceName::github, avatar(avatarUrl(2)));
    EXPECT_EQ(view.face(), Face::initials) << "the old picture goes at once";
    settle();
    EXPECT_EQ(view.face(), Face::image);
    EXPECT_GT(centreOf(view).blue(), 200);

    view.setAvatar(SourceName::github, avatar(avatarUrl(1)));
    EXPECT_EQ(view.face(), Face::image);
    EXPECT_GT(centreOf(view).red(), 200);
    EXPECT_EQ(world.transport->requestCount(), 2);
}

// A download that ends after the view moved on to another address used to replace the face
// now shown; it is dropped.
TEST(AccountAvatar, DropsALatePictureOfAnAddressItNoLongerShows) {
    AccountWorld world;
    Gate answers;
    // Both answers wait at the gate until both requests are out. The first address's picture
    // therefore arrives after the view has moved on to the second address, which answers 404.
    world.transport->holdAnswersAt(&answers);
    world.transport->answer(200, pngBytes(64, Qt::red));
    world.transport->answer(404);
    AccountAvatarView view(&world.environment, &world.avatars);
    view.setAvatar(SourceName::github, avatar(avatarUrl(1)));
    view.show();
    view.setAvatar(SourceName::github, avatar(avatarUrl(2)));
    settle();
    ASSERT_EQ(world.transport->requestCount(), 2);

    answers.open();
    settle();
    EXPECT_EQ(view.face(), Face::initials);
    EXPECT_EQ(view.image(), std::nullopt);
    // The earlier address's picture is kept for whoever shows it next.
    EXPECT_TRUE(world.avatars.cachedImage(avatarUrl(1), view.diameter()).has_value());
}

// Setting an avatar on a hidden view sends no request, and showing it sends exactly one. The
// answer is queued only after setAvatar, between the two checks.
TEST(AccountAvatar, LoadsNothingWhileHidden) {
    AccountWorld world;
    AccountAvatarView view(&world.environment, &world.avatars);
    view.setAvatar(SourceName::github, avatar(avatarUrl(3)));
    EXPECT_EQ(world.transport->requestCount(), 0);
    world.transport->answer(200, pngBytes(8, Qt::red));
    view.show();
    EXPECT_EQ(world.transport->requestCount(), 1);
    settle();
}

TEST(MinuteTicker, WaitsForTheNextMinuteOfItsClock) {
    // Gives milliseconds to the next whole minute. At 30 s past it gives 30000; exactly on the
    // minute it gives a full 60000, not 0; 1 ms before the minute it gives 1. An instant thirty
    // seconds before the epoch also gives 30000.
    EXPECT_EQ(MinuteTicker::untilNextMinute(date("2024-05-01T12:00:30Z")), 30'000);
    EXPECT_EQ(MinuteTicker::untilNextMinute(date("2024-05-01T12:00:00Z")), 60'000);
    EXPECT_EQ(MinuteTicker::untilNextMinute(date("2024-05-01T12:00:59Z").addMSecs(999)), 1);
    EXPECT_EQ(MinuteTicker::untilNextMinute(date("1969-12-31T23:59:30Z")), 30'000);

    FakeClock clock(date("2024-05-01T12:00:45Z"));
    // An automatic ticker is scheduled as soon as it is built. A manual one stays unscheduled,
    // even after fire, which emits ticked once.
    MinuteTicker automatic(clock.function());
    EXPECT_TRUE(automatic.isScheduled());
    MinuteTicker manual(clock.function(), MinuteTicker::Mode::manual);
    EXPECT_FALSE(manual.isScheduled());
    int ticks = 0;
    QObject::connect(&manual, &MinuteTicker::ticked, [&] { ++ticks; });
    manual.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(manual.isScheduled());
}

} // namespace accountheadertest
