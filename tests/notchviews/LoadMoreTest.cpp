/*
 * Tests the load-more controls, the empty-list message, the hint, the count pill and the
 * run-status line against a CardWorld whose model records the calls made to it. The LoadMore suite
 * runs the same three tests on LoadMoreButton and LoadMorePill through the Control interface, each
 * built by a factory function passed as the test parameter. A loadGate on the model holds a load
 * open until the test opens it, and settle lets the work that follows finish. Hosted places a
 * control inside a larger window and first parks the pointer outside it, so a later hover enters
 * it.
 */
#include "app/notch/NotchColours.h"
#include "app/notchviews/ActionButton.h"
#include "app/notchviews/CountPill.h"
#include "app/notchviews/EmptyListMessage.h"
#include "app/notchviews/Hint.h"
#include "app/notchviews/LoadMoreButton.h"
#include "app/notchviews/LoadMorePill.h"
#include "app/notchviews/RunStatusLine.h"
#include "app/notchviews/Spinner.h"
#include "app/notchviews/ViewColours.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"
#include "tests/testsupport/Printers.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace loadmoretest {

// A notifications view with two thread rows and a "50+" cut-off notice of the LoadMore kind, which
// gives each control a list to load more of.
PellanView cutOffView() {
    PellanView view = loadedView(Pellan::notifications(), threadRows(2));
    view.cutOffNotice = CutOffNotice{u"50+"_s, CutOffNotice::LoadMore{}};
    return view;
}

// Each load-more control, behind one face.
struct Control {
    // Virtual so that deleting through std::unique_ptr<Control> also destroys the ControlOf and
    // its widget.
    virtual ~Control() = default;
    virtual LoadMoreControl& control() = 0;
};

template <typename Widget>
struct ControlOf : Control {
    // The widget is built from the card's environment and model, then shown 300 wide before any
    // test reads it.
    explicit ControlOf(CardWorld& card)
        : widget(card.world.environment, card.model, cutOffView()) {
        showAt(widget, 300);
    }
    LoadMoreControl& control() override { return widget; }
    Widget widget;
};

using MakeControl = std::unique_ptr<Control> (*)(CardWorld&);

// The parameter is a plain function pointer, so each factory must be a lambda without captures.
class LoadMore : public testing::TestWithParam<MakeControl> {};

// A click switches the title to "Loading…" and disables the control at once. Two more attempts, a
// click and a direct click(), send nothing, so the model sees exactly one load. takeCalls then
// lists only calls made since the previous take.
TEST_P(LoadMore, ShowsLoadingAtOnceAndSendsOneLoadUntilItReturns) {
    CardWorld card;
    card.model.loadGate.emplace();
    std::unique_ptr<Control> made = GetParam()(card);
    LoadMoreControl& control = made->control();
    EXPECT_EQ(control.title(), u"Load more"_s);
    EXPECT_EQ(control.accessibleDescription(), u"Lists more of Notifications"_s);

    clickAt(control, control.rect().center());
    EXPECT_EQ(control.title(), u"Loading…"_s);
    EXPECT_TRUE(control.isLoading());
    EXPECT_FALSE(control.isEnabled());
    clickAt(control, control.rect().center());
    control.click();
    EXPECT_EQ(card.takeCalls(), QStringList{u"loadMore notifications"_s});

    // The load ends without a new state (it failed): the control is itself again.
    card.model.loadGate->open();
    settle();
    EXPECT_EQ(control.title(), u"Load more"_s);
    EXPECT_TRUE(control.isEnabled());
    clickAt(control, control.rect().center());
    EXPECT_EQ(card.takeCalls(), QStringList{u"loadMore notifications"_s});
}

// Even when the model's load throws, the control leaves its busy state once pending work is
// settled.
TEST_P(LoadMore, ALoadThatThrowsStillEndsTheBusyState) {
    CardWorld card;
    card.model.loadThrows = true;
    std::unique_ptr<Control> made = GetParam()(card);
    LoadMoreControl& control = made->control();
    control.click();
    settle();
    EXPECT_FALSE(control.isLoading());
    EXPECT_TRUE(control.isEnabled());
}

// The control is destroyed while its load is held open. The test passes if finishing that load
// does nothing beyond the one call already recorded.
TEST_P(LoadMore, AControlGoneBeforeItsLoadEndsIsLeftAlone) {
    CardWorld card;
    card.model.loadGate.emplace();
    std::unique_ptr<Control> made = GetParam()(card);
    made->control().click();
    made.reset();
    card.model.loadGate->open();
    settle();
    EXPECT_EQ(card.takeCalls(), QStringList{u"loadMore notifications"_s});
}

