/*
 * Renders notch rows into contact sheets for people to inspect. There is one column per text size,
 * each drawn with renderOnNotch, and the columns are laid onto a grey sheet at a device pixel
 * ratio of 2 and written out with saveSnapshot. fourSizes holds the loop used for item rows; it
 * builds a fresh ViewWorld for each size, so hover animations and fake network replies stay within
 * one column. The finished-list test repeats the same sheet layout by hand for chips, a dismiss
 * button and a RecentlyFinishedList. Each test only checks that the saved file exists.
 */
#include "app/notch/SurfaceFill.h"
#include "app/notchviews/DismissButton.h"
#include "app/notchviews/FinishedChip.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/RecentlyFinishedList.h"
#include "app/notchviews/RowCanvas.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Async.h"

#include <QFileInfo>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace snapshotstest {

// Item rows of every shape: all parts; a Linear reason with its state below; a reason
// alone, unread; no dismiss and passing checks; long texts that must give way.
QList<ItemRowView> itemShapes() {
    ItemRowView full = itemRow(u"1"_s);
    ItemRowView reason = reasonRow(u"2"_s);
    ItemRowView alone = reasonRow(u"3"_s);
    // The third row keeps a reason but drops what itemRow puts below it, and its reason has no
    // second part.
    alone.signalsBelow = false;
    alone.reason = ItemRowView::Reason{u"Assigned to you"_s, std::nullopt};
    ItemRowView plain = itemRow(u"4"_s);
    // The fourth row loses its dismiss button, labels and checks, so only the title, reference and
    // an approved status remain.
    plain.dismiss.reset();
    plain.labels.reset();
    plain.checks.reset();
    plain.status = RowStatus{u"Approved"_s, StatusTone::good, std::nullopt};
    plain.title = u"Short title"_s;
    ItemRowView long_ = itemRow(u"5"_s);
    long_.title = u"A title long enough to need two lines and then some more words so that "
                  u"the second line is cut with an ellipsis at its end"_s;
    long_.reference = {u"a-repository-with-a-long-name#12345"_s, u"octo/long#12345"_s};
    // Written through the arrow, so this relies on itemRow giving the row checks.
    long_.checks->tone = CiStatus::pending;
    // The third label has no colours at all, and its name is longer than the 340-wide canvas can
    // hold.
    long_.labels =
        QList<RowLabel>{{u"enhancement"_s, u"#a2eeef"_s, u"#1f2328"_s},
                        {u"good first issue"_s, u"#7057ff"_s, u"#ffffff"_s},
                        {u"a label far too long to fit on the line"_s, std::nullopt, std::nullopt}};
    return {full, reason, alone, plain, long_};
}

// Draws one canvas per text size side by side, the first row hovered on its dismiss button
// and the second on its main button.
template <typename Fill>
QImage fourSizes(const char* name, Fill fill) {
    const int width = 340;
    QList<QImage> columns;
    int height = 0;
    for (TextSize size : allTextSizes) {
        ViewWorld world(size);
        // Every request, whatever its URL, gets the same 64 by 64 PNG, so avatars arrive without a
        // network and look alike in every column.
        world.transport->setHandler([](const HTTPRequest&) {
            return HTTPResponse{200, {}, pngBytes(64, 64, QColor(0x3f, 0x7d, 0xc8))};
        });
        RowCanvas canvas(world.environment, world.actions);
        canvas.setRows(fill());
        // The canvas is sized from heightForWidth so every row fits, and the column's height is
        // the canvas's height.
        canvas.resize(width, canvas.heightForWidth(width));
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        renderOnNotch(canvas); // asks for the avatars
        // Lets the avatar replies land before the frames that are kept get drawn.
        settle();
        // Moves the pointer onto a row and lets 0.2 s of hover animation run. An index past the
        // last row is skipped. A row that is not an ItemRowPainter is hovered at its centre. An
        // item row is hovered at its dismiss button's centre when asked and when it has one,
        // otherwise at its main area's centre.
        const auto hoverAt = [&](int index, bool dismiss) {
            if (index >= canvas.rowCount())
                return;
            auto* item = dynamic_cast<ItemRowPainter*>(canvas.painterAt(index));
            const QRectF rect = canvas.rowRect(index);
            QPointF local = rect.center() - rect.topLeft();
            if (item) {
                const auto& l = item->layout(rect.width(), world.environment);
                local = dismiss && !l.dismiss.isEmpty() ? l.dismiss.center() : l.main.center();
            }
            QTest::mouseMove(canvas.windowHandle(), (rect.topLeft() + local).toPoint());
            world.advance(0.2);
        };
        hoverAt(1, false);
        // This frame, with row 1's main area hovered, becomes the column; row 0 is patched in from
        // the next frame.
        columns.append(renderOnNotch(canvas));
        hoverAt(0, true);
        QImage second = renderOnNotch(canvas);
        // The first row from the second frame (its dismiss button hovered), the rest from the
        // first (the second row's main button hovered).
        QPainter merge(&columns.last());
        // Row 0's part ends one pixel above row 1's top; with a single row, the whole canvas comes
        // from the second frame.
        const qreal bottom = canvas.rowCount() > 1 ? canvas.rowRect(1).top() - 1 : canvas.height();
        const QRectF upper(0, 0, width, bottom);
        // The target rectangle is in logical units, while the source is in the image's device
        // pixels, hence the scaling by its pixel ratio.
        merge.drawImage(upper, second,
                        QRectF(upper.topLeft() * second.devicePixelRatio(),
                               upper.size() * second.devicePixelRatio()));
        merge.end();
        // The sheet takes the tallest column's height.
        height = std::max(height, canvas.height());
    }
    // Four 340-wide columns with three 10-wide gaps give 4 × 340 + 30 = 1390 logical units,
    // doubled for the pixel ratio of 2; the columns start at 0, 350, 700 and 1050.
    QImage sheet(QSize(width * 4 + 30, height) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(60, 60, 60));
    QPainter painter(&sheet);
    for (int i = 0; i < columns.size(); ++i)
        painter.drawImage(QPointF(i * (width + 10), 0), columns[i]);
    painter.end();
    const QString path = saveSnapshot(sheet, QString::fromUtf8(name));
    EXPECT_TRUE(QFileInfo::exists(path));
    return sheet;
}

