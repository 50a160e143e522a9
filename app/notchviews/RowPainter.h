#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace pellans {

class ViewEnvironment;
class ViewActions;

// Where a point falls on a row.
struct RowHit {
    enum class Part {
        // On no control of the row.
        none,
        // The row's main button: it opens the row's item.
        main,
        // The dismiss button.
        dismiss,
        // Another control of the row, numbered by `control`.
        control,
    };

    Part part = Part::none;
    int control = -1;
    // The pointer here counts as hovering the row.
    bool hovers = false;

    friend bool operator==(const RowHit&, const RowHit&) = default;
};

// The passing view state a canvas keeps for one row, by the row's identity.
struct RowState {
    // The pointer is over the row.
    bool hovered = false;
    // The part under the pointer, while hovered.
    RowHit hover;
    // The row's menu is open: its controls stay shown while the pointer is elsewhere.
    bool menuOpen = false;
    // Follows `hovered` (or `menuOpen`) from 0 to 1, eased out over 0.12 s.
    qreal hoverFade = 0;

    bool overMain() const { return hovered && hover.part == RowHit::Part::main; }
};

// One row drawn by a canvas instead of being a widget: it measures its height for a width,
// paints itself, says what lies under a point, and carries out the row's gestures. Rows are
// given and drawn in the row's own coordinates, its top left corner at (0, 0); a row may
// draw up to the canvas's reach beyond its left and right edges.
class RowPainter {
public:
    virtual ~RowPainter() = default;

    // The row's identity in its list; hover and accessibility follow it.
    virtual QString id() const = 0;
    // Whether `other` draws exactly what this row draws, so that this painter, its measured
    // height included, can stay in its place.
    virtual bool sameContent(const RowPainter& other) const = 0;

    // The row's height at `width`; rows keep what they measured until the width or the
    // environment's type scale changes.
    virtual qreal measure(qreal width, const ViewEnvironment& environment) = 0;
    // Draws the row into the rectangle (0, 0, width, measured height).
    virtual void paint(QPainter& painter, qreal width, const RowState& state,
                       const ViewEnvironment& environment) = 0;
    // What lies under `point`; `hovered` says whether the row is hovered now (some controls
    // take hits only then).
    virtual RowHit hitTest(QPointF point, qreal width, bool hovered,
                           const ViewEnvironment& environment) = 0;
    // The help text under `point`, and the rectangle it belongs to; an empty text for none.
    virtual QString tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                            QRectF* area) = 0;

    // A pointer click on a part of the row (pressed and released on the same part).
    virtual void click(const RowHit& hit, ViewActions& actions) = 0;

    // Accessibility: the row is one button with this label, whose press does what a click on
    // its main button does, and these further named actions.
    virtual QString accessibleLabel() const = 0;
    virtual void press(ViewActions& actions) = 0;
    virtual QStringList actionNames() const { return {}; }
    virtual void doAction(const QString& name, ViewActions& actions) {
        Q_UNUSED(name);
        Q_UNUSED(actions);
    }
};

} // namespace pellans