// The unary plus turns each captureless lambda into the MakeControl function pointer the suite
// takes.
INSTANTIATE_TEST_SUITE_P(ButtonAndPill, LoadMore,
                         testing::Values(
                             +[](CardWorld& card) -> std::unique_ptr<Control> {
                                 return std::make_unique<ControlOf<LoadMoreButton>>(card);
                             },
                             +[](CardWorld& card) -> std::unique_ptr<Control> {
                                 return std::make_unique<ControlOf<LoadMorePill>>(card);
                             }));

// A control inside a larger window, so that the pointer can come to it from outside.
template <typename Widget>
struct Hosted {
    // host is declared before widget, so it already exists when widget is constructed as its
    // child; Qt's parent ownership deletes the widget with host.
    explicit Hosted(CardWorld& card)
        : widget(new Widget(card.world.environment, card.model, cutOffView(), &host)) {
        const QSize size = widget->sizeHint();
        // The control is at least 200 wide and sits 20 in from the window's top-left, with a 20
        // margin on every side.
        widget->setGeometry(20, 20, std::max(size.width(), 200), size.height());
        host.resize(widget->width() + 40, widget->height() + 40);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        // (5, 5) lies in the margin, so the pointer starts outside the control.
        hoverAt(host, QPoint(5, 5));
    }
    QWidget host;
    Widget* widget;
};

// The button uses the accent colour and is highlighted only while hovered. Once a click starts a
// load, the highlight goes and the text takes the secondary style.
TEST(LoadMoreButton, HighlightsLikeARowWhileHoveredAndNotLoading) {
    CardWorld card;
    card.model.loadGate.emplace();
    Hosted<LoadMoreButton> hosted(card);
    LoadMoreButton& button = *hosted.widget;
    EXPECT_EQ(button.textColour(), accentColour());
    EXPECT_FALSE(button.isHighlighted());
    hoverAt(button, button.rect().center());
    EXPECT_TRUE(button.isHighlighted());
    button.click();
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(button.textColour(), card.world.environment.style(ViewEnvironment::Level::secondary));
    // A row's height: the text with the scaled 7 (8 at the standard size) above and below.
    EXPECT_EQ(
        button.height(),
        std::ceil(QFontMetricsF(card.world.environment.font(TypeScale::Role::body)).height() + 16));
    // Opening the gate lets the held load end before the card is destroyed.
    card.model.loadGate->open();
}

// The capsule fill is 0.12 at rest and 0.18 when hovered, then back to 0.12 after a click starts a
// load, though the pointer has not moved.
TEST(LoadMorePill, FillsItsCapsuleMoreWhileHovered) {
    CardWorld card;
    card.model.loadGate.emplace();
    Hosted<LoadMorePill> hosted(card);
    LoadMorePill& pill = *hosted.widget;
    EXPECT_EQ(pill.fillOpacity(), 0.12);
    hoverAt(pill, pill.rect().center());
    EXPECT_EQ(pill.fillOpacity(), 0.18);
    pill.click();
    EXPECT_EQ(pill.fillOpacity(), 0.12);
    card.model.loadGate->open();
}

struct MarkCase {
    const char* name;
    EmptyList::Mark mark;
    TextSize size;
    const char* symbol;
    QColor colour;
    qreal diameter;
};

using pellans::test::PrintTo;

class EmptyMark : public testing::TestWithParam<MarkCase> {};

// The message is shown 320 wide, so a centred mark circle has its centre at x = 160.
TEST_P(EmptyMark, DrawsItsMarkOnAFaintCircle) {
    const MarkCase& c = GetParam();
    CardWorld card(c.size);
    PellanView view = loadedView(Pellan::notifications(), {});
    const EmptyList empty{c.mark, u"All caught up"_s, u"Nothing needs you."_s};
    EmptyListMessage message(card.world.environment, card.model, view, empty);
    showAt(message, 320);
    EXPECT_EQ(message.markSymbol(), QString::fromUtf8(c.symbol));
    EXPECT_EQ(message.markColour(), c.colour);
    EXPECT_EQ(message.markCircle().width(), c.diameter);
    EXPECT_EQ(message.markCircle().center().x(), 160);
}

// The name generator uses each case's name for the test name.
INSTANTIATE_TEST_SUITE_P(
    Marks, EmptyMark,
    testing::Values(MarkCase{"allDoneSmall", EmptyList::Mark::allDone, TextSize::small, "checkmark",
                             QColor(0x3f, 0xb9, 0x50), 36},
                    MarkCase{"moreToLoadExtraLarge", EmptyList::Mark::moreToLoad,
                             TextSize::extraLarge, "tray", withOpacity(Qt::white, 0.6), 54}),
    [](const auto& info) { return std::string(info.param.name); });

