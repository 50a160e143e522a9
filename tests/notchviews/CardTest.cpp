/*
 * Drives NotchCardView through a Card helper that builds it on a CardWorld, shows it 380 by 600
 * and records every contentHeightChanged report. Tests set the model's warning, note, refresh
 * count and last-refresh times, announce them with changedNow, and read the banners, prompts,
 * last-fetch line and reported heights back from the view. User actions are checked through the
 * world's recorded calls, which takeCalls returns and clears. Other tests cover cell changes that
 * keep or rebuild the section, accessibility names and actions, the menu layers, the content
 * factory and how the scroll bar is painted.
 */
#include "app/notchviews/CardBanners.h"
#include "app/notchviews/DismissButton.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/MenuSurface.h"
#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/NotchCardView.h"
#include "app/notchviews/PellanSection.h"
#include "app/notchviews/RowList.h"
#include "app/notchviews/ThreadActionsLayer.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace {

// One shared text, so the banner's note can be compared with exactly what the model was given.
const QString droppedNote =
    u"Pellans are fixed now: Notifications, Pull requests, Issues and the Linear inbox. Gone: "
    "Team reviews."_s;

// withPage decides whether the warning carries a url; without one the banner's link is disabled
// but retry still works.
RefreshWarning warning(bool withPage) {
    RefreshWarning w;
    w.text = u"GitHub is offline"_s;
    w.hint = u"Pellans could not reach GitHub; the lists show what was fetched before."_s;
    w.source = SourceName::github;
    if (withPage)
        w.url = Url(u"https://github.com/notifications"_s);
    return w;
}

NotchCell notificationsCell(int rows = 3) {
    return NotchCell::pellan(cardOf(loadedView(Pellan::notifications(), threadRows(rows))));
}

NotchCell linearCell() {
    return NotchCell::pellan(cardOf(loadedView(Pellan::linearInbox(), itemRows(2))));
}

// An open card 380 wide and 600 high, with its reports recorded.
struct Card {
    // before runs on the world before the view exists, so the view starts from that model and
    // needs no change signal; the spy is attached before show, so the first report from layout is
    // caught.
    explicit Card(const NotchCell& cell, TextSize size = TextSize::standard,
                  std::function<void(CardWorld&)> before = {})
        : world(size) {
        if (before)
            before(world);
        view = std::make_unique<NotchCardView>(world.services(), cell);
        reports = std::make_unique<QSignalSpy>(view.get(), &NotchCardContent::contentHeightChanged);
        view->resize(380, 600);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
    }
    // Destroys the spy before the view it watches and the view before the world whose services it
    // was built on.
    ~Card() {
        reports.reset();
        view.reset();
    }

    // The height carried by the latest contentHeightChanged, or -1 when none has arrived yet.
    qreal lastReport() const { return reports->isEmpty() ? -1 : reports->last().first().toReal(); }
    // Settles after the swap so layout, animations started by it and reports are current before
    // the next check.
    void set(const NotchCell& cell) {
        view->setCell(cell);
        settle();
    }

    CardWorld world;
    std::unique_ptr<NotchCardView> view;
    std::unique_ptr<QSignalSpy> reports;
};

TEST(NotchCardView, ShowsTheWarningThenTheNoteThenTheSectionThenTheLastFetch) {
    Card card(notificationsCell(), TextSize::standard, [](CardWorld& world) {
        world.model.warning = warning(true);
        world.model.note = droppedNote;
        world.model.lastRefresh.insert(SourceName::github, world.model.clock.addSecs(-120));
    });
    NotchCardView& view = *card.view;
    ASSERT_NE(view.warningBanner(), nullptr);
    ASSERT_NE(view.droppedBanner(), nullptr);
    // contentOrder lists the parts from top to bottom: warning, dropped note, section and the
    // last-fetch line last.
    EXPECT_EQ(view.contentOrder(), (QList<QWidget*>{view.warningBanner(), view.droppedBanner(),
                                                    view.section(), view.lastFetch()}));
    // The github refresh was set 120 seconds before the model clock, hence "2m ago".
    EXPECT_EQ(view.lastFetch()->text(), u"Last fetch: 2m ago"_s);
    EXPECT_EQ(view.droppedBanner()->note(), droppedNote);
    // The parts stand 14 apart.
    EXPECT_EQ(view.droppedBanner()->y(), view.warningBanner()->geometry().bottom() + 1 + 14);
}

TEST(NotchCardView, ALinearCardNeverShowsTheDroppedPellansNote) {
    Card card(linearCell(), TextSize::standard, [](CardWorld& world) {
        world.model.warning = warning(true);
        world.model.note = droppedNote;
    });
    EXPECT_NE(card.view->warningBanner(), nullptr);
    EXPECT_EQ(card.view->droppedBanner(), nullptr);
    // No linear refresh time is set, so the line reads "not yet" even though a warning shows.
    EXPECT_EQ(card.view->lastFetch()->text(), u"Last fetch: not yet"_s);
}

