#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <variant>

namespace pellans {

// A point of a parsed path, in the path's own units (y grows downwards).
struct PathPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

// One drawing command of a parsed path, with absolute coordinates. Every other kind of
// SVG path command is reduced to these four.
struct PathCommand {
    // Starts a new outline at the point.
    struct Move {
        PathPoint point;
        friend bool operator==(const Move&, const Move&) = default;
    };
    // A straight line from the current point to the point.
    struct Line {
        PathPoint point;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // A cubic Bézier curve from the current point to `point`; `control1` belongs to the
    // start, `control2` to the end.
    struct Curve {
        PathPoint point;
        PathPoint control1;
        PathPoint control2;
        friend bool operator==(const Curve&, const Curve&) = default;
    };
    // A straight line back to the start of the outline, closing it.
    struct Close {
        friend bool operator==(const Close&, const Close&) = default;
    };

    std::variant<Move, Line, Curve, Close> value;

    static PathCommand move(PathPoint point) { return {Move{point}}; }
    static PathCommand line(PathPoint point) { return {Line{point}}; }
    static PathCommand curve(PathPoint point, PathPoint control1, PathPoint control2) {
        return {Curve{point, control1, control2}};
    }
    static PathCommand close() { return {Close{}}; }

    friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

namespace SVGPath {

// The drawing commands of SVG path data. Never fails: where the text is malformed the
// parser stops and answers the commands completed before that point.
QList<PathCommand> parse(QStringView pathData);

} // namespace SVGPath

} // namespace pellans
