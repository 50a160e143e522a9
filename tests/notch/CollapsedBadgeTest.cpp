/*
 * Checks the badge shown in the collapsed notch. It covers which badge is shown, what content and
 * label each badge gets, how the sizes follow the text size, and how long counts shrink. It also
 * covers when the badge pulses or spins and how assistive tools see it. CollapsedBadge takes a
 * FrameDriver, which runs its pulse on a hand-moved clock, and its static helpers are also tested
 * alone. A final snapshot draws every state at every text size on its notch backing.
 */
#include "app/notch/CollapsedBadge.h"
#include "app/notch/FrameDriver.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Shapes.h"
#include "app/notch/SurfaceFill.h"
#include "app/notch/TextFitting.h"
#include "core/presentation/PellanView.h"

#include "tests/notch/Snapshots.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace pellans;
using namespace Qt::StringLiterals;

namespace collapsedbadgetest {

// The two fields of a Pellan view the badge filter reads.
struct View {
    // The Pellan and its item count, which stays absent until counted.
    Pellan pellan;
    std::optional<qint64> itemCount;
};

// Shared so the clock function keeps seeing later calls to advance.
struct ManualClock {
    std::shared_ptr<double> seconds = std::make_shared<double>(50);
    MonotonicClock function() const {
        return [s = seconds] { return *s; };
    }
    void advance(double by) { *seconds += by; }
};

// A review count is hidden while any pull-requests view is uncounted, even if another one is
// counted. With no pull-requests view it shows. A sign-in badge shows regardless of counts.
TEST(CollapsedBadge, ShowsABadgeOnlyOnceReviewsAreCounted) {
    const View uncounted{Pellan::pullRequests(), std::nullopt};
    const View counted{Pellan::pullRequests(), 4};
    const View issues{Pellan::issues(), std::nullopt};
    const auto three = Badge::reviewsRequested(3);
    const struct {
        const char* name;
        std::optional<Badge> badge;
        QList<View> views;
        std::optional<Badge> shown;
    } cases[] = {
        {"no badge", std::nullopt, {counted}, std::nullopt},
        {"pull requests not counted yet", three, {issues, uncounted}, std::nullopt},
        {"a sign-in is needed all the same",
         Badge::needsSignIn(),
         {uncounted},
         Badge::needsSignIn()},
        {"counted", three, {counted}, three},
        {"a counted view does not end the search", three, {counted, uncounted}, std::nullopt},
        {"no pull-requests view", three, {issues}, three},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollapsedBadge::shownBadge(c.badge, c.views), c.shown) << c.name;

    // The application state's own views.
    PellanView pullRequests;
    pullRequests.pellan = Pellan::pullRequests();
    EXPECT_EQ(CollapsedBadge::shownBadge(three, QList<PellanView>{pullRequests}), std::nullopt);
    // An item count of 0 still counts as counted, so the badge appears.
    pullRequests.itemCount = 0;
    EXPECT_EQ(CollapsedBadge::shownBadge(three, QList<PellanView>{pullRequests}), three);
}

// While loading, the third content field is true only when motion is allowed. With reduced motion
// an ellipsis is shown instead. The label follows the count: "1 review" and "3 reviews". Zero
// requests give no symbol or text and nothing to show, though a label remains.
TEST(CollapsedBadge, ContentByBadge) {
    const struct {
        std::optional<Badge> shown;
        bool reduceMotion;
        CollapsedBadge::Content content;
        bool somethingToShow;
    } cases[] = {
        {std::nullopt, false, {{}, {}, true, Qt::white, u"Loading Pellans"_s}, true},
        {std::nullopt, true, {{}, u"\u2026"_s, false, Qt::white, u"Loading Pellans"_s}, true},
        {Badge::needsSignIn(),
         false,
         {u"person.crop.circle.badge.exclamationmark"_s, u"!"_s, false, systemOrange(),
          u"Sign in needed"_s},
         true},
        {Badge::reviewsRequested(1),
         false,
         {u"arrow.triangle.branch"_s, u"1"_s, false, Qt::white, u"1 review requested"_s},
         true},
        {Badge::reviewsRequested(3),
         false,
         {u"arrow.triangle.branch"_s, u"3"_s, false, Qt::white, u"3 reviews requested"_s},
         true},
        {Badge::reviewsRequested(0),
         false,
         {{}, {}, false, Qt::white, u"No reviews requested"_s},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollapsedBadge::content(c.shown, c.reduceMotion), c.content)
            << c.content.label.toStdString();
        EXPECT_EQ(CollapsedBadge::hasSomethingToShow(c.shown), c.somethingToShow);
    }
}

TEST(CollapsedBadge, SizesGrowWithTheText) {
    // One row for each entry of allTextSizes, in order.
    const CollapsedBadge::Sizes table[] = {{2, 18, 12}, {2, 21, 14}, {3, 23, 16}, {3, 27, 18}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CollapsedBadge::sizes({allTextSizes[i], false}), table[i]);
}

// Shrinks until the text fits the width. With an impossible width of 1 it stops at 8, since 60 %
// of 12 is 7.2. Text that already fits keeps the full 12.
TEST(CollapsedBadge, LongCountsShrinkOnOneLine) {
    const QFont font = TypeScale().font(TypeScale::Role::badge, std::nullopt, true);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(u"1000"_s);
    const QFont fitted = shrunkToFit(font, u"1000"_s, natural * 0.8, 0.6);
    EXPECT_LT(fitted.pixelSize(), font.pixelSize());
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(u"1000"_s), natural * 0.8);
    const QFont floor = shrunkToFit(font, u"1000"_s, 1, 0.6);
    EXPECT_EQ(floor.pixelSize(), 8) << "never below 60 % of 12";
    EXPECT_EQ(shrunkToFit(font, u"1"_s, 100, 0.6).pixelSize(), 12);
}

