/*
 * Checks the Notch column, which turns Notch cells into ColumnCell values and draws each one as a
 * CellButton. It covers the sizing table per text size, the choice of icon, tint, spoken value and
 * hint, and the conversion from NotchCell. NotchColumnCells places one button per rectangle it is
 * given, runs the matching ColumnActions entry when a cell is pressed, and tracks focus and
 * attention by cell id. Attention fades run on a FrameDriver whose clock is a ManualClock, so time
 * only moves when a test advances it. The snapshot renders the column on each edge and at each
 * size.
 */
#include "app/notch/NotchColumn.h"
#include "app/notch/FrameDriver.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Shapes.h"
#include "app/notch/SurfaceFill.h"
#include "core/model/SourceProfile.h"

#include "tests/notch/Snapshots.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pellans;
using namespace Qt::StringLiterals;
using Kind = ColumnCell::Kind;

namespace notchcolumntest {

// The time lives in a shared pointer, so the function handed to the FrameDriver sees every later
// advance. It starts at 20 seconds rather than zero.
struct ManualClock {
    std::shared_ptr<double> seconds = std::make_shared<double>(20);
    MonotonicClock function() const {
        return [s = seconds] { return *s; };
    }
    void advance(double by) { *seconds += by; }
};

// Builds a Pellan cell whose label is the Pellan's name and whose bead is its source. A spoken
// count is set only when a count is given, so "3" is spoken as "3 items".
ColumnCell pellanCell(const Pellan& pellan, std::optional<QString> count = std::nullopt,
                      bool failed = false) {
    ColumnCell cell;
    cell.kind = Kind::pellan;
    cell.id = pellan.id;
    cell.accessibilityLabel = pellan.name;
    cell.accountMark = pellan.source;
    cell.pellan = pellan;
    cell.failed = failed;
    cell.countText = count;
    if (count)
        cell.spokenCount = *count + u" items"_s;
    return cell;
}

// A non-Pellan cell whose label is simply its id.
ColumnCell otherCell(Kind kind, const QString& id) {
    ColumnCell cell;
    cell.kind = kind;
    cell.id = id;
    cell.accessibilityLabel = id;
    return cell;
}

// Each row gives the expected ColumnSizes for one text size and the inbox bead offset. The
// fractional entries in the standard, large and extra-large rows are the small row's values times
// 1.15, 1.3 and 1.5; for example 7 × 1.15 = 8.05.
TEST(NotchColumn, SizesByTextSize) {
    const struct {
        TextSize size;
        ColumnSizes sizes;
        QPointF inboxBead;
    } table[] = {
        {TextSize::small, {18, 9, 18, 7, 10, {3, 2}}, {-0.75, 1.5}},
        {TextSize::standard, {21, 10, 20, 8.05, 12, {3.45, 2.3}}, {-1.025, 1.525}},
        {TextSize::large, {23, 12, 24, 9.1, 13, {3.9, 2.6}}, {-1, 2}},
        {TextSize::extraLarge, {27, 14, 27, 10.5, 15, {4.5, 3}}, {-1.4125, 2.0375}},
    };
    const ColumnCell inbox = pellanCell(Pellan::linearInbox());
    for (const auto& row : table) {
        const ColumnSizes sizes = ColumnSizes::of(row.size);
        EXPECT_EQ(sizes.iconBox, row.sizes.iconBox);
        EXPECT_EQ(sizes.cornerRadius, row.sizes.cornerRadius);
        EXPECT_EQ(sizes.inboxGlyph, row.sizes.inboxGlyph);
        EXPECT_NEAR(sizes.beadMark, row.sizes.beadMark, 1e-9);
        EXPECT_EQ(sizes.beadDisc, row.sizes.beadDisc);
        EXPECT_NEAR(sizes.beadShift.x(), row.sizes.beadShift.x(), 1e-9);
        EXPECT_NEAR(sizes.beadShift.y(), row.sizes.beadShift.y(), 1e-9);
        const QPointF offset = beadOffset(inbox, row.size);
        EXPECT_NEAR(offset.x(), row.inboxBead.x(), 1e-9);
        EXPECT_NEAR(offset.y(), row.inboxBead.y(), 1e-9);
        // Only the Linear inbox's bead is shifted; the pull-request bead stays at its origin for
        // every size.
        EXPECT_EQ(beadOffset(pellanCell(Pellan::pullRequests()), row.size), QPointF());
    }
}

TEST(NotchColumn, IconsAndTints) {
    const QColor primary(Qt::white);
    const QColor secondary = withOpacity(Qt::white, 0.55);
    // Each row gives a cell with its expected icon, its tint when focused and its tint otherwise.
    // Sign-in, connect and failed cells keep their warning colour either way; the rest are white
    // when focused and 55 % white when not.
    const struct {
        const char* name;
        ColumnCell cell;
        CellIcon icon;
        QColor focusedTint;
        QColor tint;
    } table[] = {
        {"sign in",
         otherCell(Kind::signIn, u"sign-in-github"_s),
         {u"person.crop.circle.badge.exclamationmark"_s},
         systemOrange(),
         systemOrange()},
        {"message",
         otherCell(Kind::message, u"message"_s),
         {u"ellipsis.circle"_s},
         primary,
         secondary},
        {"connect",
         otherCell(Kind::connectAccount, u"connect-account"_s),
         {u"link.badge.plus"_s},
         systemOrange(),
         systemOrange()},
        {"failed inbox",
         pellanCell(Pellan::linearInbox(), {}, true),
         {u"exclamationmark.triangle.fill"_s},
         systemYellow(),
         systemYellow()},
        {"linear inbox", pellanCell(Pellan::linearInbox()), {u"tray"_s, true}, primary, secondary},
        {"notifications", pellanCell(Pellan::notifications()), {u"tray"_s}, primary, secondary},
        {"issues",
         pellanCell(Pellan::issues()),
         {u"smallcircle.filled.circle"_s},
         primary,
         secondary},
        {"pull requests",
         pellanCell(Pellan::pullRequests()),
         {u"arrow.triangle.branch"_s},
         primary,
         secondary},
    };
    for (const auto& row : table) {
        EXPECT_EQ(cellIcon(row.cell), row.icon) << row.name;
        EXPECT_EQ(cellTint(row.cell, true), row.focusedTint) << row.name;
        EXPECT_EQ(cellTint(row.cell, false), row.tint) << row.name;
    }
}

TEST(NotchColumn, SpokenValuesAndHints) {
    const ColumnCell counted = pellanCell(Pellan::pullRequests(), u"3"_s);
    const ColumnCell uncounted = pellanCell(Pellan::pullRequests());
    // The spoken value joins the spoken count with "New activity" when the second argument is
    // true. A message cell speaks nothing even then.
    EXPECT_EQ(cellValue(counted, true), u"3 items, New activity"_s);
    EXPECT_EQ(cellValue(counted, false), u"3 items"_s);
    EXPECT_EQ(cellValue(uncounted, true), u"New activity"_s);
    EXPECT_EQ(cellValue(uncounted, false), QString());
    EXPECT_EQ(cellValue(otherCell(Kind::message, u"message"_s), true), QString());

    EXPECT_EQ(cellHint(otherCell(Kind::signIn, u"sign-in-linear"_s)), u"Starts signing in"_s);
    EXPECT_EQ(cellHint(counted), u"Shows its Items beside the column"_s);
    EXPECT_EQ(cellHint(otherCell(Kind::message, u"message"_s)),
              u"Shows its Items beside the column"_s);
    EXPECT_EQ(cellHint(otherCell(Kind::connectAccount, u"connect-account"_s)),
              u"Opens Settings on Accounts"_s);
}

// A PellanView with three items and one with an offline failure, converted through NotchCell into
// column cells.
TEST(NotchColumn, ReadsTheNotchViewsCells) {
    PellanView counted;
    counted.pellan = Pellan::pullRequests();
    counted.itemCount = 3;
    PellanView failed;
    failed.pellan = Pellan::linearInbox();
    failed.failure = SourceFailure::offline;

    const ColumnCell pellan = ColumnCell::from(NotchCell::pellan(PellanCard{counted, {}}));
    EXPECT_EQ(pellan.kind, Kind::pellan);
    EXPECT_EQ(pellan.id, u"pull-requests"_s);
    EXPECT_EQ(pellan.accountMark, SourceName::github);
    EXPECT_EQ(pellan.countText, u"3"_s);
    EXPECT_EQ(cellValue(pellan, true), u"3 items, New activity"_s);
    EXPECT_FALSE(pellan.failed);

    const ColumnCell broken = ColumnCell::from(NotchCell::pellan(PellanCard{failed, {}}));
    EXPECT_TRUE(broken.failed);
    EXPECT_EQ(cellIcon(broken).symbol, u"exclamationmark.triangle.fill"_s);
    // The failure replaces the icon but not the account bead.
    EXPECT_EQ(broken.accountMark, SourceName::linear) << "a failed Pellan keeps its bead";

    const ColumnCell signIn = ColumnCell::from(NotchCell::signIn(SourceName::linear));
    EXPECT_EQ(signIn.kind, Kind::signIn);
    EXPECT_EQ(signIn.source, SourceName::linear);
    EXPECT_EQ(signIn.id, u"sign-in-linear"_s);
    // A sign-in cell carries its source instead of a bead, and its id is built from that source.
    EXPECT_EQ(signIn.accountMark, std::nullopt);
    EXPECT_EQ(ColumnCell::from(NotchCell::connectAccount()).kind, Kind::connectAccount);
    const ColumnCell message = ColumnCell::from(NotchCell::message(u"Nothing yet"_s));
    EXPECT_EQ(message.kind, Kind::message);
    EXPECT_EQ(message.accessibilityLabel, u"Nothing yet"_s);
}

// Every action appends a line to calls, so a test can check both which actions ran and their
// order. The actions are passed in this order: connect a source, close, open account settings,
// show a cell's items by id.
struct ColumnFixture : ::testing::Test {
    ManualClock clock;
    FrameDriver driver{clock.function()};
    QStringList calls;
    NotchColumnCells column{driver,
                            ColumnActions{
                                [this](SourceName s) { calls.append(u"connect "_s + title(s)); },
                                [this] { calls.append(u"close"_s); },
                                [this] { calls.append(u"settings accounts"_s); },
                                [this](const QString& id) { calls.append(u"show "_s + id); },
                            }};