// The pill appears only for a LoadMore cut-off notice; after setMessage with a Note notice, pill()
// returns nullptr.
TEST(EmptyListMessage, CarriesThePillOnlyWhileMoreCanBeLoaded) {
    CardWorld card;
    PellanView view = loadedView(Pellan::notifications(), {});
    const EmptyList empty{EmptyList::Mark::moreToLoad, u"No unread threads"_s,
                          u"Older ones may be unread."_s};
    view.cutOffNotice = CutOffNotice{u"50+"_s, CutOffNotice::LoadMore{}};
    EmptyListMessage message(card.world.environment, card.model, view, empty);
    showAt(message, 320);
    ASSERT_NE(message.pill(), nullptr);
    EXPECT_EQ(message.pill()->accessibleDescription(), u"Lists more of Notifications"_s);
    EXPECT_EQ(message.title()->text(), u"No unread threads"_s);
    EXPECT_EQ(message.detail()->palette().color(QPalette::WindowText),
              withOpacity(Qt::white, 0.42));

    view.cutOffNotice = CutOffNotice{u"1000+"_s, CutOffNotice::Note{u"GitHub lists no more."_s}};
    message.setMessage(view, empty);
    EXPECT_EQ(message.pill(), nullptr);
}

// The hint is white at 0.42 opacity in the body font's pixel size. When increased contrast is
// turned on, its colour becomes the secondary style.
TEST(Hint, IsFaintAndTakesTheSecondaryStyleUnderIncreasedContrast) {
    CardWorld card;
    Hint hint(card.world.environment, u"Not loaded yet."_s);
    EXPECT_EQ(hint.colour(), withOpacity(Qt::white, 0.42));
    EXPECT_EQ(hint.font().pixelSize(),
              card.world.environment.font(TypeScale::Role::body).pixelSize());
    card.world.accessibility.setIncreasedContrast(true);
    EXPECT_EQ(hint.colour(), card.world.environment.style(ViewEnvironment::Level::secondary));
}

// The pill's width is ceil(text advance + 12), six each side, and its height is ceil(line height +
// 2). An advance of 20.3 thus gives a width of 33.
TEST(CountPill, PadsItsTextSixAcrossAndOneAbove) {
    CardWorld card;
    CountPill pill(card.world.environment, u"50+"_s);
    const QFont font = pill.textFont();
    EXPECT_EQ(pill.sizeHint(),
              QSize(int(std::ceil(QFontMetricsF(font).horizontalAdvance(u"50+"_s) + 12)),
                    int(std::ceil(QFontMetricsF(font).height() + 2))));
}

// While the run is ongoing, the spinner shows and the close button is hidden. The accessible
// element is named by the status text, has no children and offers no actions. Once the run has
// ended, close shows at the right edge, and both a click and the accessible "Close" action call
// the callback.
TEST(RunStatusLine, SpinsWhileTheRunGoesOnAndOffersCloseOnceItEnded) {
    CardWorld card;
    int closed = 0;
    HeadingStatus status{u"Unsubscribing… 3 of 40"_s, false, NotchCommand::cancelAllThreads()};
    RunStatusLine line(card.world.environment, status, [&closed] { ++closed; });
    showAt(line, 320);
    EXPECT_TRUE(line.spinner()->isVisible());
    EXPECT_FALSE(line.closeButton()->isVisible());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&line);
    EXPECT_EQ(spoken->text(QAccessible::Name), status.text);
    EXPECT_EQ(spoken->childCount(), 0);
    EXPECT_TRUE(spoken->actionInterface()->actionNames().isEmpty());

    status = HeadingStatus{u"Unsubscribed from 40 threads"_s, true, status.close};
    line.setStatus(status);
    relayout(line);
    EXPECT_FALSE(line.spinner()->isVisible());
    ASSERT_TRUE(line.closeButton()->isVisible());
    // geometry().right() is the last pixel column, so width - 1 means the button touches the right
    // edge.
    EXPECT_EQ(line.closeButton()->geometry().right(), line.width() - 1);
    EXPECT_EQ(line.closeButton()->name(), u"Close"_s);
    clickAt(*line.closeButton(), line.closeButton()->rect().center());
    EXPECT_EQ(closed, 1);
    spoken->actionInterface()->doAction(u"Close"_s);
    EXPECT_EQ(closed, 2);
}

// At width 220 the long status wraps to two lines and the last one ends in "…".
TEST(RunStatusLine, WrapsALongTextToTwoLinesAtMost) {
    CardWorld card;
    HeadingStatus status{
        u"Paused until 14:05 after GitHub's rate limit: 120 of 400 threads unsubscribed so far, "
        "the rest follow once the limit resets, then the list refreshes"_s,
        false, NotchCommand::cancelAllThreads()};
    RunStatusLine line(card.world.environment, status, [] {});
    showAt(line, 220);
    ASSERT_EQ(line.lines().size(), 2);
    EXPECT_TRUE(line.lines().last().endsWith(u"…"_s));
    const QFontMetricsF metrics(card.world.environment.font(TypeScale::Role::caption));
    // For two caption lines, the height is one line spacing plus one line height, rounded up.
    EXPECT_EQ(line.height(), std::ceil(metrics.lineSpacing() + metrics.height()));
}

} // namespace loadmoretest
