#pragma once

#include "app/notchviews/CardModel.h"
#include "core/presentation/NotchView.h"
#include "tests/notchviews/MenuFixtures.h"
#include "tests/notchviews/ViewFixtures.h"
#include "tests/testsupport/Fakes.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace pellans::test {

// The row views' actions for the card's tests, logging into the shared log: what the
// menus' fixtures log, and "toggleUnreadsOnly <id>" and "dismissDroppedPellans".
class CardActions final : public ViewActions {
public:
    explicit CardActions(CallLog& log)
        : log_(log)
        , rows_(log) {}

    void openItem(const Url& url, const std::optional<QString>& threadId) override;
    void run(AppCommand command) override;
    QCoro::Task<void> toggleFinished(PellanView view) override;

private:
    CallLog& log_;
    LoggingActions rows_;
};

// The card's model with values the test sets, logging its gestures: "loadMore <id>",
// "toggleMoreActions <id>", "closeNotch", "openSettings <page|none>", "refresh",
// "connect <source>", "openRefreshWarning". A load waits at `loadGate` while it is closed,
// and throws when `loadThrows` is set.
class FakeCardModel final : public CardModel {
public:
    explicit FakeCardModel(CallLog& log)
        : log_(log) {}

    std::optional<RefreshWarning> warning;
    std::optional<QString> note;
    QHash<SourceName, QDateTime> lastRefresh;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1714564800, QTimeZone::utc());
    qint64 refreshes = 0;
    std::optional<Gate> loadGate;
    bool loadThrows = false;

    // Tells the card that something changed.
    void changedNow() { Q_EMIT changed(); }

    std::optional<RefreshWarning> refreshWarning() const override { return warning; }
    std::optional<QString> droppedNote() const override { return note; }
    std::optional<QDateTime> lastRefreshAt(SourceName source) const override;
    QDateTime now() const override { return clock; }
    qint64 refreshesInFlight() const override { return refreshes; }

    QCoro::Task<void> loadMore(QString pellanId) override;
    void toggleMoreActions(const QString& pellanId) override;
    void closeNotch() override;
    void openSettings(std::optional<SettingsPage> page) override;
    void refresh() override;
    void connectAccount(SourceName source) override;
    void openRefreshWarning() override;

private:
    CallLog& log_;
};

// The card's services over fakes, with a world whose clock the test moves.
struct CardWorld {
    explicit CardWorld(TextSize size = TextSize::standard);
    ~CardWorld();

    CardServices services() { return {world.environment, actions, menus, model}; }
    // Every call logged since the last look, and forgets them.
    QStringList takeCalls();

    ViewWorld world;
    CallLog log;
    CardActions actions{log};
    FakeMenus menus{log};
    FakeCardModel model{log};
};

// Rows and views of Pellans as the presentation model gives them.
QList<RowView> itemRows(int count, int first = 1);
QList<RowView> threadRows(int count, int first = 1);
// A loaded view of the Pellan with these rows (as many items as rows).
PellanView loadedView(const Pellan& pellan, const QList<RowView>& rows);
// The card of a view, its heading as the presentation model makes it.
PellanCard cardOf(const PellanView& view, const NotchMemory& memory = {});

// Shows a widget at a width with its height for that width, and lets it lay out.
void showAt(QWidget& widget, int width);
// Lays a shown widget out again after a change.
void relayout(QWidget& widget);
// Presses and releases the left button at a point of a widget, through its window, after
// moving the pointer there.
void clickAt(QWidget& widget, QPoint point);
void hoverAt(QWidget& widget, QPoint point);

} // namespace pellans::test
