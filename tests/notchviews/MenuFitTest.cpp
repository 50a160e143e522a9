#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/MoreActionsMenu.h"
#include "app/notchviews/NotchCardView.h"
#include "core/presentation/LinearRunTexts.h"
#include "tests/notchviews/CardFixtures.h"
#include "tests/testsupport/Async.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellans;
using namespace pellans::test;
using namespace Qt::StringLiterals;

namespace menufittest {

using ConfirmedAction = MoreActionsView::ConfirmedAction;

// The Linear inbox's question before it deletes its one notification of a completed issue:
// the longest texts its menu shows.
MoreActionsView deletingOneCompleted() {
    const QString phrase = noun(LinearDeletion::deleteCompleted, 1);
    return MoreActionsView::confirm(ConfirmedAction::deletion(LinearDeletion::deleteCompleted),
                                    u"Delete "_s + phrase + u'?', u"Delete "_s + phrase);
}

NotchCell linearInboxWithMenu(const MoreActionsView& view) {
    QList<RowView> rows;
    for (int i = 1; i <= 4; ++i)
        rows.append(RowView(reasonRow(u"r"_s + QString::number(i))));
    PellanCard pellan = cardOf(loadedView(Pellan::linearInbox(), rows));
    pellan.heading.actions = HeadingActions{HeadingActions::LinearInbox{openMenu(view)}};
    return NotchCell::pellan(pellan);
}

// A rectangle of a widget in the card's coordinates.
QRect inCard(const QWidget& card, const QWidget& widget) {
    return QRect(widget.mapTo(&card, QPoint(0, 0)), widget.size());
}

// At every text size, the Linear inbox's confirmation menu, opening rightwards from the More
// actions button after the heading's title, stays inside the card: no wider than the room to
// the card's right padding, its question and button wrapped there instead of cut off.
TEST(MenuFit, TheLinearInboxsConfirmationStaysInsideTheCard) {
    QList<QImage> shots;
    for (const TextSize size : allTextSizes) {
        SCOPED_TRACE(static_cast<int>(size));
        CardWorld world(size);
        NotchCardView card(world.services(), linearInboxWithMenu(deletingOneCompleted()));
        const int width = int(world.world.environment.scaled(380));
        card.resize(width, 700);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        settle();
        card.resize(width, int(std::ceil(card.contentHeight())));
        world.world.advance(0.5);
        settle();

        MoreActionsMenu* menu = card.moreActionsLayer()->menu();
        ASSERT_FALSE(menu->isHidden());
        const int padding = card.padding();
        const QRect shown = inCard(card, *menu);
        const QRect button =
            inCard(card, *card.moreActionsAnchors()->anchor(MoreActionsAnchors::Kind::moreActions));
        EXPECT_EQ(shown.left(), button.left()) << "it still hangs from the button's left edge";
        EXPECT_EQ(shown.top(), button.bottom() + 1 + 4);
        EXPECT_LE(shown.right() + 1, width - padding) << "inside the card's right padding";
        EXPECT_TRUE(card.rect().contains(shown));

        // Every part of the menu lies inside it, its texts wrapped to its width.
        ConfirmButton* confirm = menu->confirmButton();
        MenuText* question = menu->question();
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(question, nullptr);
        for (QWidget* part : std::initializer_list<QWidget*>{confirm, question}) {
            EXPECT_TRUE(shown.contains(inCard(card, *part)))
                << part->metaObject()->className() << " runs out of the menu";
            EXPECT_EQ(part->height(), part->heightForWidth(part->width()))
                << "tall enough for its wrapped lines";
        }
        if (confirm->sizeHint().width() > confirm->width()) {
            EXPECT_GT(confirm->height(), confirm->sizeHint().height()) << "wrapped, not cut";
        }

        shots.append(renderOnNotch(card));
        saveSnapshot(shots.last(), u"card-linearConfirm-"_s + QString::number(int(size)));
        if (QGuiApplication::platformName() == u"xcb"_s) {
            // On a display of its own (tests/testsupport/with-xvfb), also the card as the X
            // server shows it, read back from the screen.
            const QPoint at = card.mapToGlobal(QPoint(0, 0));
            const QPixmap screen =
                card.screen()->grabWindow(0, at.x(), at.y(), card.width(), card.height());
            saveSnapshot(screen.toImage(), u"x11-linearConfirm-"_s + QString::number(int(size)));
        }
    }
    // The four sizes side by side.
    qreal sheetWidth = 0;
    qreal sheetHeight = 0;
    for (const QImage& shot : shots) {
        sheetWidth += shot.deviceIndependentSize().width() + 10;
        sheetHeight = std::max(sheetHeight, shot.deviceIndependentSize().height());
    }
    QImage sheet((QSizeF(sheetWidth, sheetHeight) * 2).toSize(), QImage::Format_ARGB32);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(60, 60, 60));
    QPainter painter(&sheet);
    qreal x = 0;
    for (const QImage& shot : shots) {
        painter.drawImage(QPointF(x, 0), shot);
        x += shot.deviceIndependentSize().width() + 10;
    }
    painter.end();
    EXPECT_TRUE(QFileInfo::exists(saveSnapshot(sheet, u"card-linearConfirm"_s)));
}

// A menu that opens leftwards is bounded by the room from the card's left padding to the
// button's right edge; the thread actions menu by the room left of its right edge.
TEST(MenuFit, WidthLimitIsTheRoomFromTheAnchoredEdgeToThePadding) {
    struct Case {
        const char* name;
        QRectF button;
        bool rightwards;
        int expected;
    };
    const QMargins padding(16, 16, 16, 16);
    const Case cases[] = {
        {"rightwards from the title", {120, 16, 25, 25}, true, 380 - 16 - 120},
        {"leftwards from the far end", {339, 16, 25, 25}, false, 364 - 16},
        {"a button in the padding leaves no room", {370, 16, 8, 25}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoreActionsLayer::widthLimit(c.button, 380, padding, c.rightwards), c.expected);
    }
}

} // namespace menufittest
