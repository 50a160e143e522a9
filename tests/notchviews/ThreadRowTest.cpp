/*
 * Tests thread rows as ThreadRowPainter draws them on a bare RowCanvas, without the card's menu
 * layer, along with ThreadActionCluster, the action buttons and the kind glyphs. ThreadRows builds
 * the canvas for a list of views and drives it with the pointer. The painters report clicks to
 * LoggingActions and menu opens to FakeMenus, which write to one CallLog, so each test checks an
 * ordered list of calls. Layout values come from ThreadRowPainter::layout at the row's width and
 * the world's text size, and hover state comes from RowCanvas::rowState, advanced on the ViewWorld
 * clock.
 */
#include "app/notchviews/KindGlyphs.h"
#include "app/notchviews/ThreadActionCluster.h"
#include "app/notchviews/ThreadRowPainter.h"
#include "app/notchviews/ViewColours.h"
#include "core/model/PathData.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/testsupport/Async.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace threadrowtest {

TypeScale scaleOf(TextSize size) {
    return TypeScale{size, false};
}

// Collects the buttons' names in their left-to-right order.
QStringList names(const QList<ThreadActionCluster::Button>& buttons) {
    QStringList out;
    for (const auto& button : buttons)
        out.append(button.name);
    return out;
}

// A bare canvas of thread rows, without the card's layers.
struct ThreadRows {
    // Every painter gets the fixture's FakeMenus, and the entry flag is false for every row. The
    // canvas is sized from heightForWidth, so all rows are laid out and shown.
    explicit ThreadRows(QList<ThreadRowView> views, int width = 380,
                        TextSize size = TextSize::standard)
        : world(size)
        , canvas(world.environment, actions) {
        // Every request gets a 404.
        world.transport->setHandler([](const HTTPRequest&) { return HTTPResponse{404, {}, {}}; });
        std::vector<RowEntry> entries;
        for (const ThreadRowView& view : views)
            entries.push_back({std::make_unique<ThreadRowPainter>(view, &menus), false});
        canvas.setRows(std::move(entries));
        canvas.resize(width, canvas.heightForWidth(width));
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    // The destructor body runs before any member is destroyed, so settle runs while the canvas and
    // world still exist.
    ~ThreadRows() { settle(); }

    // The static_cast holds only because the constructor put a ThreadRowPainter at every index.
    ThreadRowPainter& row(int index) {
        return *static_cast<ThreadRowPainter*>(canvas.painterAt(index));
    }
    const ThreadRowPainter::Layout& layout(int index) {
        return row(index).layout(canvas.rowRect(index).width(), world.environment);
    }
    // Turns a point in a row's own coordinates into canvas coordinates.
    QPoint at(int index, QPointF local) {
        return (canvas.rowRect(index).topLeft() + local).toPoint();
    }
    // Half a second on the world's clock lets the hover fade finish, as GesturesReachTheModel
    // checks with a fade above 0.99.
    void hover(QPoint point) {
        QTest::mouseMove(canvas.windowHandle(), point);
        world.advance(0.5);
    }
    // Hovering first lets the row reach its hovered state before the press lands.
    void click(QPoint point) {
        hover(point);
        QTest::mouseClick(canvas.windowHandle(), Qt::LeftButton, {}, point);
    }

    // Members are built in this order. log exists before actions and menus, which take it, and
    // actions exists before canvas, which the constructor hands it. Moving canvas above them would
    // give it an unbuilt object.
    ViewWorld world;
    CallLog log;
    LoggingActions actions{log};
    FakeMenus menus{log};
    RowCanvas canvas;
};

TEST(ThreadActionCluster, WidthFollowsTheTextSizeAndTheOfferCount) {
    struct Case {
        TextSize size;
        qreal two;
        qreal three;
    };
    // At standard size, two offers take 64 and three take 94. The extra 30 is one 25-wide button
    // plus a 5 gap, as measured in the next test.
    const Case cases[] = {
        {TextSize::small, 56, 82},
        {TextSize::standard, 64, 94},
        {TextSize::large, 73, 107},
        {TextSize::extraLarge, 83, 122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size));
        const TypeScale scale = scaleOf(c.size);
        EXPECT_EQ(ThreadActionCluster::width(2, scale), c.two);
        EXPECT_EQ(ThreadActionCluster::width(3, scale), c.three);
        // A count of zero or less gives no width at all.
        EXPECT_EQ(ThreadActionCluster::width(0, scale), 0);
        EXPECT_EQ(ThreadActionCluster::width(-1, scale), 0);
        // The cluster's own plate plus the gap before it.
        ThreadActionCluster cluster{u"1"_s, threadActionOffers(true, u"x"_s), false, {}};
        // threadActionOffers with true gives three buttons (Done, Mark as read and More actions),
        // so the plate plus the scaled 6 gap matches the three-offer width.
        EXPECT_EQ(cluster.rect(QPointF(300, 0), scale).width() + scale.scaled(6), c.three);
    }
}

