/*
 * Exercises the item-row canvas and the standalone dismiss button through real mouse events,
 * accessibility interfaces and rendered pixels. The ItemRows fixture builds a ViewWorld, fills a
 * RowCanvas with one ItemRowPainter per view, sizes the canvas to the height its rows need at the
 * chosen width, and shows it. Tests then read each row's computed layout to aim clicks and hovers.
 * They check the opens and dismissals recorded in world.actions, the canvas's hover state,
 * tooltips, detail-line placement, elision and sizes per text size. Fades are stepped with
 * world.advance instead of waiting in real time.
 */
#include "app/notchviews/DismissButton.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ViewColours.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace itemrowtest {

// One canvas of item rows in a shown window, driven by QTest.
struct ItemRows {
    // The width defaults to 380 and the text size to standard; every geometric expectation below
    // depends on the width in force here.
    explicit ItemRows(QList<ItemRowView> views, int width = 380, TextSize size = TextSize::standard)
        : world(size)
        , canvas(world.environment, world.actions) {
        // Answer avatar downloads with nothing, so painting never fails the test.
        world.transport->setHandler([](const HTTPRequest&) { return HTTPResponse{404, {}, {}}; });
        set(views);
        // The first resize gives the canvas its width; the second sets the height the rows ask for
        // at that same width.
        canvas.resize(width, 10);
        canvas.resize(width, canvas.heightForWidth(width));
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    // Let the avatar downloads that painting started finish, so none is left hanging.
    ~ItemRows() {
        // Ten turns of the event loop give queued replies, here all 404s, the chance to be
        // delivered before the canvas is destroyed.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    // The flag in each entry is computed before its push, so it is false for the first row and
    // true for every later one. setRows replaces all rows at once; later tests show that hover and
    // accessible children follow row identity across calls.
    void set(const QList<ItemRowView>& views) {
        std::vector<RowEntry> entries;
        for (const ItemRowView& view : views)
            entries.push_back({std::make_unique<ItemRowPainter>(view), !entries.empty()});
        canvas.setRows(std::move(entries));
    }

    // The cast holds because set only ever adds ItemRowPainter entries.
    ItemRowPainter& row(int index) {
        return *static_cast<ItemRowPainter*>(canvas.painterAt(index));
    }
    // The layout is computed for the row's current width, so it matches what the canvas paints and
    // hit-tests.
    const ItemRowPainter::Layout& layout(int index) {
        return row(index).layout(canvas.rowRect(index).width(), world.environment);
    }
    // A point of a row's own rectangle, in the canvas.
    QPoint at(int index, QPointF local) {
        // For example, a row whose rectangle starts at (0, 60) and a local point of (2, 30.4)
        // gives the canvas point (2, 90), since toPoint rounds.
        return (canvas.rowRect(index).topLeft() + local).toPoint();
    }
    // Hover goes through the window handle so the canvas sees a real pointer move; click goes
    // straight to the widget.
    void hover(QPoint point) { QTest::mouseMove(canvas.windowHandle(), point); }
    void click(QPoint point) { QTest::mouseClick(&canvas, Qt::LeftButton, {}, point); }

    // world must be declared before canvas: members are initialised in declaration order, and
    // canvas's initialiser reads world.environment and world.actions.
    ViewWorld world;
    RowCanvas canvas;
};

// A plain click on row 1's main button opens item "2" with no thread id and dismisses nothing.
TEST(ItemRow, ClickOpensTheItemWithoutAThread) {
    ItemRows rows({itemRow(u"1"_s), itemRow(u"2"_s)});
    rows.click(rows.at(1, rows.layout(1).main.center()));
    ASSERT_EQ(rows.world.actions.opened.size(), 1);
    EXPECT_EQ(rows.world.actions.opened[0].url, itemRow(u"2"_s).url);
    EXPECT_EQ(rows.world.actions.opened[0].threadId, std::nullopt);
    EXPECT_TRUE(rows.world.actions.dismissed.isEmpty());

    // The whole label takes clicks, not only what is drawn: the blank under the avatar too.
    const auto& l = rows.layout(0);
    // x = 2 lies at the row's left edge, in the blank below the avatar; the click still counts as
    // the second open.
    rows.click(rows.at(0, QPointF(2, l.main.bottom() - 1)));
    EXPECT_EQ(rows.world.actions.opened.size(), 2);
    // A press on one row and a release on another is no click.
    QTest::mousePress(&rows.canvas, Qt::LeftButton, {}, rows.at(0, l.main.center()));
    // Both points use row 0's local centre, but in different rows, so press and release fall on
    // different row identities.
    QTest::mouseRelease(&rows.canvas, Qt::LeftButton, {}, rows.at(1, l.main.center()));
    EXPECT_EQ(rows.world.actions.opened.size(), 2);
}

// The dismiss button is hidden until its row is hovered. A click on its spot before that neither
// dismisses nor falls through to open the item.
TEST(ItemRow, DismissTakesClicksOnlyWhileTheRowIsHovered) {
    ItemRows rows({itemRow(u"1"_s)});
    const QPoint dismiss = rows.at(0, rows.layout(0).dismiss.center());

    rows.click(dismiss);
    EXPECT_TRUE(rows.world.actions.dismissed.isEmpty()) << "hidden: takes no clicks";
    EXPECT_TRUE(rows.world.actions.opened.isEmpty()) << "nor does the row behind it";

    rows.hover(dismiss);
    ASSERT_EQ(rows.canvas.hoveredRow(), u"1"_s);
    const RowState state = rows.canvas.rowState(u"1"_s);
    // The hovered part is dismiss, so overMain is false even though the row itself is hovered.
    EXPECT_EQ(state.hover.part, RowHit::Part::dismiss);
    EXPECT_FALSE(state.overMain()) << "the highlight and link colour follow the main button only";
    rows.click(dismiss);
    EXPECT_EQ(rows.world.actions.dismissed, QList<Url>{itemRow(u"1"_s).url});
    EXPECT_TRUE(rows.world.actions.opened.isEmpty());
}

// The fade starts at 0 and is still between 0.5 and 1 after 0.06 s, which is half its 0.12 s
// length. That is the eased-out shape. It reaches exactly 1 by 0.13 s.
TEST(ItemRow, HoverHighlightsTheMainButtonAndFadesTheDismissButtonIn) {
    ItemRows rows({itemRow(u"1"_s), itemRow(u"2"_s)});
    rows.hover(rows.at(0, rows.layout(0).main.center()));
    RowState state = rows.canvas.rowState(u"1"_s);
    EXPECT_TRUE(state.overMain());
    EXPECT_DOUBLE_EQ(state.hoverFade, 0) << "the fade starts at once but takes 0.12 s";
    rows.world.advance(0.06);
    EXPECT_GT(rows.canvas.rowState(u"1"_s).hoverFade, 0.5) << "eased out: fast at first";
    EXPECT_LT(rows.canvas.rowState(u"1"_s).hoverFade, 1);
    rows.world.advance(0.07);
    EXPECT_DOUBLE_EQ(rows.canvas.rowState(u"1"_s).hoverFade, 1);

    // Moving to the next row moves the hover by row identity.
    rows.hover(rows.at(1, rows.layout(1).main.center()));
    EXPECT_EQ(rows.canvas.hoveredRow(), u"2"_s);
    EXPECT_FALSE(rows.canvas.rowState(u"1"_s).hovered);
    // After 0.2 s, well past 0.12 s, row "1"'s fade is back to exactly 0 once the hover has left
    // it.
    rows.world.advance(0.2);
    EXPECT_DOUBLE_EQ(rows.canvas.rowState(u"1"_s).hoverFade, 0);

    // A new rendering that keeps the row keeps its hover; one without it drops it.
    rows.set({itemRow(u"2"_s)});
    EXPECT_EQ(rows.canvas.hoveredRow(), u"2"_s);
    rows.set({itemRow(u"3"_s)});
    EXPECT_EQ(rows.canvas.hoveredRow(), std::nullopt);
}

// With no dismiss, the layout's dismiss rectangle is empty and the main button takes the full row
// width. The row also drops the "Dismiss" accessible action, while the neighbouring row keeps it.
TEST(ItemRow, WithoutDismissThereIsNoButtonAndNoNamedAction) {
    ItemRowView view = itemRow(u"1"_s);
    view.dismiss.reset();
    ItemRows rows({view, itemRow(u"2"_s)});
    const auto& l = rows.layout(0);
    EXPECT_TRUE(l.dismiss.isEmpty());
    EXPECT_DOUBLE_EQ(l.main.width(), rows.canvas.rowRect(0).width())
        << "the main button spans the row";
    EXPECT_TRUE(rows.row(0).actionNames().isEmpty());
    EXPECT_EQ(rows.row(1).actionNames(), QStringList{u"Dismiss"_s});

    // At the right edge, hovered, a click opens the item instead.
    const QPoint corner = rows.at(0, QPointF(l.main.right() - 2, l.main.top() + 4));
    rows.hover(corner);
    rows.click(corner);
    EXPECT_EQ(rows.world.actions.opened.size(), 1);
    EXPECT_TRUE(rows.world.actions.dismissed.isEmpty());
}

// The canvas exposes one accessible Button per row, named by its spoken label and parented to the
// canvas. Its actions are press, plus "Dismiss" only when the row has a dismiss. Both actions run
// without any hover.
TEST(ItemRow, OneAccessibleButtonPerRowWithLabelPressAndDismiss) {
    ItemRowView plain = itemRow(u"2"_s);
    plain.dismiss.reset();
    ItemRows rows({itemRow(u"1"_s), plain});
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&rows.canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->childCount(), 2);

    QAccessibleInterface* first = canvas->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), itemRow(u"1"_s).spokenLabel);
    EXPECT_EQ(first->parent(), canvas);
    EXPECT_EQ(canvas->indexOfChild(first), 0);
    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), u"Dismiss"_s}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(u"Dismiss"_s);
    EXPECT_EQ(rows.world.actions.opened.size(), 1);
    EXPECT_EQ(rows.world.actions.dismissed, QList<Url>{itemRow(u"1"_s).url})
        << "the named action works without hover";

    EXPECT_EQ(canvas->child(1)->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});

    // A row that leaves takes its accessible button with it.
    rows.set({plain});
    EXPECT_EQ(canvas->childCount(), 1);
    EXPECT_EQ(canvas->child(0)->text(QAccessible::Name), plain.spokenLabel);
}

