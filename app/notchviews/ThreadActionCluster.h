#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchviews/ActionButton.h"
#include "core/presentation/NotificationIcon.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pellans {

class ViewEnvironment;

// The small row of glyph buttons at a thread row's top right: one button per offered action
// in the offers' order, except unsubscribe, which the "More actions" button stands for at the
// end (it opens the row's one-entry menu). Drawn on a dark rounded plate with a faint border,
// so that the title's end never shows through.
struct ThreadActionCluster {
    struct Button {
        enum class Kind { action, moreActions };
        Kind kind = Kind::action;
        // The offer's action; unsubscribe for the More actions button.
        ThreadAction action = ThreadAction::done;
        // The tooltip.
        QString name;
        // The spoken label.
        QString label;
        ActionGlyph glyph;
        HoverStyle hoverStyle;
        bool isOn = false;
        // The More actions button's spoken value: "expanded" while its menu is open, else
        // "collapsed"; empty for the others.
        QString value;
        QRectF rect;
    };

    // The row's id.
    QString id;
    QList<ThreadActionOffer> offers;
    // This row's actions menu is open.
    bool menuOpen = false;
    // The More actions button's spoken label.
    QString menuLabel;

    // The room the cluster takes beside a title for `count` offers: the cluster's own width
    // (count buttons, the gaps between them and 1 on each side) plus a gap of 6 at 100 %
    // before it; 0 for no offers. Each scaled length is rounded on its own.
    static qreal width(int count, const TypeScale& scale);

    // The unsubscribe offer the More actions button stands for: the first one.
    std::optional<ThreadActionOffer> unsubscribeOffer() const;
    bool isEmpty() const { return offers.isEmpty(); }

    // The buttons laid out with the cluster's top right corner at `topRight`.
    QList<Button> buttons(QPointF topRight, const TypeScale& scale) const;
    // The cluster's plate with its top right corner at `topRight`; empty without offers.
    QRectF rect(QPointF topRight, const TypeScale& scale) const;

    // Draws the plate and its buttons at `opacity`; `hovered` is the index of the button
    // under the pointer, or -1.
    void paint(QPainter& painter, QPointF topRight, int hovered, qreal opacity,
               const ViewEnvironment& environment) const;
};

} // namespace pellans