TEST(ThreadActionCluster, ButtonsFollowTheOffersWithMoreActionsLast) {
    const TypeScale scale = scaleOf(TextSize::standard);
    ThreadActionCluster unread{u"1"_s, threadActionOffers(true, u"api#1"_s), false,
                               u"More actions for api#1"_s};
    // The cluster is anchored at its right edge: x 300 here, with the last button ending at 299.
    const auto buttons = unread.buttons(QPointF(300, 3), scale);
    EXPECT_EQ(names(buttons), (QStringList{u"Done"_s, u"Mark as read"_s, u"More actions"_s}));
    // Done hovers in its own green; Mark as read and More actions use the primary style.
    EXPECT_EQ(buttons.at(0).hoverStyle, HoverStyle::of(QColor(0x3f, 0xb9, 0x50)));
    EXPECT_EQ(buttons.at(1).hoverStyle, HoverStyle::primary());
    EXPECT_EQ(buttons.at(2).hoverStyle, HoverStyle::primary());
    EXPECT_EQ(buttons.at(1).glyph.factor, 0.9) << "the envelope is drawn at 90 %";
    EXPECT_EQ(buttons.at(2).label, u"More actions for api#1"_s);
    EXPECT_EQ(buttons.at(2).value, u"collapsed"_s);
    EXPECT_FALSE(buttons.at(2).isOn);
    EXPECT_EQ(buttons.at(2).rect.right(), 299) << "1 of padding inside the plate";
    EXPECT_EQ(buttons.at(0).rect.width(), 25);
    EXPECT_EQ(buttons.at(1).rect.left() - buttons.at(0).rect.right(), 5);

    // Without the unread flag there is no Mark as read. The third argument marks the row's menu as
    // open, so More actions is on and reads expanded.
    ThreadActionCluster read{u"2"_s, threadActionOffers(false, u"api#2"_s), true, {}};
    const auto readButtons = read.buttons(QPointF(300, 3), scale);
    EXPECT_EQ(names(readButtons), (QStringList{u"Done"_s, u"More actions"_s}));
    EXPECT_TRUE(readButtons.at(1).isOn);
    EXPECT_EQ(readButtons.at(1).value, u"expanded"_s);

    // No offers give no buttons and an empty plate.
    ThreadActionCluster none{u"3"_s, {}, false, {}};
    EXPECT_TRUE(none.buttons(QPointF(300, 3), scale).isEmpty());
    EXPECT_TRUE(none.rect(QPointF(300, 3), scale).isEmpty());
}

// The colour of the most opaque pixel of an action button drawn on nothing.
QColor glyphColour(const ActionGlyph& glyph, const HoverStyle& style, bool hovered, bool on,
                   const ViewEnvironment& environment) {
    // The image starts transparent, so every pixel's alpha comes from the button alone; the
    // painter closes in its own scope before the pixels are read.
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintActionButton(painter, QRectF(0, 0, 50, 50), glyph, style, hovered, on, environment);
    }
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison is strictly greater, so among equally opaque pixels the first in row
            // order is kept.
            if (c.alpha() > best.alpha())
                best = c;
        }
    }
    return best;
}