TEST(NotchCardView, FollowsTheModelsWarningNoteAndLastFetch) {
    Card card(notificationsCell());
    EXPECT_EQ(card.view->warningBanner(), nullptr);
    EXPECT_EQ(card.view->droppedBanner(), nullptr);
    // Taken with neither banner shown, so the report after both appear must be taller.
    const qreal before = card.lastReport();
    card.world.model.warning = warning(true);
    card.world.model.note = droppedNote;
    card.world.model.lastRefresh.insert(SourceName::github, card.world.model.clock);
    // All three fields are set first and announced once, so the view sees them as a single change.
    card.world.model.changedNow();
    settle();
    EXPECT_NE(card.view->warningBanner(), nullptr);
    EXPECT_NE(card.view->droppedBanner(), nullptr);
    EXPECT_EQ(card.view->lastFetch()->text(), u"Last fetch: just now"_s);
    EXPECT_GT(card.lastReport(), before);

    // A dismissed note goes once the state without it arrives.
    clickAt(*card.view->droppedBanner()->dismissButton(),
            card.view->droppedBanner()->dismissButton()->rect().center());
    // Dismissing only calls the action; the banner stays until the model itself drops the note.
    EXPECT_EQ(card.world.takeCalls(), QStringList{u"dismissDroppedPellans"_s});
    EXPECT_NE(card.view->droppedBanner(), nullptr);
    card.world.model.note.reset();
    card.world.model.changedNow();
    // No settle here: the banner is gone straight after changedNow.
    EXPECT_EQ(card.view->droppedBanner(), nullptr);
}

TEST(NotchCardView, AWarningWithoutAPageCannotBeOpenedButCanBeRetried) {
    Card card(notificationsCell(), TextSize::standard,
              [](CardWorld& world) { world.model.warning = warning(false); });
    RefreshWarningBanner* banner = card.view->warningBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->link()->isEnabled());
    EXPECT_TRUE(banner->retry()->isEnabled());
    EXPECT_EQ(banner->link()->toolTip(), warning(false).hint);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(banner->link())->text(QAccessible::Name),
              warning(false).hint);
    EXPECT_EQ(banner->retry()->toolTip(), u"Retry updating Pellans"_s);
    card.world.takeCalls();
    // A click on the disabled link records no call.
    clickAt(*banner->link(), QPoint(4, 4));
    EXPECT_TRUE(card.world.takeCalls().isEmpty());

    // The same banner object is reused when the warning gains a page, so the pointer taken above
    // is still valid.
    card.world.model.warning = warning(true);
    card.world.model.changedNow();
    EXPECT_TRUE(banner->link()->isEnabled());
    clickAt(*banner->link(), QPoint(4, 4));
    EXPECT_EQ(card.world.takeCalls(), QStringList{u"openRefreshWarning"_s});
}

TEST(NotchCardView, RetryReadsRetryingAndWaitsWhileRefreshesRun) {
    Card card(notificationsCell(), TextSize::standard,
              [](CardWorld& world) { world.model.warning = warning(true); });
    QPushButton* retry = card.view->warningBanner()->retry();
    EXPECT_EQ(retry->text(), u"Retry"_s);
    card.world.takeCalls();
    clickAt(*retry, retry->rect().center());
    EXPECT_EQ(card.world.takeCalls(), QStringList{u"refresh"_s});

    // Any positive count of running refreshes, 1 or 2 here, shows "Retrying…" and disables the
    // button.
    for (const qint64 running : {1, 2}) {
        card.world.model.refreshes = running;
        card.world.model.changedNow();
        EXPECT_EQ(retry->text(), u"Retrying…"_s);
        EXPECT_FALSE(retry->isEnabled());
    }
    // A click on the disabled button records nothing; only a count back at 0 restores the label
    // and enables it.
    clickAt(*retry, retry->rect().center());
    EXPECT_TRUE(card.world.takeCalls().isEmpty());
    card.world.model.refreshes = 0;
    card.world.model.changedNow();
    EXPECT_EQ(retry->text(), u"Retry"_s);
    EXPECT_TRUE(retry->isEnabled());
}