    // Four cells in a fixed order: counted pull requests, issues, a Linear sign-in, and
    // connect-account.
    QList<ColumnCell> cells() const {
        ColumnCell signIn = otherCell(Kind::signIn, u"sign-in-linear"_s);
        signIn.source = SourceName::linear;
        return {pellanCell(Pellan::pullRequests(), u"3"_s), pellanCell(Pellan::issues()), signIn,
                otherCell(Kind::connectAccount, u"connect-account"_s)};
    }
    // Stacked 40-pixel squares starting at (100, 50), in the same coordinates as the column
    // rectangle passed beside them.
    QList<QRectF> rects(int count) const {
        QList<QRectF> out;
        for (int i = 0; i < count; ++i)
            out.append(QRectF(100, 50 + i * 40, 40, 40));
        return out;
    }
};

TEST_F(ColumnFixture, DrawsOnlyCellsWithRectangles) {
    // Four cells but three rectangles: the fourth button exists but stays hidden.
    column.setCells(cells(), rects(3), QRectF(100, 50, 40, 160));
    column.show();
    ASSERT_EQ(column.buttons().size(), 4);
    EXPECT_EQ(column.geometry(), QRect(100, 50, 40, 160));
    // Button geometry is relative to the column, so the second cell at (100, 90) sits at (0, 40).
    EXPECT_EQ(column.buttons()[1]->geometry(), QRect(0, 40, 40, 40));
    EXPECT_TRUE(column.buttons()[2]->isVisible());
    EXPECT_FALSE(column.buttons()[3]->isVisible());
}

TEST_F(ColumnFixture, PressesRunEachCellsAction) {
    // Four clicks produce five calls, because connect-account runs close and then settings.
    column.setCells(cells(), rects(4), QRectF(100, 50, 40, 160));
    column.show();
    for (CellButton* button : column.buttons())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{u"show pull-requests"_s, u"show issues"_s, u"connect Linear"_s,
                                  u"close"_s, u"settings accounts"_s}))
        << "connect-account closes the Notch before Settings opens on Accounts";
}