TEST(ActionButton, HoveredOrOnTakesItsHoverStyleElseSecondary) {
    ViewWorld world;
    const ViewEnvironment& env = world.environment;
    const ActionGlyph done = ActionGlyph::of(ThreadAction::done);
    const QColor green = glyphColour(done, actionHoverStyle(ThreadAction::done), true, false, env);
    // Hovered, the glyph's most opaque pixel is the green, fully opaque.
    EXPECT_EQ(green.rgb(), QColor(0x3f, 0xb9, 0x50).rgb());
    EXPECT_EQ(green.alpha(), 255);
    const QColor on = glyphColour(done, actionHoverStyle(ThreadAction::done), false, true, env);
    EXPECT_EQ(on.rgb(), green.rgb()) << "an on button looks hovered";
    const QColor primary = glyphColour(moreActionsGlyph(), HoverStyle::primary(), true, false, env);
    // More actions with the primary style turns plain white when hovered.
    EXPECT_EQ(primary, QColor(Qt::white));
    const QColor rest = glyphColour(done, actionHoverStyle(ThreadAction::done), false, false, env);
    // At rest the glyph is white once alpha is masked off, drawn at about 55 % opacity.
    EXPECT_EQ(rest.rgb() & 0xffffff, 0xffffffu);
    EXPECT_NEAR(rest.alphaF(), 0.55, 0.01) << "secondary at rest";
}

TEST(ThreadRow, TitleKeepsTheClusterRoomWhetherItShowsOrNot) {
    ThreadRowView three = threadRow(u"1"_s, true);
    three.title = u"A title long enough to wrap onto a second line in a narrow row of the card"_s;
    ThreadRowView none = three;
    none.id = u"2"_s;
    none.threadId.reset();
    none.actions.clear();
    // Row 2 copies row 1 but loses its thread id and offers; both rows are 300 wide.
    ThreadRows rows({three, none}, 300);

    const auto& l = rows.layout(0);
    // 94 is the three-offer cluster width at standard size, kept clear at the title's right.
    EXPECT_EQ(l.titleTrailing, 94);
    const qreal column = rows.canvas.rowRect(0).width() - l.titleOrigin.x();
    // Every wrapped line must fit the column from the title's origin to the row's right edge, less
    // those 94.
    for (const QString& line : l.title.lines)
        EXPECT_LE(QFontMetricsF(l.title.font).horizontalAdvance(line), column - 94)
            << line.toStdString();
    EXPECT_FALSE(rows.canvas.rowState(u"1"_s).hovered)
        << "the room is kept while the cluster hides";

    const auto& bare = rows.layout(1);
    // Without offers the title runs to the edge, and there is no More actions button for a menu to
    // be anchored to.
    EXPECT_EQ(bare.titleTrailing, 0);
    EXPECT_TRUE(bare.buttons.isEmpty());
    EXPECT_TRUE(bare.clusterRect.isEmpty());
    EXPECT_FALSE(
        rows.row(1).moreActionsButton(rows.canvas.rowRect(1).width(), rows.world.environment));

    // Hovering a row without offers shows no cluster: the whole row opens the thread.
    const QPoint corner = rows.at(1, QPointF(rows.canvas.rowRect(1).width() - 5, 12));
    // The point is 5 in from the right edge, where row 1 would have its cluster. The click opens
    // the URL, and "none" is logged where a thread id would be.
    rows.click(corner);
    EXPECT_EQ(rows.log.calls, QStringList{u"open https://github.com/octo/api/pull/1 none"_s});
}

