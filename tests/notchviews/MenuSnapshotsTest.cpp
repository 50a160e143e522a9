/*
 * Renders the thread rows, kind glyphs, thread menu and More actions menu at every text size and
 * saves each as a snapshot sheet. The assertions only check that the files were written, so the
 * images are meant for visual inspection. sheetOf packs each text size's renders into one column
 * and puts the columns side by side. Each case builds a fresh TestCard, waits for the avatars,
 * sets up hover or an open menu, and renders through renderOnNotch.
 */
#include "app/notch/MarkPainting.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchviews/KindGlyphs.h"
#include "app/notchviews/MoreActionsMenu.h"
#include "app/notchviews/ViewColours.h"
#include "core/presentation/LinearRunTexts.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/testsupport/Async.h"

#include <QFileInfo>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace menusnapshotstest {

// Images laid side by side in columns, each column's images one under the other.
QImage sheetOf(const QList<QList<QImage>>& columns) {
    // The first pass measures the sheet. A column is as wide as its widest image and as tall as
    // its images plus 10 each; the sheet adds 10 after each column and takes the tallest column.
    // Example: columns holding 100×50 and 100×50, then 80×30, give 110 + 90 = 200 wide and
    // max(120, 40) = 120 high.
    qreal width = 0;
    qreal height = 0;
    for (const QList<QImage>& column : columns) {
        qreal w = 0;
        qreal h = 0;
        for (const QImage& image : column) {
            const QSizeF size = image.deviceIndependentSize();
            w = std::max(w, size.width());
            h += size.height() + 10;
        }
        width += w + 10;
        height = std::max(height, h);
    }
    // The sheet has twice the pixels at a device pixel ratio of 2, so the painter draws in the
    // same device-independent units that the measurements used.
    QImage sheet((QSizeF(width, height) * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(60, 60, 60));
    QPainter painter(&sheet);
    qreal x = 0;
    // The second pass repeats the walk from the first, placing each image where it was measured.
    for (const QList<QImage>& column : columns) {
        qreal y = 0;
        qreal w = 0;
        for (const QImage& image : column) {
            painter.drawImage(QPointF(x, y), image);
            y += image.deviceIndependentSize().height() + 10;
            w = std::max(w, image.deviceIndependentSize().width());
        }
        x += w + 10;
    }
    return sheet;
}

// Five shapes: an unread pull request, a read merged one, an unread issue (row 3, whose menu the
// rows test opens), a bare notification with no thread, actions or owner, and a long title whose
// owner has no avatar url.
QList<ThreadRowView> threadShapes() {
    ThreadRowView unread = threadRow(u"1"_s, true);
    ThreadRowView read = threadRow(u"2"_s, false);
    read.icon = {NotificationIcon::Name::gitMerge, StatusTone::merged, u"Merged pull request"_s};
    read.title = u"Ship the collapsed badge pulse"_s;
    ThreadRowView open = threadRow(u"3"_s, true);
    open.icon = {NotificationIcon::Name::issueOpened, StatusTone::good, u"Open issue"_s};
    open.title = u"Crash when the inbox is empty"_s;
    open.reason = u"Mentioned"_s;
    ThreadRowView bare = threadRow(u"4"_s, false);
    // Without a thread id and without actions, the row has no cluster and no More actions button.
    bare.threadId.reset();
    bare.actions.clear();
    bare.owner = {std::nullopt, std::nullopt};
    bare.icon = {NotificationIcon::Name::bell, StatusTone::neutral, u"Notification"_s};
    bare.title = u"A notification without a thread: no actions, no badge"_s;
    ThreadRowView long_ = threadRow(u"5"_s, true);
    long_.owner.url.reset();
    long_.icon = {NotificationIcon::Name::commentDiscussion, StatusTone::neutral, u"Discussion"_s};
    long_.title = u"A discussion title long enough to need two lines and then some more words "
                  u"so that the second line is cut at its end"_s;
    long_.reason = u"You were mentioned in a very long discussion about retry budgets"_s;
    return {unread, read, open, bare, long_};
}

TEST(MenuSnapshots, ThreadRowsAtFourSizes) {
    // The viewport is 20 wider than the canvas width to leave room for the content's 10 margins on
    // each side, and 600 high so all five rows fit.
    const int width = 340;
    QList<QList<QImage>> columns;
    for (TextSize size : allTextSizes) {
        TestCard card(size, false, QSize(width + 20, 600));
        card.setRows(threadShapes());
        card.show();
        // The first render makes the rows ask for their avatars, and settle lets the fixture
        // transport answer them before the frames that count are rendered.
        renderOnNotch(*card.canvas); // asks for the avatars
        settle();
        // Row 3's menu is open (its cluster stays without the pointer).
        card.menus.open = u"3"_s;
        card.canvas->setMenuRow(card.menus.open);
        // Row 1 hovered on Done; then row 2 hovered on its content.
        card.hover(card.canvas, card.buttonPoint(0, 0));
        QImage first = renderOnNotch(*card.canvas);
        const QRectF second = card.canvas->rowRect(1);
        // A point 60 into row 2 at half its height lies on the row's content rather than on its
        // buttons.
        card.hover(card.canvas, (second.topLeft() + QPointF(60, second.height() / 2)).toPoint());
        QImage rest = renderOnNotch(*card.canvas);
        // The first row from the first frame, the others from the second.
        QPainter merge(&rest);
        const QRectF upper(0, 0, card.canvas->width(), second.top() - 1);
        merge.drawImage(upper, first, QRectF(upper.topLeft() * 2, upper.size() * 2));
        merge.end();
        columns.append({rest});
    }
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheetOf(columns), u"thread-rows"_s)));
}