TEST_F(ColumnFixture, FocusAndAttention) {
    column.setCells(cells(), rects(4), QRectF(100, 50, 40, 160));
    column.setFocused(u"issues"_s);
    const auto buttons = column.buttons();
    EXPECT_FALSE(buttons[0]->isFocused());
    EXPECT_TRUE(buttons[1]->isFocused());
    column.setFocused(std::nullopt);
    EXPECT_FALSE(buttons[1]->isFocused()) << "no focus, no focused cell";

    // Cells lit with an empty second list light fully at once, and the driver stays idle because
    // nothing animates.
    column.setAttention({u"pull-requests"_s, u"issues"_s}, {});
    EXPECT_EQ(buttons[0]->attentionLevel(), 1) << "lights at once";
    EXPECT_EQ(buttons[1]->attentionLevel(), 1);
    EXPECT_FALSE(driver.isRunning());

    // Naming pull requests in the second list starts its fade and the driver with it; a quarter of
    // a second later it stands at 0.5.
    column.setAttention({u"pull-requests"_s, u"issues"_s}, {u"pull-requests"_s});
    EXPECT_TRUE(driver.isRunning());
    clock.advance(0.25);
    EXPECT_NEAR(buttons[0]->attentionLevel(), 0.5, 1e-9) << "fades linearly over half a second";
    // Issues is dropped from the lit list before it began fading, so its level goes straight to 0.
    column.setAttention({u"pull-requests"_s}, {u"pull-requests"_s});
    EXPECT_EQ(buttons[1]->attentionLevel(), 0) << "cleared before fading: gone at once";
    clock.advance(0.25);
    EXPECT_EQ(buttons[0]->attentionLevel(), 0);
    // Once every fade is over, a tick stops the driver.
    driver.tick();
    EXPECT_FALSE(driver.isRunning());
}

