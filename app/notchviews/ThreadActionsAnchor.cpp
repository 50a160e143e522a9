/*
 * Collects, for each publisher, where every thread row's More actions button sits, and merges the
 * tables for lookup by row id. A publisher is registered on its first publish and withdrawn when
 * it is destroyed. find lets the last table win for a repeated id, and ids gives the sorted
 * distinct set. ThreadAnchorPublisher, owned by a row canvas, rebuilds its table from the canvas's
 * thread rows when the canvas moves, resizes, shows, hides or changes content height. It withdraws
 * the table when the canvas is hidden or the publisher is destroyed, and pushes the model's open
 * menu row onto the canvas.
 */
#include "app/notchviews/ThreadActionsAnchor.h"

#include "app/notchviews/MenuActions.h"
#include "app/notchviews/RowCanvas.h"
#include "app/notchviews/ThreadRowPainter.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QEvent>

#include <algorithm>

namespace pellans {

void ThreadActionsAnchor::publish(QObject* publisher, Table table) {
    // A known publisher keeps its place in the order and only its table is replaced; changed fires
    // even when the new table equals the old one.
    for (Published& entry : published_) {
        if (entry.publisher == publisher) {
            entry.table = std::move(table);
            Q_EMIT changed();
            return;
        }
    }
    published_.append({publisher, std::move(table)});
    // Connected only on the first publish, so each publisher has a single destroyed connection.
    connect(publisher, &QObject::destroyed, this, [this, publisher] { withdraw(publisher); });
    Q_EMIT changed();
}

void ThreadActionsAnchor::withdraw(QObject* publisher) {
    const auto gone =
        std::remove_if(published_.begin(), published_.end(), [&](const Published& entry) {
            // Also drops entries whose publisher is already gone, so one call clears every dead
            // entry; changed fires only if something was removed.
            return entry.publisher == publisher || !entry.publisher;
        });
    if (gone == published_.end())
        return;
    published_.erase(gone, published_.end());
    Q_EMIT changed();
}

std::optional<ThreadActionsAnchor::Menu> ThreadActionsAnchor::find(const QString& id) const {
    std::optional<Menu> found;
    for (const Published& entry : published_) {
        if (!entry.publisher)
            continue;
        // There is no break: a later match overwrites an earlier one, so for a repeated id the
        // last publisher in order wins, and within a table the last row wins.
        for (const auto& [rowId, menu] : entry.table) {
            if (rowId == id)
                found = menu;
        }
    }
    return found;
}

QStringList ThreadActionsAnchor::ids() const {
    QStringList out;
    for (const Published& entry : published_) {
        if (!entry.publisher)
            continue;
        for (const auto& row : entry.table)
            out.append(row.first);
    }
    // Sorted so that the same set of ids always gives an equal list, whatever the publishing
    // order.
    out.sort();
    out.removeDuplicates();
    return out;
}

namespace {

// Follows one canvas: its layouts, its visibility and the model's open menu.
class ThreadAnchorPublisher final : public QObject {
public:
    ThreadAnchorPublisher(RowCanvas& canvas, ViewEnvironment& environment,
                          ThreadActionsAnchor& anchors, MenuActions& menus)
        : QObject(&canvas)
        , canvas_(&canvas)
        , environment_(&environment)
        , anchors_(&anchors)
        , menus_(&menus) {
        // Watches the canvas's own move, resize, show and hide; the filter only observes and lets
        // every event through.
        canvas.installEventFilter(this);
        connect(&canvas, &RowCanvas::contentHeightChanged, this, &ThreadAnchorPublisher::publish);
        connect(&menus, &MenuActions::threadActionsOpenChanged, this,
                &ThreadAnchorPublisher::showOpenMenu);
        // Run once at construction, so the canvas's menu row and the anchors are current before
        // any signal arrives.
        showOpenMenu();
        publish();
    }
    ~ThreadAnchorPublisher() override {
        if (anchors_)
            anchors_->withdraw(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == canvas_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                publish();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void publish() {
        if (!anchors_ || !canvas_ || !environment_)
            return;
        // A hidden canvas's rows are taken out rather than published, so find no longer returns
        // them.
        if (canvas_->isHidden()) {
            anchors_->withdraw(this);
            return;
        }
        ThreadActionsAnchor::Table table;
        for (int i = 0; i < canvas_->rowCount(); ++i) {
            // Only thread rows can carry a More actions button; other painters are skipped.
            auto* row = dynamic_cast<ThreadRowPainter*>(canvas_->painterAt(i));
            if (!row)
                continue;
            const std::optional<ThreadActionOffer> offer = row->cluster(false).unsubscribeOffer();
            const QRectF rect = canvas_->rowRect(i);
            const std::optional<QRectF> button =
                row->moreActionsButton(rect.width(), *environment_);
            // Rows without an unsubscribe offer, or whose layout has no More actions button, get
            // no entry.
            if (!offer || !button)
                continue;
            ThreadActionsAnchor::Menu menu;
            menu.source = canvas_.data();
            // The button's rect is in row coordinates; moving it by the row's top left puts it in
            // the canvas's coordinates, which `source` names.
            menu.bounds = button->translated(rect.topLeft());
            menu.offer = *offer;
            // The row's own unsubscribe, found again by id when it runs.
            menu.perform = [canvas = canvas_, id = row->id(), label = offer->label] {
                if (canvas)
                    canvas->doRowAction(id, label);
            };
            table.append({row->id(), std::move(menu)});
        }
        // An empty table is still published, which replaces any rows this canvas published
        // earlier.
        anchors_->publish(this, std::move(table));
    }

    void showOpenMenu() {
        if (canvas_ && menus_)
            canvas_->setMenuRow(menus_->threadActionsOpen());
    }

    QPointer<RowCanvas> canvas_;
    QPointer<ViewEnvironment> environment_;
    QPointer<ThreadActionsAnchor> anchors_;
    QPointer<MenuActions> menus_;
};

} // namespace

void publishThreadAnchors(RowCanvas& canvas, ViewEnvironment& environment,
                          ThreadActionsAnchor& anchors, MenuActions& menus) {
    // Parented to the canvas, which deletes it; its destructor then withdraws the table.
    new ThreadAnchorPublisher(canvas, environment, anchors, menus);
}

} // namespace pellans