// Tooltips come from the point within the row. The avatar names the person, the reference gives
// its full form, the checks give a count sentence, and the second chip and the dismiss give their
// own texts. A point on the title gives an empty string. The last argument is passed as nullptr
// throughout.
TEST(ItemRow, TooltipsNameWhatIsCut) {
    ItemRows rows({itemRow(u"1"_s)});
    auto& row = rows.row(0);
    const auto& l = rows.layout(0);
    const qreal width = rows.canvas.rowRect(0).width();
    const auto tip = [&](QPointF point) {
        return row.tooltip(point, width, rows.world.environment, nullptr);
    };
    EXPECT_EQ(tip(l.avatar.center()), u"mona"_s);
    EXPECT_EQ(tip(l.referenceAndAge.rect.center()), u"octo/api#1"_s);
    EXPECT_EQ(tip(l.signalLine.checksRect.center()), u"3 of 5 checks passed"_s);
    EXPECT_EQ(tip(l.chips.at(1).rect.center()), u"needs review"_s);
    EXPECT_EQ(tip(l.dismiss.center()), u"Hide until it changes"_s);
    EXPECT_EQ(tip(l.titleOrigin + QPointF(4, 4)), QString());
}

TEST(ItemRow, DetailLinesByReason) {
    // Without a reason: one line, reference and age leading, the signals at the trailing edge.
    ItemRowView plain = itemRow(u"1"_s);
    ItemRowView reasonAbove = reasonRow(u"2"_s);
    ItemRowView reasonAlone = reasonRow(u"3"_s);
    reasonAlone.signalsBelow = false;
    // Row 0 has no reason; row 1 has one with signals below it; row 2 has one without them.
    ItemRows rows({plain, reasonAbove, reasonAlone});

    const auto& one = rows.layout(0);
    EXPECT_FALSE(one.hasReason);
    EXPECT_TRUE(one.hasSignals);
    EXPECT_DOUBLE_EQ(one.signalLine.rect.top(), one.referenceAndAge.rect.top());
    EXPECT_NEAR(one.signalLine.rect.right(), one.main.right(), 0.01);
    // The gap between the reference and the signals is at least 10 scaled to the text size, with
    // 0.01 allowed for rounding.
    EXPECT_GE(one.signalLine.rect.left() - one.referenceAndAge.rect.right(),
              rows.world.environment.scaled(10) - 0.01);

    const auto& two = rows.layout(1);
    EXPECT_TRUE(two.hasReason);
    EXPECT_TRUE(two.hasSignals);
    EXPECT_GT(two.signalLine.rect.top(), two.reasonRest.top()) << "the signals stand below";
    EXPECT_DOUBLE_EQ(two.signalLine.rect.left(), two.reasonReference.left());

    const auto& three = rows.layout(2);
    EXPECT_TRUE(three.hasReason);
    EXPECT_FALSE(three.hasSignals) << "no status, no checks";
    // Without its signal line, the third row is shorter than the second.
    EXPECT_LT(three.height, two.height);
}

