#pragma once

#include "app/notch/Animation.h"
#include "app/notchviews/RowCanvas.h"
#include "core/presentation/RowView.h"

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QGraphicsOpacityEffect;

namespace pellans {

class MenuActions;
class ThreadActionsAnchor;

// The rows of one Pellan, under day headings when the rows come grouped by day, painted on
// one canvas as tall as its entries. A row that leaves does not vanish: it stays in place,
// fades out over 0.12 s at its full height, then collapses to nothing (a critically damped
// spring of 0.22 s, or at once when the user asks for less motion) and only then goes. A row
// that comes back before it has gone is whole again at once. While nothing is left to show
// (every entry collapsing, or none at all) the list shows its empty content, a child widget
// under the rows that fades in and out over 0.12 s.
//
// A row whose id repeats in one update is shown once: the first one stands, the others are
// dropped and logged.
class RowList : public RowCanvas {
    Q_OBJECT

public:
    // An entry's identity: a day heading, or a row by its id. The two kinds never collide.
    struct EntryId {
        enum class Kind { heading, row };
        Kind kind = Kind::row;
        DateGroup::Heading heading = DateGroup::Heading::today;
        QString row;

        static EntryId ofHeading(DateGroup::Heading heading) {
            return {Kind::heading, heading, {}};
        }
        static EntryId ofRow(QString id) { return {Kind::row, DateGroup::Heading::today, id}; }

        friend bool operator==(const EntryId&, const EntryId&) = default;
    };
    // A day heading; `first` for the topmost one.
    struct HeadingContent {
        DateGroup::Heading heading = DateGroup::Heading::today;
        bool first = false;
        friend bool operator==(const HeadingContent&, const HeadingContent&) = default;
    };
    // A row, with a divider line above it unless it opens its group.
    struct RowContent {
        RowView row;
        bool divider = false;
        friend bool operator==(const RowContent&, const RowContent&) = default;
    };
    struct Entry {
        EntryId id;
        std::variant<HeadingContent, RowContent> content;
        // No longer among the rows: on its way out.
        bool retiring = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // `menus` holds which thread row's actions menu is open; the list closes that menu when
    // the row leaves.
    RowList(ViewEnvironment& environment, ViewActions& actions, MenuActions* menus,
            QWidget* parent = nullptr);
    ~RowList() override;

    // The Pellan's rows in order and, when present, the same rows grouped by day (the groups
    // then stand instead of `rows`).
    void setRows(const QList<RowView>& rows, const std::optional<QList<DateGroup>>& groups);

    // Publishes the thread rows' More actions buttons there, on every layout, while the list
    // is shown; a leaving row publishes nothing.
    void setThreadAnchors(ThreadActionsAnchor* anchors);

    // The widget shown while nothing else is; the list takes it over (null for none). An
    // earlier one is deleted.
    void setEmptyContent(QWidget* content);
    QWidget* emptyContent() const { return empty_; }
    // The empty content is laid out under the rows (also while it fades out).
    bool isEmptyContentShown() const { return emptyShown_; }
    // The empty content is wanted now: every entry is collapsing, or there is none.
    bool wantsEmptyContent() const;
    qreal emptyContentOpacity() const;

    // The entries on screen, in order, leaving ones included.
    const QList<Entry>& shown() const { return shown_; }
    // The leaving entries whose collapse has begun.
    const QSet<EntryId>& closingGaps() const { return closingGaps_; }
    // The entries as drawn: the shown ones with `first` and `divider` worked out as if the
    // collapsing ones were gone already.
    QList<Entry> displayed() const;

    // How opaque an entry is drawn (1 when whole), and how much of its natural height it takes
    // (1 whole, 0 collapsed); 0 for an entry not shown.
    qreal opacityOf(const EntryId& id) const;
    qreal expansionOf(const EntryId& id) const;
    // The entry's place on the canvas, or -1.
    int indexOfEntry(const EntryId& id) const;
    // The top of the empty content, below the rows.
    qreal rowsHeight() const;

    // What screen readers see of an entry: a row's button, or a heading.
    QAccessibleInterface* accessibleEntry(int index);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct EntryState;
    class EntryPainter;

    QList<Entry> entriesFrom(const QList<RowView>& rows,
                             const std::optional<QList<DateGroup>>& groups);
    void follow(QList<Entry> next);
    void startExit(EntryState& state);
    void onFrame();
    void finish(const EntryId& id);
    // Hands the displayed entries to the canvas.
    void rebuild();
    void updateEmptyContent(bool animated);
    void placeEmptyContent();
    void followMenu();
    void publishAnchors();
    std::unique_ptr<RowPainter> painterFor(const RowView& row) const;
    bool reduceMotion() const;

    QPointer<ViewEnvironment> environment_;
    QPointer<MenuActions> menus_;
    QPointer<ThreadActionsAnchor> threadAnchors_;
    QList<Entry> shown_;
    QSet<EntryId> closingGaps_;
    QHash<EntryId, std::shared_ptr<EntryState>> states_;
    // The canvas's id of each shown entry.
    QHash<EntryId, QString> canvasIds_;
    quint64 nextRetirement_ = 0;
    bool animating_ = false;
    bool followedOnce_ = false;
    QSet<QString> loggedRepeats_;
    QHash<QString, QAccessible::Id> accessibleHeadings_;

    QWidget* empty_ = nullptr;
    QGraphicsOpacityEffect* emptyEffect_ = nullptr;
    bool emptyShown_ = false;
    AnimatedValue emptyOpacity_{0};
};

size_t qHash(const RowList::EntryId& id, size_t seed = 0) noexcept;

} // namespace pellans
