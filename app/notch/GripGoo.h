#pragma once

#include "app/notchgeometry/NotchStage.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <optional>
#include <vector>

namespace pellans {

class Goo;

// The scratch memory of the blur, kept between frames.
struct GooBuffers {
    std::vector<uchar> front;
    std::vector<uchar> back;
    std::vector<quint32> sums;
};

// What a goo drawing draws into: one layer, filled in the ink, and whether the layer goes
// through the filters (then the ink is black; the threshold recolours it).
class GooDrawing {
public:
    // Draws straight onto `painter` in `ink`.
    GooDrawing(QPainter& painter, QColor ink);
    // Draws into the filtered layer of `goo`.
    explicit GooDrawing(Goo& goo);

    QColor ink;
    bool isLiquid = false;

    // Fills a circle, and a path with the non-zero rule, antialiased.
    void fillCircle(const QPointF& centre, qreal radius) const;
    void fillPath(const QPainterPath& path) const;

private:
    QPainter* painter_ = nullptr;
    Goo* goo_ = nullptr;
};

// Draws shapes through a blur and an alpha threshold so that shapes near each other melt into
// one blob with a crisp edge, in the Notch's dark ink. The blur eases off as `out` rises and
// the filters are off from about 0.71 on, where the shapes are drawn plainly. It keeps its
// small images between frames, so a frame of the same size allocates nothing.
class Goo {
public:
    // The blur radius, in points, at `out`.
    static qreal blurRadius(qreal out);
    // Whether the filters are on at `out`.
    static bool isLiquid(qreal out);

    // Draws `shape(drawing)` through the filters at `out`; nothing at all at 0.001 or below.
    // `bounds` is where the shape draws, in the painter's coordinates.
    template <typename Shape>
    void render(QPainter& painter, qreal out, const QRectF& bounds, const Shape& shape) {
        if (!(out > 0.001))
            return;
        if (!isLiquid(out)) {
            shape(GooDrawing(painter, ink()));
            return;
        }
        if (!beginLayer(painter, bounds, blurRadius(out)))
            return;
        shape(GooDrawing(*this));
        endLayer(painter);
    }

    // The ink: the Notch's dark colour, opaque.
    static QColor ink();

private:
    friend class GooDrawing;

    bool beginLayer(QPainter& painter, const QRectF& bounds, qreal blur);
    void endLayer(QPainter& painter);
    // Coverage of a circle in the layer, and a path through a painter opened on demand.
    void fillCircle(const QPointF& centre, qreal radius);
    void fillPath(const QPainterPath& path);

    QImage mask_;
    QImage output_;
    GooBuffers buffers_;
    // Where the layer lands, in the painter's device-independent pixels.
    QRectF target_;
    // The part of the images in use, in device pixels.
    QSize layerSize_;
    qreal sigma_ = 0;
    // From the painter's coordinates to the layer's pixels.
    QTransform toLayer_;
    std::optional<QPainter> layerPainter_;
};

// The drag grip's beads as one gooey drawing in the Notch's dark ink: while the grip comes
// out, a bud swells on the gear's rim, a neck stretches from it to the beads and snaps, and
// the six beads spread apart.
struct GripGoo {
    const NotchStage* stage = nullptr;
    qreal gripOut = 0;
    qreal gripHover = 0;

    // The bud on the gear's rim and its radius (0: none); drawn only while liquid.
    QPointF budCentre() const;
    qreal budRadius() const;
    // The neck from the gear's rim to the beads' anchor; empty once it has snapped. Drawn only
    // while liquid.
    QPainterPath neck() const;

    // Fills the beads, and while liquid the bud and the neck, one by one in the ink.
    void draw(const GooDrawing& drawing) const;
    // Where the drawing may reach, before any blur.
    QRectF bounds() const;

    void paint(QPainter& painter, Goo& goo) const;
};

} // namespace pellans