// reasonTexts splits a reason into reference prefix, name and rest, where the rest ends with the
// age. With a notifier of 12 characters, "Ada Lovelace commented" yields the name plus "
// commented". Without a notifier the whole text fills the middle. Text shorter than the name, such
// as "Ada", leaves only the age in the rest.
TEST(ItemRow, ReasonTextsSplitAtTheNotifiersLength) {
    const struct {
        const char* name;
        ItemRowView::Reason reason;
        ItemRowPainter::ReasonTexts texts;
    } cases[] = {
        {"notifier",
         {u"Ada Lovelace commented"_s, u"Ada Lovelace"_s},
         {u"ENG-12 · "_s, u"Ada Lovelace"_s, u" commented · 1h"_s}},
        {"no notifier",
         {u"Assigned to you"_s, std::nullopt},
         {u"ENG-12 · "_s, u"Assigned to you"_s, u" · 1h"_s}},
        {"text shorter than the name",
         {u"Ada"_s, u"Ada Lovelace"_s},
         {u"ENG-12 · "_s, u"Ada Lovelace"_s, u" · 1h"_s}},
    };
    for (const auto& c : cases) {
        ItemRowView row = reasonRow();
        row.reason = c.reason;
        EXPECT_EQ(ItemRowPainter::reasonTexts(row), c.texts) << c.name;
    }
}