TEST(CollapsedBadge, PulsesOnceWhenTheCountRisesWhileFolded) {
    // With the last flag set, a pulse scales to 1.08. With reduced motion it dims to 0.75 opacity
    // instead. With the last flag clear neither changes.
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseScale(1, false, true), 1.08);
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseOpacity(1, false, true), 1);
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseScale(1, true, true), 1);
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseOpacity(1, true, true), 0.75);
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseScale(1, false, false), 1);
    EXPECT_DOUBLE_EQ(CollapsedBadge::pulseOpacity(1, true, false), 1);

    ManualClock clock;
    FrameDriver driver(clock.function());
    CollapsedBadge badge(driver);
    badge.setBadge(Badge::reviewsRequested(2));
    // The first count seen only sets the baseline. A later rise, 4 to 5, pulses and records 5 as
    // the trigger.
    badge.setPulses(4);
    EXPECT_FALSE(badge.pulseAllowed()) << "the first appearance does not pulse";
    EXPECT_FALSE(driver.isRunning());

    badge.setPulses(5);
    EXPECT_TRUE(badge.pulseAllowed());
    EXPECT_EQ(badge.pulseTrigger(), 5);
    EXPECT_TRUE(driver.isRunning());
    // pulseValue reads the clock directly, with no tick, peaking at 0.12 s and back to 0 at 0.36
    // s. The tick at the end stops the driver.
    clock.advance(0.12);
    EXPECT_NEAR(badge.pulseValue(), 1, 1e-9);
    clock.advance(0.24);
    EXPECT_NEAR(badge.pulseValue(), 0, 1e-9);
    driver.tick();
    EXPECT_FALSE(driver.isRunning());

    // Expanded: a rise changes nothing, and is not replayed on folding.
    badge.setExpanded(true);
    EXPECT_FALSE(badge.pulseAllowed());
    badge.setPulses(6);
    EXPECT_EQ(badge.pulseTrigger(), 5);
    EXPECT_FALSE(badge.pulseAllowed());
    EXPECT_FALSE(driver.isRunning());
    badge.setExpanded(false);
    EXPECT_FALSE(badge.pulseAllowed());
    badge.setPulses(7);
    EXPECT_TRUE(badge.pulseAllowed());
    EXPECT_EQ(badge.pulseTrigger(), 7);
}