TEST(MenuSnapshots, KindGlyphs) {
    const int big = 64;
    // Sixteen slots, each 64 wide with 8 between and 8 at the edges: 16 × 72 + 8 = 1160 units
    // wide, 124 high, with twice the pixels.
    QImage sheet(QSize(16 * (big + 8) + 8, big + 60) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(notchDark());
    QPainter painter(&sheet);
    const StatusTone tones[] = {
        StatusTone::good,    StatusTone::neutral, StatusTone::merged,  StatusTone::bad,
        StatusTone::good,    StatusTone::merged,  StatusTone::neutral, StatusTone::neutral,
        StatusTone::merged,  StatusTone::neutral, StatusTone::bad,     StatusTone::good,
        StatusTone::waiting, StatusTone::bad,     StatusTone::neutral, StatusTone::neutral};
    int i = 0;
    // tones is indexed by the slot counter, so slot i takes its colour from tones[i]; slot i
    // starts at x = 8 + 72 i, e.g. 152 for the third.
    for (const auto& entry : EnumTexts<NotificationIcon::Name>::table) {
        const qreal x = 8 + i * (big + 8);
        painter.setBrush(statusToneColor(tones[i]));
        paintMark(painter, QRectF(x, 8, big, big), kindGlyph(entry.first), Qt::WindingFill);
        // At the slot's size on its disc, as the row draws it.
        const QRectF disc(x + big / 2 - 10.5, big + 20, 21, 21);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 31));
        painter.drawEllipse(disc);
        painter.setBrush(statusToneColor(tones[i]));
        paintMark(painter, centredSquare(disc, 14), kindGlyph(entry.first), Qt::WindingFill);
        ++i;
    }
    painter.end();
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheet, u"kind-glyphs"_s)));
}