// At width 320, the long notifier name gives way first, ending in "…", while the reference and the
// rest stay whole. In the plain row the reference gives way; the age tail and the signals' ideal
// width stay, and the title wraps to at most two lines.
TEST(ItemRow, TheFirstToGiveWayIsTheNameThenTheReference) {
    ItemRowView reason = reasonRow(u"1"_s);
    reason.reason = ItemRowView::Reason{u"Alexandra Constantinople-Montgomery commented"_s,
                                        u"Alexandra Constantinople-Montgomery"_s};
    ItemRowView plain = itemRow(u"2"_s);
    plain.reference = {u"a-very-long-repository-name-indeed#12345"_s, u"octo/long#12345"_s};
    plain.status->text = u"Draft"_s;
    ItemRows rows({reason, plain}, 320);

    const auto& r = rows.layout(0);
    EXPECT_TRUE(r.reason.name.endsWith(u"…"_s)) << r.reason.name.toStdString();
    EXPECT_EQ(r.reason.reference, u"ENG-12 · "_s);
    EXPECT_EQ(r.reason.rest, u" commented · 1h"_s);
    EXPECT_LE(r.reasonRest.right(), r.main.right() + 0.01);

    const auto& p = rows.layout(1);
    EXPECT_TRUE(p.referenceAndAge.reference.endsWith(u"…"_s));
    EXPECT_EQ(p.referenceAndAge.tail, u" · 2h"_s) << "the age stays whole";
    EXPECT_NEAR(p.signalLine.rect.width(),
                SignalsLayout::idealWidth(plain.status, plain.checks, rows.world.environment), 0.01)
        << "the signals keep their size";
    EXPECT_LE(p.title.lines.size(), 2);
}