// The spinner runs only while the badge is visible, still loading (no badge), and motion is
// allowed.
TEST(CollapsedBadge, SpinsOnlyWhileLoadingAndShown) {
    ManualClock clock;
    FrameDriver driver(clock.function());
    CollapsedBadge badge(driver);
    badge.resize(30, 40);
    EXPECT_FALSE(badge.isSpinning()) << "hidden";
    badge.show();
    EXPECT_TRUE(badge.isSpinning());
    badge.setReduceMotion(true);
    EXPECT_FALSE(badge.isSpinning()) << "the ellipsis stands still";
    badge.setReduceMotion(false);
    EXPECT_TRUE(badge.isSpinning());
    badge.setBadge(Badge::reviewsRequested(1));
    EXPECT_FALSE(badge.isSpinning());
    badge.setBadge(std::nullopt);
    badge.hide();
    EXPECT_FALSE(badge.isSpinning());
    EXPECT_EQ(CollapsedBadge::spinnerInterval, 100) << "ten frames a second";
}

// The widget ignores the mouse but presents itself as one press-able button with no children. Its
// name follows the current badge.
TEST(CollapsedBadge, IsOneButtonForAssistiveTechnologies) {
    ManualClock clock;
    FrameDriver driver(clock.function());
    CollapsedBadge badge(driver);
    badge.setBadge(Badge::reviewsRequested(3));
    badge.resize(30, 40);
    badge.show();
    EXPECT_TRUE(badge.testAttribute(Qt::WA_TransparentForMouseEvents)) << "no pointer clicks";
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&badge);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), u"3 reviews requested"_s);
    EXPECT_EQ(element->text(QAccessible::Description), u"Opens the list of Pellans"_s);
    EXPECT_EQ(element->childCount(), 0);
    ASSERT_NE(element->actionInterface(), nullptr);
    EXPECT_TRUE(element->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    badge.setBadge(Badge::needsSignIn());
    EXPECT_EQ(element->text(QAccessible::Name), u"Sign in needed"_s);
}

// Seven columns: the loading state twice, with and without reduced motion, then the five other
// badges once each, with reduced cases skipped. There is one row per text size.
TEST(CollapsedBadge, Snapshot) {
    // Every state at every text size, on its dark backing hanging from the right edge.
    const std::optional<Badge> states[] = {std::nullopt,
                                           Badge::needsSignIn(),
                                           Badge::reviewsRequested(1),
                                           Badge::reviewsRequested(3),
                                           Badge::reviewsRequested(0),
                                           Badge::reviewsRequested(1000)};
    const int cell = 72;
    QImage image = test::canvas(cell * 7, cell * 4, 2, QColor(70, 90, 120));
    QPainter painter(&image);
    ManualClock clock;
    FrameDriver driver(clock.function());
    for (int row = 0; row < 4; ++row) {
        const TypeScale scale{allTextSizes[row], false};
        const QSize size(int(scale.scaled(30)), int(scale.scaled(44)));
        int column = 0;
        for (const auto& state : states) {
            for (bool reduced : {false, true}) {
                if (reduced && state)
                    continue;
                CollapsedBadge badge(driver);
                badge.setTypeScale(scale);
                badge.setReduceMotion(reduced);
                badge.setBadge(state);
                badge.resize(size);
                // Places the badge flush with the cell's right edge and centred vertically.
                const QPoint at(column * cell + (cell - size.width()),
                                row * cell + (cell - size.height()) / 2);
                painter.setRenderHint(QPainter::Antialiasing);
                // Draws the notch backing under the badge first, so the badge is rendered on top
                // of it.
                fillSurface(
                    painter,
                    NotchShape{NotchEdge::right, scale.scaled(7)}.path(QRectF(at, QSizeF(size))),
                    NotchEnvironment{});
                badge.render(&painter, at, QRegion(), QWidget::DrawChildren);
                ++column;
            }
        }
    }
    painter.end();
    test::saveSnapshot(image, u"collapsed-badge"_s);
}

} // namespace collapsedbadgetest