TEST(ThreadRow, GesturesReachTheModel) {
    ThreadRows rows({threadRow(u"1"_s, true), threadRow(u"2"_s, false)});
    // Content: opens the page with the thread, to mark it read.
    rows.click(rows.at(0, rows.layout(0).referenceRect.center()));
    // The click's hover ran for half a second, so the row is hovered and its fade is complete.
    EXPECT_EQ(rows.canvas.rowState(u"1"_s).hovered, true);
    EXPECT_GT(rows.canvas.rowState(u"1"_s).hoverFade, 0.99);
    const auto button = [&](int row, int index) {
        return rows.at(row, rows.layout(row).buttons.at(index).rect.center());
    };
    // Row 1 is unread, so index 0 is Done and index 1 is Mark as read, each logging thread id t1.
    rows.click(button(0, 0));
    rows.click(button(0, 1));
    EXPECT_EQ(rows.log.calls, (QStringList{u"open https://github.com/octo/api/pull/1 t1"_s,
                                           u"markDone t1"_s, u"markRead t1"_s}));
    rows.log.calls.clear();

    // More actions: any open menu closes, then this row's opens; again closes it. Without the
    // card's layer over it, a press on another row's button moves the menu there.
    rows.click(button(0, 2));
    EXPECT_EQ(rows.menus.open, u"1"_s);
    // Row 2 is read, so its More actions is at index 1. Each press closes every menu first, then
    // opens the row's own menu unless that row's menu was the open one.
    rows.click(button(1, 1));
    EXPECT_EQ(rows.menus.open, u"2"_s);
    rows.click(button(1, 1));
    EXPECT_EQ(rows.menus.open, std::nullopt);
    EXPECT_EQ(rows.log.calls,
              (QStringList{u"dismissMenus"_s, u"threadActionsOpen 1"_s, u"dismissMenus"_s,
                           u"threadActionsOpen 2"_s, u"dismissMenus"_s}));
}

TEST(ThreadRow, OpenMenuKeepsTheClusterAfterThePointerLeaves) {
    ThreadRows rows({threadRow(u"1"_s, true), threadRow(u"2"_s, true)});
    // The menu is set open directly rather than by a click, and the canvas is told which row it
    // belongs to.
    rows.menus.open = u"1"_s;
    rows.canvas.setMenuRow(rows.menus.open);
    rows.world.advance(0.5);
    RowState state = rows.canvas.rowState(u"1"_s);
    EXPECT_FALSE(state.hovered);
    EXPECT_TRUE(state.menuOpen);
    EXPECT_DOUBLE_EQ(state.hoverFade, 1);
    // A cluster built with the open flag marks More actions as on and expanded.
    const auto more = rows.row(0)
                          .cluster(state.menuOpen)
                          .buttons(QPointF(300, 3), rows.world.environment.typeScale())
                          .last();
    EXPECT_TRUE(more.isOn);
    EXPECT_EQ(more.value, u"expanded"_s);

    // Hovering another row leaves the open row's cluster alone.
    rows.hover(rows.at(1, rows.layout(1).referenceRect.center()));
    // Row 1's fade stays at 1 because its menu is open.
    EXPECT_DOUBLE_EQ(rows.canvas.rowState(u"1"_s).hoverFade, 1);

    // Once the menu closes the cluster fades out over 0.12 s.
    rows.canvas.setMenuRow(std::nullopt);
    // 0.06 s is half of 0.12, so the fade lies strictly between 0 and 1; after 0.13 s in all it
    // has reached 0.
    rows.world.advance(0.06);
    const qreal midway = rows.canvas.rowState(u"1"_s).hoverFade;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    rows.world.advance(0.07);
    EXPECT_EQ(rows.canvas.rowState(u"1"_s).hoverFade, 0);
}