TEST(Snapshots, ItemRowsAtFourSizes) {
    fourSizes("item-rows", [] {
        std::vector<RowEntry> rows;
        // The second field of each entry is false for the first row and true for every later one,
        // since rows is empty only on the first pass.
        for (const ItemRowView& view : itemShapes())
            rows.push_back({std::make_unique<ItemRowPainter>(view), !rows.empty()});
        return rows;
    });
}

TEST(Snapshots, FinishedListsAndChipsAtFourSizes) {
    const int width = 340;
    QList<QImage> columns;
    int height = 0;
    for (TextSize size : allTextSizes) {
        ViewWorld world(size);
        QWidget host;
        host.setAttribute(Qt::WA_NoSystemBackground);
        RecentlyFinishedView finished;
        finished.unseen = 2;
        finished.label = u"2 recently finished"_s;
        finished.rows = {finishedRow(u"https://github.com/o/r/pull/1"_s),
                         finishedRow(u"https://github.com/o/r/issues/2"_s)};
        finished.rows[1].title = u"Closed issue with a title long enough to wrap onto a second "
                                 u"line of the row"_s;
        finished.rows[1].status = RowStatus{u"Closed"_s, StatusTone::bad, std::nullopt};
        PellanView view;
        view.pellan = Pellan::pullRequests();

        auto* chips = new QWidget(&host);
        int x = 8;
        // Three chip states sit side by side: nothing unseen and not shown, nothing unseen and
        // shown, and three unseen. Each chip gets a copy of finished with only the unseen count
        // changed, and starts 8 to the right of the previous chip.
        for (const auto& [unseen, shown] : {std::pair{qint64(0), false}, std::pair{qint64(0), true},
                                            std::pair{qint64(3), false}}) {
            RecentlyFinishedView state = finished;
            state.unseen = unseen;
            auto* chip = new FinishedChip(world.environment, world.actions, chips);
            chip->setFinished(view, state, shown);
            chip->setGeometry(QRect(QPoint(x, 4), chip->sizeHint()));
            x += chip->width() + 8;
        }
        // The dismiss button follows the last chip in the 40-tall strip, and the list is placed
        // under the strip at y 40.
        auto* dismiss = new DismissButton(world.environment, u"Hide"_s, chips);
        dismiss->setGeometry(QRect(QPoint(x, 2), dismiss->sizeHint()));
        chips->setGeometry(0, 0, width, 40);

        auto* list = new RecentlyFinishedList(world.environment, world.actions, &host);
        list->setFinished(finished);
        list->setGeometry(0, 40, width, list->heightForWidth(width));
        // The host ends 4 below the list.
        host.resize(width, 40 + list->height() + 4);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        RowCanvas& rows = *list->rows();
        // Hovers the list's first row, mapping the point from the canvas's coordinates into the
        // host's window.
        QTest::mouseMove(host.windowHandle(),
                         rows.mapTo(&host, rows.rowRect(0).center().toPoint()));
        world.advance(0.2);
        columns.append(renderOnNotch(host));
        height = std::max(height, host.height());
    }
    // This is the same 1390-wide sheet, as tall as the tallest column, that fourSizes builds.
    QImage sheet(QSize(width * 4 + 30, height) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(60, 60, 60));
    QPainter painter(&sheet);
    for (int i = 0; i < columns.size(); ++i)
        painter.drawImage(QPointF(i * (width + 10), 0), columns[i]);
    painter.end();
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheet, u"finished-list"_s)));
}

} // namespace snapshotstest
