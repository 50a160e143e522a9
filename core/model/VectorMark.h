#pragma once

#include "core/model/PathData.h"

#include <QList>
#include <QString>

namespace pellans {

// A logo as one vector path: SVG path data drawn in a box of `width` × `height` units.
struct VectorMark {
    double width = 0;
    double height = 0;
    QString path;

    // The parsed path, worked out anew on every call.
    QList<PathCommand> commands() const { return SVGPath::parse(path); }

    // The GitHub mark, in a 16 × 16 box.
    static const VectorMark& github();
    // The Linear mark, in a 100 × 100 box.
    static const VectorMark& linear();

    friend bool operator==(const VectorMark&, const VectorMark&) = default;
};

} // namespace pellans
