#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/RowPainter.h"
#include "app/notchviews/ThreadActionCluster.h"
#include "core/presentation/ThreadRowView.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace pellans {

class MenuActions;

// The row of one GitHub notification thread: the kind slot (the subject's glyph on a faint
// disc, the repository owner's avatar at its lower right, an unread dot at its lower left),
// the title and one detail line (reference, reason, age). A click opens the thread's page,
// which also marks it read. While the pointer is over the row, or while its actions menu is
// open, the action cluster fades in at the top right: Done, Mark as read (unread threads
// only) and More actions, which opens the row's menu. The title always keeps the cluster's
// room free. Screen readers get one named action per offer.
class ThreadRowPainter final : public RowPainter {
public:
    // `menus` opens and closes the row's actions menu; without it More actions does nothing.
    ThreadRowPainter(ThreadRowView row, MenuActions* menus);

    const ThreadRowView& row() const { return row_; }

    QString id() const override { return row_.id; }
    bool sameContent(const RowPainter& other) const override;
    qreal measure(qreal width, const ViewEnvironment& environment) override;
    void paint(QPainter& painter, qreal width, const RowState& state,
               const ViewEnvironment& environment) override;
    RowHit hitTest(QPointF point, qreal width, bool hovered,
                   const ViewEnvironment& environment) override;
    QString tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                    QRectF* area) override;
    void click(const RowHit& hit, ViewActions& actions) override;
    QString accessibleLabel() const override { return row_.spokenLabel; }
    void press(ViewActions& actions) override;
    QStringList actionNames() const override;
    void doAction(const QString& name, ViewActions& actions) override;

    // The row's cluster; `menuOpen` says whether this row's menu is open.
    ThreadActionCluster cluster(bool menuOpen) const;

    // Where the pieces sit at a width, in the row's coordinates.
    struct Layout {
        qreal width = -1;
        TypeScale scale;
        qreal height = 0;
        // The kind slot's disc and the glyph's box in it.
        QRectF slot;
        QRectF glyph;
        // The owner badge with its dark ring, and the picture inside it.
        QRectF badgeRing;
        QRectF badge;
        // The unread dot with its dark ring, and the dot inside it.
        QRectF dotRing;
        QRectF dot;
        // The clickable content: everything but the padding above and below.
        QRectF main;
        TextLines title;
        QPointF titleOrigin;
        // The room kept free after the title.
        qreal titleTrailing = 0;
        // The detail line: the reference with " · ", the reason, and " · " with the age.
        QString reference;
        QString reason;
        QString age;
        QRectF referenceRect;
        QRectF reasonRect;
        QRectF ageRect;
        // The cluster's top right corner and its plate.
        QPointF clusterTopRight;
        QRectF clusterRect;
        QList<ThreadActionCluster::Button> buttons;
    };
    const Layout& layout(qreal width, const ViewEnvironment& environment);

    // The More actions button in the row's coordinates; none without an unsubscribe offer.
    std::optional<QRectF> moreActionsButton(qreal width, const ViewEnvironment& environment);

    // What the row's gestures do: open the thread, run one of its actions on its thread (none
    // without a thread id), and open or close its actions menu.
    void openRow(ViewActions& actions) const;
    void performThreadAction(ThreadAction action, ViewActions& actions) const;
    void toggleMenu() const;

private:
    ThreadRowView row_;
    QPointer<MenuActions> menus_;
    Layout layout_;
    // Whether this row asked the avatar loader for the owner's picture and has not seen it
    // since: a row asks once.
    bool askedForAvatar_ = false;
};

} // namespace pellans