TEST_F(ColumnFixture, EachCellIsAButtonForScreenReaders) {
    // Pull requests is lit, so its spoken value adds "New activity" to its count.
    column.setCells(cells(), rects(4), QRectF(100, 50, 40, 160));
    column.setAttention({u"pull-requests"_s}, {});
    column.show();
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(column.buttons()[0]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Button);
    EXPECT_EQ(cell->text(QAccessible::Name),
              u"Pull Requests"_s.isEmpty() ? QString() : Pellan::pullRequests().name);
    EXPECT_EQ(cell->text(QAccessible::Value), u"3 items, New activity"_s);
    EXPECT_EQ(cell->text(QAccessible::Description), u"Shows its Items beside the column"_s);
    EXPECT_EQ(cell->childCount(), 0);
    ASSERT_NE(cell->actionInterface(), nullptr);
    // The accessible press runs the same show action as a mouse click.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, QStringList{u"show pull-requests"_s});
}

TEST(NotchColumn, Snapshot) {
    // The column on each edge, at standard size: a focused cell, a lit cell, a cell half way
    // through its fade, a failed Pellan, and a sign-in cell; then the four sizes on the right.
    ManualClock clock;
    FrameDriver driver(clock.function());
    const QList<ColumnCell> cells{
        pellanCell(Pellan::notifications(), u"12"_s), pellanCell(Pellan::pullRequests(), u"3"_s),
        pellanCell(Pellan::issues(), u"50+"_s),       pellanCell(Pellan::linearInbox(), u"1000"_s),
        pellanCell(Pellan::issues(), {}, true),       otherCell(Kind::signIn, u"sign-in-github"_s),
    };
    // The list holds issues twice; the failed copy gets its own id so that focus and attention,
    // which work by id, reach only the intended cell.
    QList<ColumnCell> unique = cells;
    unique[4].id = u"failed"_s;
    QImage image = test::canvas(620, 420, 2, QColor(70, 90, 120));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Splits the column into equal steps along its long axis, vertical on the left and right edges
    // and horizontal on the top and bottom. It fills the column's shape, then renders a fresh view
    // over it.
    const auto draw = [&](NotchEdge edge, const QRectF& column, TypeScale scale) {
        const qreal step =
            isVertical(edge) ? column.height() / unique.size() : column.width() / unique.size();
        QList<QRectF> rects;
        for (qsizetype i = 0; i < unique.size(); ++i)
            rects.append(isVertical(edge)
                             ? QRectF(column.x(), column.y() + i * step, column.width(), step)
                             : QRectF(column.x() + i * step, column.y(), step, column.height()));
        NotchEnvironment environment;
        environment.edge = edge;
        fillSurface(painter, ColumnShape{edge, column, 0, scale.scaled(12)}.path(), environment);
        // Empty actions are enough here, since nothing is pressed.
        NotchColumnCells view(driver, {});
        view.setTypeScale(scale);
        view.setCells(unique, rects, column);
        view.setFocused(u"pull-requests"_s);
        // Both cells are lit first; the second call starts only issues fading, and the
        // quarter-second advance leaves it half way.
        view.setAttention({u"notifications"_s, u"issues"_s}, {});
        view.setAttention({u"notifications"_s, u"issues"_s}, {u"issues"_s});
        clock.advance(0.25);
        view.render(&painter, column.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
    };
    const TypeScale standard;
    draw(NotchEdge::top, QRectF(10, 0, 300, 48), standard);
    draw(NotchEdge::bottom, QRectF(10, 372, 300, 48), standard);
    draw(NotchEdge::left, QRectF(0, 60, 48, 300), standard);
    draw(NotchEdge::right, QRectF(330, 60, 48, 300), standard);
    int x = 400;
    for (TextSize size : allTextSizes) {
        const TypeScale scale{size, false};
        // The column's width follows the text size, and each next column starts 8 pixels after the
        // last.
        const qreal width = scale.scaled(42);
        draw(NotchEdge::right, QRectF(x, 60, width, 300), scale);
        x += int(width) + 8;
    }
    painter.end();
    test::saveSnapshot(image, u"notch-column"_s);
}

} // namespace notchcolumntest