TEST(NotchCardView, PadsItsContentByTheScaledFourteen) {
    // Expected padding is 16 at the standard size and 21 at extra large; the prompt sits at that
    // offset, spans the viewport less both sides, and the report adds the padding above and below.
    for (const auto& [size, padding] :
         {std::pair{TextSize::standard, 16}, std::pair{TextSize::extraLarge, 21}}) {
        Card card(NotchCell::connectAccount(), size);
        EXPECT_EQ(card.view->padding(), padding);
        QWidget* prompt = card.view->connectPrompt();
        EXPECT_EQ(prompt->geometry().topLeft(), QPoint(padding, padding));
        EXPECT_EQ(prompt->width(), card.view->scrollArea()->viewport()->width() - 2 * padding);
        EXPECT_EQ(card.lastReport(), prompt->height() + 2 * padding);
    }
}

TEST(NotchCardView, AMessageCellReportsItsTextHeightAndThePadding) {
    Card card(NotchCell::message(u"Switch on a Pellan in Settings to see it here."_s));
    QLabel* message = card.view->message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->palette().color(QPalette::WindowText),
              card.world.world.environment.style(ViewEnvironment::Level::secondary));
    // At standard the padding is 16 a side: the label is measured at 380 - 32 = 348 wide and the
    // report adds the same 32 back.
    EXPECT_EQ(card.lastReport(), message->heightForWidth(380 - 32) + 32);
}

TEST(NotchCardView, ReportsThePaddedHeightAgainWhenTheContentChanges) {
    Card card(notificationsCell(2));
    const qreal two = card.lastReport();
    // The report equals the content widget's heightForWidth at the viewport width, padding
    // included.
    EXPECT_EQ(two,
              card.view->content()->heightForWidth(card.view->scrollArea()->viewport()->width()));
    PellanSection* section = card.view->section();
    card.set(notificationsCell(4));
    // The same Pellan: its section is updated in place.
    EXPECT_EQ(card.view->section(), section);
    EXPECT_GT(card.lastReport(), two);
    EXPECT_EQ(card.lastReport(),
              card.view->content()->heightForWidth(card.view->scrollArea()->viewport()->width()));

    // A leaving row reports every step of its collapse.
    const qreal four = card.lastReport();
    // Going from four rows to three starts a collapse: 0.12 then 0.08 catch it part way, and a
    // further second lets it finish, so each report is lower than the one before.
    card.set(notificationsCell(3));
    card.world.world.advance(0.12);
    settle();
    card.world.world.advance(0.08);
    settle();
    const qreal midway = card.lastReport();
    EXPECT_LT(midway, four);
    card.world.world.advance(1);
    settle();
    EXPECT_LT(card.lastReport(), midway);
}

TEST(NotchCardView, ANewKindOfCellBuildsItsContentAnew) {
    Card card(notificationsCell());
    // QPointer turns null once the old section is deleted, which shows a different Pellan replaces
    // the section rather than updating it.
    const QPointer<PellanSection> section = card.view->section();
    card.set(linearCell());
    EXPECT_TRUE(section.isNull());
    ASSERT_NE(card.view->section(), nullptr);
    EXPECT_TRUE(card.view->section()->card().view.pellan.isLinearInbox());
    // A sign-in cell has no section at all, only the prompt.
    card.set(NotchCell::signIn(SourceName::linear));
    EXPECT_EQ(card.view->section(), nullptr);
    EXPECT_NE(card.view->signInPrompt(), nullptr);
}

TEST(NotchCardView, ConnectAnAccountFoldsTheNotchAndOpensAccounts) {
    Card card(NotchCell::connectAccount());
    ConnectAccountPrompt* prompt = card.view->connectPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(
        prompt->text()->text(),
        u"Connect GitHub or Linear to see your notifications, pull requests and issues here."_s);
    EXPECT_EQ(prompt->button()->text(), u"Connect an account…"_s);
    EXPECT_EQ(prompt->button()->accessibleDescription(), u"Opens Settings on Accounts"_s);
    EXPECT_EQ(prompt->button()->palette().color(QPalette::Button),
              QGuiApplication::palette().color(QPalette::Highlight));
    clickAt(*prompt->button(), prompt->button()->rect().center());
    // Two calls in this order: the Notch closes first, then Settings opens on Accounts.
    EXPECT_EQ(card.world.takeCalls(), (QStringList{u"closeNotch"_s, u"openSettings accounts"_s}));
}

// hint is the expected accessible description of the button; the linear case expects it empty.
struct SignInCase {
    const char* name;
    SourceName source;
    const char* text;
    const char* button;
    const char* hint;
};

using pellans::test::PrintTo;

class SignIn : public testing::TestWithParam<SignInCase> {};

