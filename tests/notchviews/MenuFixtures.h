#pragma once

#include "app/notchviews/ActionButton.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/MoreActionsLayer.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "app/notchviews/ThreadActionsLayer.h"
#include "app/notchviews/ThreadRowPainter.h"
#include "app/notchviews/ViewActions.h"
#include "core/presentation/NotchView.h"
#include "core/presentation/ThreadRowView.h"
#include "tests/notchviews/ViewFixtures.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pellans::test {

// Everything the views hand back, in the order they did it, from both kinds of actions.
struct CallLog {
    QStringList calls;
    QList<NotchCommand> performed;
};

// The row views' actions, logging: "open <url> <thread id>", "markDone <id>",
// "unsubscribe <id>", "markRead <id>".
class LoggingActions final : public ViewActions {
public:
    explicit LoggingActions(CallLog& log)
        : log_(log) {}

    void openItem(const Url& url, const std::optional<QString>& threadId) override;
    void run(AppCommand command) override;
    QCoro::Task<void> toggleFinished(PellanView view) override;

private:
    CallLog& log_;
};

// The menus' actions over an open row id of its own, logging "dismissMenus",
// "threadActionsOpen <id|none>" and "perform <case index>".
class FakeMenus final : public MenuActions {
public:
    explicit FakeMenus(CallLog& log)
        : log_(log) {}

    std::optional<QString> open;

    std::optional<QString> threadActionsOpen() const override { return open; }
    void setThreadActionsOpen(std::optional<QString> id) override;
    void dismissMenus() override;
    void perform(NotchCommand command) override;

private:
    CallLog& log_;
};

// A thread row; unread threads get the three offers, read ones done and unsubscribe.
ThreadRowView threadRow(const QString& id = QStringLiteral("1"), bool unread = true);

// The notifications and Linear inbox cards with their heading's menu in a given view.
PellanCard notificationsCard(std::optional<HeadingMenu> menu, bool doneAllAsking = false);
PellanCard linearInboxCard(std::optional<HeadingMenu> menu);
HeadingMenu openMenu(MoreActionsView view,
                     NotchCommand confirm = NotchCommand::confirmAllThreads());

// A card laid out like the Notch's: a scroll area whose content holds a heading (the More
// actions button, at the end or, for the Linear inbox, at the start, and Done all) over a
// canvas of thread rows, with both menu layers, a world of its own and a log of calls.
struct TestCard {
    explicit TestCard(TextSize size = TextSize::standard, bool linearInbox = false,
                      QSize viewport = QSize(360, 300));
    ~TestCard();

    void setRows(const QList<ThreadRowView>& rows);
    // Shows the card; lays it out.
    void show();

    // The canvas's row at an index, and a point on its More actions button or another of its
    // cluster's buttons, in the canvas's coordinates.
    ThreadRowPainter* row(int index) const;
    QPoint buttonPoint(int index, int button) const;
    QPoint moreActionsPoint(int index) const;

    // Moves the pointer through the window (and the animation clock past every fade); a click
    // presses and releases there, so the layers on top take it as the pointer would.
    void hover(QWidget* widget, QPoint point);
    void click(QWidget* widget, QPoint point);

    ViewWorld world;
    CallLog log;
    LoggingActions actions{log};
    FakeMenus menus{log};
    ThreadActionsAnchor threadAnchors;
    MoreActionsAnchors headingAnchors;
    std::unique_ptr<QScrollArea> area;
    QWidget* content = nullptr;
    QWidget* heading = nullptr;
    ActionButton* moreButton = nullptr;
    ActionButton* doneAllButton = nullptr;
    RowCanvas* canvas = nullptr;
    ThreadActionsLayer* threadLayer = nullptr;
    MoreActionsLayer* moreLayer = nullptr;
};

} // namespace pellans::test