TEST(ThreadRow, KindSlotBadgeAndDotSitOutsideTheDisc) {
    struct Case {
        TextSize size;
        qreal disc;
        qreal badgeOffset;
        qreal dotOffset;
    };
    // At standard size the disc is 21 wide and the glyph 14, two thirds of it. The badge ring
    // reaches 5 past the slot's right and bottom edges, and the dot ring 3.75 past its left and
    // bottom edges.
    const Case cases[] = {
        {TextSize::small, 18, 4.5, 3.5},
        {TextSize::standard, 21, 5, 3.75},
        {TextSize::large, 23, 6.25, 5},
        {TextSize::extraLarge, 27, 6.75, 5.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.size));
        ThreadRowView unread = threadRow(u"1"_s, true);
        ThreadRowView noName = threadRow(u"2"_s, false);
        // Row 2 is read and has no owner name.
        noName.owner.name.reset();
        ThreadRows rows({unread, noName}, 380, c.size);
        const auto& l = rows.layout(0);
        EXPECT_EQ(l.slot.width(), c.disc);
        EXPECT_DOUBLE_EQ(l.glyph.width(), 2 * c.disc / 3);
        EXPECT_DOUBLE_EQ(l.badgeRing.right() - l.slot.right(), c.badgeOffset);
        EXPECT_DOUBLE_EQ(l.badgeRing.bottom() - l.slot.bottom(), c.badgeOffset);
        EXPECT_DOUBLE_EQ(l.slot.left() - l.dotRing.left(), c.dotOffset);
        EXPECT_DOUBLE_EQ(l.dotRing.bottom() - l.slot.bottom(), c.dotOffset);

        const auto& read = rows.layout(1);
        EXPECT_TRUE(read.badgeRing.isEmpty()) << "no owner name, no badge, whatever the URL";
        EXPECT_TRUE(read.dotRing.isEmpty()) << "read threads have no dot";
    }
}

TEST(ThreadRow, BadgeWithoutAnAddressIsGrey) {
    ThreadRowView row = threadRow(u"1"_s, false);
    row.owner.url.reset();
    ThreadRows rows({row});
    QImage image(rows.canvas.size(), QImage::Format_ARGB32);
    // Filled black before rendering, so the canvas draws onto a known background.
    image.fill(Qt::black);
    rows.canvas.render(&image);
    const QPointF centre = rows.canvas.rowRect(0).topLeft() + rows.layout(0).badge.center();
    EXPECT_EQ(image.pixelColor(centre.toPoint()).rgb(), QColor::fromRgbF(0.3f, 0.3f, 0.3f).rgb());
}

TEST(ThreadRow, LongReasonIsCutFirst) {
    ThreadRowView row = threadRow(u"1"_s, true);
    row.reason = u"You were mentioned in a very long discussion thread about retry budgets"_s;
    // At 260 wide, the detail line cannot hold the whole reason.
    ThreadRows rows({row}, 260);
    const auto& l = rows.layout(0);
    const QFont detail = rows.world.environment.font(TypeScale::Role::rowDetail);
    // The reference keeps its trailing separator and the age its leading one, both measured at
    // full width in the row-detail font; only the reason gives way, ending in an ellipsis.
    EXPECT_EQ(l.reference, u"api#1 · "_s);
    EXPECT_EQ(l.age, u" · 2h"_s);
    EXPECT_DOUBLE_EQ(l.referenceRect.width(), QFontMetricsF(detail).horizontalAdvance(l.reference));
    EXPECT_DOUBLE_EQ(l.ageRect.width(), QFontMetricsF(detail).horizontalAdvance(l.age));
    EXPECT_TRUE(l.reason.endsWith(u'…')) << l.reason.toStdString();
    // The age still ends inside the row, with 0.01 of slack for rounding.
    EXPECT_LE(l.ageRect.right(), rows.canvas.rowRect(0).width() + 0.01);
}

TEST(ThreadRow, TooltipsNameTheSlotReferenceReasonAndButtons) {
    ThreadRows rows({threadRow(u"1"_s, true)});
    auto& row = rows.row(0);
    const auto& l = rows.layout(0);
    const qreal width = rows.canvas.rowRect(0).width();
    const ViewEnvironment& env = rows.world.environment;
    QRectF area;
    // The slot's tooltip also fills in the area it covers, which is the whole slot; passing
    // nullptr skips that.
    EXPECT_EQ(row.tooltip(l.slot.center(), width, env, &area), u"Open pull request"_s);
    EXPECT_EQ(area, l.slot);
    EXPECT_EQ(row.tooltip(l.referenceRect.center(), width, env, nullptr), u"octo/api#1"_s);
    EXPECT_EQ(row.tooltip(l.reasonRect.center(), width, env, nullptr), u"Review requested"_s);
    EXPECT_EQ(row.tooltip(l.buttons.at(1).rect.center(), width, env, nullptr), u"Mark as read"_s);
    // Index 1 is Mark as read because row 1 is unread.
    EXPECT_EQ(row.tooltip(l.buttons.at(2).rect.center(), width, env, nullptr), u"More actions"_s);
}