// A failing check line is one glyph plus 2 wider than the same line pending, the room for its
// cross.
TEST(ItemRow, FailingChecksDrawACrossBeforeTheirText) {
    ItemRowView failing = itemRow(u"1"_s);
    failing.status.reset();
    ItemRowView pending = failing;
    pending.id = u"2"_s;
    pending.checks->tone = CiStatus::pending;
    ItemRows rows({failing, pending});
    const auto& f = rows.layout(0).signalLine;
    const auto& p = rows.layout(1).signalLine;
    const qreal glyph = rows.world.environment.typeScale().pixelSize(TypeScale::Role::glyph);
    EXPECT_NEAR(f.checksRect.width(), p.checksRect.width() + glyph + 2, 0.01);

    // The cross is drawn in the failure colour where the pending text has its first digit.
    QImage image(rows.canvas.size(), QImage::Format_ARGB32_Premultiplied);
    // The canvas is rendered onto black, so only pixels the row paints can pass the red test.
    image.fill(Qt::black);
    rows.canvas.render(&image);
    // Counts pixels whose red exceeds 180 and green is under 110, in a strip one glyph wide at the
    // left of the area. That strip is where the cross sits for failing checks and the first digit
    // for pending ones.
    const auto redPixels = [&](const QRectF& area) {
        int count = 0;
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.left() + glyph); ++x)
                if (QColor(image.pixel(x, y)).red() > 180 &&
                    QColor(image.pixel(x, y)).green() < 110)
                    ++count;
        return count;
    };
    EXPECT_GT(redPixels(f.checksRect.translated(rows.canvas.rowRect(0).topLeft())), 4);
    EXPECT_EQ(redPixels(p.checksRect.translated(rows.canvas.rowRect(1).topLeft())), 0);
}

// For each of the four text sizes, in order, the avatar and dismiss sides are 18, 21, 23 and 27.
// The avatar top is one below insets 7, 8, 9 and 11, the canvas reach is 6 to 9, and every row
// height is strictly taller than the one before.
TEST(ItemRow, HeightsGrowWithTheTextSize) {
    std::array<qreal, 4> heights{};
    const std::array<qreal, 4> sides{18, 21, 23, 27};
    const std::array<qreal, 4> insets{7, 8, 9, 11};
    const std::array<qreal, 4> reaches{6, 7, 8, 9};
    for (int i = 0; i < 4; ++i) {
        ItemRows rows({itemRow(u"1"_s)}, 380, allTextSizes[i]);
        const auto& l = rows.layout(0);
        heights[size_t(i)] = l.height;
        EXPECT_DOUBLE_EQ(l.avatar.width(), sides[size_t(i)]);
        EXPECT_DOUBLE_EQ(l.dismiss.width(), sides[size_t(i)]);
        EXPECT_DOUBLE_EQ(l.avatar.top(), insets[size_t(i)] + 1);
        EXPECT_DOUBLE_EQ(rows.canvas.reach(), reaches[size_t(i)]);
        if (i > 0) {
            EXPECT_GT(heights[size_t(i)], heights[size_t(i - 1)]);
        }
    }
}

} // namespace itemrowtest

namespace itemrowtest {

// At the large size the button's hint is 23 by 23, and it drops to 18 by 18 once the environment
// switches to small, so the hint follows later text-size changes. Its geometry starts at (20, 20),
// so (30, 30) is over it and (5, 5) is not. The click at (2, 2) shows the square's corner takes
// clicks.
TEST(DismissButtonWidget, HoverFillsAndAClickDismisses) {
    ViewWorld world(TextSize::large);
    QWidget window;
    window.resize(80, 60);
    auto* button = new DismissButton(world.environment, u"Hide the note"_s, &window);
    button->setGeometry(QRect(QPoint(20, 20), button->sizeHint()));
    EXPECT_EQ(button->sizeHint(), QSize(23, 23)) << "18, scaled";
    EXPECT_EQ(button->toolTip(), u"Hide the note"_s);
    int dismissed = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++dismissed; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_FALSE(button->isHovered());
    QTest::mouseMove(window.windowHandle(), QPoint(30, 30));
    EXPECT_TRUE(button->isHovered());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(dismissed, 1) << "the whole square takes clicks";
    QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    EXPECT_FALSE(button->isHovered());

    world.environment.setTextSize(TextSize::small);
    EXPECT_EQ(button->sizeHint(), QSize(18, 18));
}

} // namespace itemrowtest