TEST_P(SignIn, AsksToSignInAgainAndConnects) {
    const SignInCase& c = GetParam();
    Card card(NotchCell::signIn(c.source));
    SignInPrompt* prompt = card.view->signInPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(prompt->button()->text(), QString::fromUtf8(c.button));
    EXPECT_EQ(prompt->button()->accessibleDescription(), QString::fromUtf8(c.hint));
    // The button keeps its own width, at the leading edge.
    EXPECT_EQ(prompt->button()->x(), 0);
    EXPECT_LT(prompt->button()->width(), prompt->width());
    card.world.takeCalls();
    clickAt(*prompt->button(), prompt->button()->rect().center());
    // The recorded call names the source by its enum text, e.g. "connect " followed by it.
    EXPECT_EQ(card.world.takeCalls(), QStringList{u"connect "_s + enumText(c.source)});
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SignIn,
    testing::Values(SignInCase{"github", SourceName::github, "GitHub needs you to sign in again.",
                               "Sign in with GitHub",
                               "Opens Settings with the code to enter on GitHub"},
                    SignInCase{"linear", SourceName::linear, "Linear needs you to sign in again.",
                               "Sign in to Linear…", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole card is one accessible element named after its Pellan, and the escape action on it
// closes the Notch.
TEST(NotchCardView, IsOneNamedElementWhoseEscapeFoldsTheNotch) {
    Card card(notificationsCell());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(card.view.get());
    EXPECT_EQ(spoken->text(QAccessible::Name), u"Notifications"_s);
    card.world.takeCalls();
    spoken->actionInterface()->doAction(menuEscapeAction());
    EXPECT_EQ(card.world.takeCalls(), QStringList{u"closeNotch"_s});
}

TEST(NotchCardView, LaysTheHeadingMenuOverTheContentAndTheThreadMenuOverTheViewport) {
    PellanCard pellan = cardOf(loadedView(Pellan::notifications(), threadRows(3)));
    // The heading starts with its more-actions menu open on a counting entry, so the layer has a
    // menu from the first layout.
    pellan.heading.actions->value = HeadingActions::Notifications{
        std::nullopt, std::nullopt, openMenu(MoreActionsView::counting(u"Counting threads… 40"_s))};
    Card card(NotchCell::pellan(pellan));
    NotchCardView& view = *card.view;
    EXPECT_EQ(view.moreActionsLayer()->parentWidget(), view.content());
    ASSERT_TRUE(view.moreActionsLayer()->openMenu().has_value());
    EXPECT_EQ(view.moreActionsAnchors()->anchor(MoreActionsAnchors::Kind::moreActions),
              view.section()->moreActionsButton());

    // The rows publish their More actions buttons: the open row's menu shows beside it.
    card.world.menus.open = u"2"_s;
    // Setting menus.open alone is not picked up; the signal has to be emitted for the layer and
    // rows to follow row 2.
    Q_EMIT card.world.menus.threadActionsOpenChanged();
    settle();
    EXPECT_EQ(view.threadActionsLayer()->shownRow(), u"2"_s);
    EXPECT_EQ(view.section()->rows()->menuRow(), u"2"_s);
}

TEST(NotchCardView, TheFactoryMakesTheCardOfACell) {
    CardWorld world;
    QWidget parent;
    const CardContentFactory make = NotchCardView::factory(world.services());
    // The factory returns a NotchCardContent parented to the given widget; the cast checks it is
    // really a NotchCardView.
    std::unique_ptr<NotchCardContent> made(make(NotchCell::connectAccount(), &parent));
    auto* card = qobject_cast<NotchCardView*>(made.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->parentWidget(), &parent);
    EXPECT_NE(card->connectPrompt(), nullptr);
}

} // namespace

TEST(NotchCardView, ItsScrollBarIsDrawnForTheNotchsSurfaceAndNothingElseIsFilled) {
    Card card(notificationsCell(30));
    QScrollBar* bar = card.view->scrollArea()->verticalScrollBar();
    // Thirty rows need more than the 600 the card is given, so the bar must show.
    ASSERT_TRUE(bar->isVisible()) << "thirty rows overflow the card";
    QImage image(card.view->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting transparent means any pixel the card leaves unpainted keeps alpha 0.
    image.fill(Qt::transparent);
    // Only DrawChildren, without DrawWindowBackground, so the card's own background is not filled
    // into the picture.
    card.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The card's padding beside the rows shows the surface below.
    EXPECT_EQ(qAlpha(image.pixel(3, 300)), 0);
    // The bar is a translucent light handle on nothing: no opaque groove or arrows.
    const QRect area(bar->mapTo(card.view.get(), QPoint()), bar->size());
    int handle = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Every pixel of the bar's rectangle stays below alpha 160, so no opaque groove or
            // arrow is drawn anywhere in it.
            ASSERT_LT(alpha, 160) << "at " << x << ", " << y;
            if (alpha > 0)
                ++handle;
        }
    }
    EXPECT_GT(handle, 0) << "the handle is drawn";
}