TEST(ThreadRow, ScreenReadersGetOneNamedActionPerOffer) {
    ThreadRowView noThread = threadRow(u"2"_s, true);
    noThread.threadId.reset();
    noThread.actions.clear();
    ThreadRows rows({threadRow(u"1"_s, true), noThread});
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&rows.canvas);
    ASSERT_NE(canvas, nullptr);
    // The row is one Button element; its slot, texts and cluster have no elements of their own.
    QAccessibleInterface* first = canvas->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), u"Retry budget per source, api 1"_s);
    EXPECT_EQ(first->childCount(), 0) << "the slot, texts and cluster are no elements";
    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Press comes first, then one action per offer in the offers' order, including Unsubscribe,
    // which has no button in the row itself.
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), u"Done api#1"_s,
                           u"Unsubscribe from api#1"_s, u"Mark api#1 as read"_s}));
    for (const QString& name : actions->actionNames())
        actions->doAction(name);
    // Press opens the thread and the other actions reach the model, all with thread id t1.
    EXPECT_EQ(rows.log.calls,
              (QStringList{u"open https://github.com/octo/api/pull/1 t1"_s, u"markDone t1"_s,
                           u"unsubscribe t1"_s, u"markRead t1"_s}));

    rows.log.calls.clear();
    QAccessibleActionInterface* bare = canvas->child(1)->actionInterface();
    EXPECT_EQ(bare->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Called directly, a thread action on a row without a thread id logs nothing.
    rows.row(1).performThreadAction(ThreadAction::done, rows.actions);
    EXPECT_TRUE(rows.log.calls.isEmpty()) << "a row without a thread id acts on nothing";
    bare->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows.log.calls, QStringList{u"open https://github.com/octo/api/pull/2 none"_s});
}

TEST(KindGlyph, EveryKindHasAGlyphOfItsOwnInsideTheBox) {
    // Pins one kind's path text exactly.
    EXPECT_EQ(iconPath(NotificationIcon::Name::issueOpened),
              u"M8 9.5a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3ZM8 0a8 8 0 1 1 0 16A8 8 0 0 1 8 0Z"
              u"M1.5 8a6.5 6.5 0 1 0 13 0 6.5 6.5 0 0 0-13 0Z"_s);
    QSet<QString> seen;
    // Runs over every name in the enum's text table.
    for (const auto& [name, text] : EnumTexts<NotificationIcon::Name>::table) {
        SCOPED_TRACE(QStringView(text).toString().toStdString());
        const QString path = iconPath(name);
        // seen collects each path, so a repeated path fails here.
        EXPECT_FALSE(seen.contains(path)) << "each kind looks different";
        seen.insert(path);
        const QList<PathCommand> commands = SVGPath::parse(path);
        ASSERT_FALSE(commands.isEmpty());
        // The whole text parses: the parser stops at anything malformed, so the last command
        // closes the last outline.
        EXPECT_TRUE(std::holds_alternative<PathCommand::Close>(commands.last().value));
        for (const PathCommand& command : commands) {
            std::visit(
                [](const auto& step) {
                    // Only steps with a point are checked, so a Close step is skipped. Every point
                    // must sit inside the 16 by 16 box, with 0.01 of slack.
                    if constexpr (requires { step.point; }) {
                        EXPECT_GE(step.point.x, -0.01);
                        EXPECT_LE(step.point.x, 16.01);
                        EXPECT_GE(step.point.y, -0.01);
                        EXPECT_LE(step.point.y, 16.01);
                    }
                },
                command.value);
        }
    }
    // With every path distinct, this pins the table at 16 kinds.
    EXPECT_EQ(seen.size(), 16);
}

} // namespace threadrowtest