TEST(MenuSnapshots, ThreadMenuAtFourSizes) {
    QList<QList<QImage>> columns;
    for (TextSize size : allTextSizes) {
        TestCard card(size, false, QSize(360, 300));
        card.setRows(threadShapes());
        card.show();
        renderOnNotch(*card.area);
        settle();
        QList<QImage> column;
        // Below the first row's button, its entry hovered.
        card.click(card.canvas, card.moreActionsPoint(0));
        // The click has opened row 0's menu, so the layer's menu now has an entry to hover.
        ThreadActionsEntry* entry = card.threadLayer->menu()->entry();
        card.hover(entry, entry->rect().center());
        column.append(renderOnNotch(*card.area));
        // Above a button near the bottom of the area.
        card.menus.dismissMenus();
        // Finds the last row whose More actions button still has its bottom-left inside the
        // viewport. Rows without a button are skipped, and because rows run downward the last
        // match is the lowest visible one, whose menu has to open upward.
        int low = 0;
        for (int i = 0; i < card.canvas->rowCount(); ++i) {
            const QRectF row = card.canvas->rowRect(i);
            const auto button = card.row(i)->moreActionsButton(row.width(), card.world.environment);
            if (button && card.canvas
                                  ->mapTo(card.area->viewport(),
                                          button->translated(row.topLeft()).bottomLeft().toPoint())
                                  .y() < card.area->viewport()->height())
                low = i;
        }
        card.click(card.canvas, card.moreActionsPoint(low));
        column.append(renderOnNotch(*card.area));
        columns.append(column);
    }
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheetOf(columns), u"thread-menu"_s)));
}

TEST(MenuSnapshots, MoreActionsMenuStatesAtFourSizes) {
    using ConfirmedAction = MoreActionsView::ConfirmedAction;
    struct State {
        bool linear;
        MoreActionsView view;
        // Which entry to hover (-1 for none, -2 for the confirmation button).
        int hover;
    };
    // Eight states: four notifications menus, three linearInbox menus, and an empty notifications
    // menu last.
    const QList<State> states{
        {false, MoreActionsView::actions({unsubscribeAllItem()}), 0},
        {false, MoreActionsView::counting(u"Counting threads… 40"_s), -1},
        {false,
         MoreActionsView::confirm(ConfirmedAction::unsubscribe(),
                                  u"Unsubscribe from all 40 threads?"_s,
                                  u"Unsubscribe from 40 threads"_s),
         -1},
        {false,
         MoreActionsView::confirm(ConfirmedAction::done(), u"Mark all 40 threads done?"_s,
                                  u"Mark 40 threads done"_s),
         -2},
        {true, LinearDeletionRun::menuView(std::nullopt), 1},
        {true, MoreActionsView::counting(u"Finding notifications…"_s), -1},
        {true,
         MoreActionsView::confirm(ConfirmedAction::deletion(LinearDeletion::deleteRead),
                                  u"Delete all 12 read notifications?"_s,
                                  u"Delete 12 read notifications"_s),
         -2},
        {false, MoreActionsView::actions({}), -1},
    };
    QList<QList<QImage>> columns;
    for (TextSize size : allTextSizes) {
        QList<QImage> column;
        for (const State& state : states) {
            // A fresh card for each state, so no hover, fade or open menu carries over into the
            // next render.
            TestCard card(size, state.linear, QSize(340, 170));
            card.setRows({threadRow(u"1"_s), threadRow(u"2"_s, false)});
            card.show();
            const HeadingMenu menu = openMenu(state.view);
            card.moreLayer->setCard(state.linear ? linearInboxCard(menu) : notificationsCard(menu));
            // Runs past the opening fade so the menu renders fully opaque.
            card.world.advance(0.5);
            MoreActionsMenu* shown = card.moreLayer->menu();
            if (state.hover >= 0) {
                // value gives null for an index past the end, so a hover index with no entry
                // hovers nothing.
                MenuItemButton* entry = shown->entries().value(state.hover);
                if (entry)
                    card.hover(entry, entry->rect().center());
            } else if (state.hover == -2 && shown->confirmButton()) {
                card.hover(shown->confirmButton(), shown->confirmButton()->rect().center());
            }
            column.append(renderOnNotch(*card.area));
        }
        columns.append(column);
    }
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheetOf(columns), u"more-actions-menu"_s)));
}

} // namespace menusnapshotstest
