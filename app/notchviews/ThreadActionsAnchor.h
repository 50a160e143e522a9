#pragma once

#include "core/presentation/NotificationIcon.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace pellans {

class MenuActions;
class RowCanvas;
class ViewEnvironment;

// Where the thread rows of a card have their More actions buttons, by row id: what the
// thread actions layer reads to place a row's menu. Each publisher (a row canvas) publishes
// its whole table on every layout; the tables meet in the order their publishers first
// published, and within that order a later entry for an id replaces an earlier one.
class ThreadActionsAnchor : public QObject {
    Q_OBJECT

public:
    // One row's entry.
    struct Menu {
        // The button's rectangle in the coordinates of `source`.
        QPointer<QWidget> source;
        QRectF bounds;
        // The row's unsubscribe offer, which the menu shows.
        ThreadActionOffer offer;
        // Runs the offer for the row.
        std::function<void()> perform;
    };
    using Table = QList<std::pair<QString, Menu>>;

    using QObject::QObject;

    // Replaces the publisher's table; emits `changed`.
    void publish(QObject* publisher, Table table);
    // Takes the publisher's table away.
    void withdraw(QObject* publisher);

    // The merged entry of a row.
    std::optional<Menu> find(const QString& id) const;
    // Every published id, in ascending text order, each once.
    QStringList ids() const;

Q_SIGNALS:
    void changed();

private:
    struct Published {
        QPointer<QObject> publisher;
        Table table;
    };
    QList<Published> published_;
};

// Publishes a row canvas's More actions buttons (rows that offer unsubscribe) into `anchors`
// whenever the canvas lays out, and withdraws them when it hides or goes; shows the open
// menu's row on the canvas, so that its cluster stays while its menu is open. Lives as long
// as the canvas.
void publishThreadAnchors(RowCanvas& canvas, ViewEnvironment& environment,
                          ThreadActionsAnchor& anchors, MenuActions& menus);

} // namespace pellans
