/*
 * Draws shapes as goo in two modes. When not liquid, Goo::render hands the shape a GooDrawing that
 * paints straight onto the painter in the ink. When liquid, beginLayer sets up an 8-bit mask, and
 * the shape fills circles into it by hand and paths through a painter opened on demand. endLayer
 * then blurs the mask with three box passes down the columns and three along the rows, maps it
 * through a threshold ramp to the ink, and draws the result. GripGoo supplies the shape: the
 * stage's beads, plus a bud and a neck while liquid. The images and buffers stay in Goo between
 * frames.
 */
#include "app/notch/GripGoo.h"

#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/Smoothstep.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace pellans {

namespace {

// The three box widths whose repeated box blur comes closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(qreal sigma) {
    constexpr int passes = 3;
    // The ideal width of each box, so that `passes` boxes together have the variance sigma².
    const qreal ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    // Box widths must be odd, so that each box is centred on a pixel.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // How many passes take the lower width. For sigma 2: ideal is √17 ≈ 4.12, lower is 3, upper is
    // 5, and m = −24 / −16 = 1.5, which rounds to 2. That gives widths 3, 3, 5 and radii 1, 1, 2.
    const qreal m =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
        (-4 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// The mean of a window of `width` values from their sum, by a multiplication: a division per
// pixel would cost more than everything else here.
struct Mean {
    explicit Mean(int width)
        : reciprocal(((1u << 24) + quint32(width) / 2) / quint32(width)) {}
    uchar operator()(quint32 sum) const {
        // Adding 2^23 rounds the fixed-point product. For width 3, the reciprocal is 5592405, and
        // a sum of 765 gives (765 × 5592405 + 2^23) >> 24 = 255.
        return uchar(std::min<quint32>(255, (sum * reciprocal + (1u << 23)) >> 24));
    }
    quint32 reciprocal;
};

// One box blur down the columns of `in` into `out`, both `width` × `height` with rows `width`
// apart; zero beyond the ends. A whole row at a time, so that the compiler works on many
// columns at once.
void blurColumns(const uchar* in, uchar* out, int width, int height, int radius,
                 std::vector<quint32>& sums) {
    const Mean mean(2 * radius + 1);
    // The running sums hold one total per column and are reused across passes.
    sums.assign(size_t(width), 0);
    quint32* sum = sums.data();
    const auto row = [&](int y) { return in + qsizetype(y) * width; };
    // This primes each column's sum with rows 0 to radius − 1. Adding row y + radius at step y
    // then completes the window from y − radius to y + radius.
    for (int y = 0; y < std::min(radius, height); ++y) {
        const uchar* r = row(y);
        for (int x = 0; x < width; ++x)
            sum[x] += r[x];
    }
    for (int y = 0; y < height; ++y) {
        // Rows past the bottom are never added, so they count as zero.
        if (y + radius < height) {
            const uchar* r = row(y + radius);
            for (int x = 0; x < width; ++x)
                sum[x] += r[x];
        }
        // This drops the row that has just left the window. Rows above the top were never added.
        if (y - radius - 1 >= 0) {
            const uchar* r = row(y - radius - 1);
            for (int x = 0; x < width; ++x)
                sum[x] -= r[x];
        }
        uchar* target = out + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = mean(sum[x]);
    }
}

// `in` is `width` × `height`; `out` becomes `height` × `width`.
void transpose(const uchar* in, uchar* out, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uchar* r = in + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            out[qsizetype(x) * height + y] = r[x];
    }
}

// Blurs the top-left `width` × `height` of an 8-bit image in place: the passes down the
// columns, then the same on the transposed image for the rows.
void blurAlpha(QImage& image, int width, int height, qreal sigma, GooBuffers& buffers) {
    // A sigma below 0.2 device pixels leaves the mask unblurred.
    if (sigma < 0.2)
        return;
    const size_t size = size_t(width) * size_t(height);
    buffers.front.resize(size);
    buffers.back.resize(size);
    // `from` always holds the latest result, and each pass writes into `to` before the two swap.
    uchar* from = buffers.front.data();
    uchar* to = buffers.back.data();
    // Only the used top-left part of the larger mask is copied out, into tightly packed rows.
    for (int y = 0; y < height; ++y)
        std::copy_n(image.constScanLine(y), width, from + qsizetype(y) * width);
    const std::array<int, 3> radii = boxRadii(sigma);
    for (const int radius : radii) {
        if (radius < 1)
            continue;
        blurColumns(from, to, width, height, radius, buffers.sums);
        std::swap(from, to);
    }
    // After this, the data is height × width. The second run of passes therefore swaps the two
    // sizes.
    transpose(from, to, width, height);
    std::swap(from, to);
    for (const int radius : radii) {
        if (radius < 1)
            continue;
        blurColumns(from, to, height, width, radius, buffers.sums);
        std::swap(from, to);
    }
    // The result is still transposed: the pixel at (x, y) sits at x × height + y.
    for (int y = 0; y < height; ++y) {
        uchar* r = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            r[x] = from[qsizetype(x) * height + y];
    }
}

// Makes `image` at least `size` in `format`, keeping a larger one.
void reserveImage(QImage& image, const QSize& size, QImage::Format format) {
    // Images only grow and never shrink. A later, smaller layer uses just the top-left part, which
    // is why the code carries layerSize_. A different format forces a new image.
    if (image.format() == format && image.width() >= size.width() &&
        image.height() >= size.height())
        return;
    // The new image keeps the larger of the old and requested sizes in each dimension.
    image = QImage(std::max(size.width(), image.width()), std::max(size.height(), image.height()),
                   format);
}

} // namespace

qreal Goo::blurRadius(qreal out) {
    // The smoothstep input is clamped to 0 at out 0.42 and below, and to 1 at 0.78 and above. The
    // radius is therefore constant outside that range and reaches 0 at 0.78.
    return 3 * (1 - smoothstep(clamp01((out - 0.42) / 0.36)));
}

bool Goo::isLiquid(qreal out) {
    // Blurs of 0.3 points or less are skipped, and the shapes are drawn plainly.
    return blurRadius(out) > 0.3;
}

QColor Goo::ink() {
    return notchDark();
}

GooDrawing::GooDrawing(QPainter& painter, QColor ink)
    : ink(ink)
    , painter_(&painter) {}

// Exactly one of painter_ and goo_ is set, and this form sets goo_. The ink is black because
// endLayer recolours the mask through its threshold.
GooDrawing::GooDrawing(Goo& goo)
    : ink(Qt::black)
    , isLiquid(true)
    , goo_(&goo) {}

void GooDrawing::fillCircle(const QPointF& centre, qreal radius) const {
    // Written as a negation so that a NaN radius is rejected too.
    if (!(radius > 0))
        return;
    if (goo_) {
        goo_->fillCircle(centre, radius);
        return;
    }
    // save and restore keep the caller's pen, brush and hints as they were.
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(ink);
    painter_->drawEllipse(centre, radius, radius);
    painter_->restore();
}

void GooDrawing::fillPath(const QPainterPath& path) const {
    if (path.isEmpty())
        return;
    if (goo_) {
        goo_->fillPath(path);
        return;
    }
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->fillPath(path, ink);
    painter_->restore();
}

bool Goo::beginLayer(QPainter& painter, const QRectF& bounds, qreal blur) {
    // Without a device, the ratio defaults to 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1;
    const QTransform world = painter.worldTransform();
    // Device pixels per painter unit: the device ratio times the length of the world transform's x
    // axis. This still holds under rotation.
    const qreal scale = ratio * std::hypot(world.m11(), world.m12());
    sigma_ = blur * scale;
    // The blur spreads about three sigmas; what lies further is too faint to reach the
    // threshold.
    const qreal margin = 3 * sigma_ + 2;
    const QRectF mapped = world.mapRect(bounds);
    // The bounds are widened by the margin in device pixels, then rounded outward to whole pixels.
    const QRect pixels =
        QRectF(mapped.x() * ratio - margin, mapped.y() * ratio - margin,
               mapped.width() * ratio + 2 * margin, mapped.height() * ratio + 2 * margin)
            .toAlignedRect();
    // An empty layer draws nothing, and render then skips the shape entirely.
    if (pixels.isEmpty())
        return false;
    target_ = QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio,
                     pixels.height() / ratio);
    layerSize_ = pixels.size();
    reserveImage(mask_, pixels.size(), QImage::Format_Alpha8);
    // The whole reserved image is cleared, not just the used part. This removes the previous
    // frame's coverage.
    mask_.fill(0);
    // The transform applies the world transform first, then the device ratio, then a shift so the
    // layer's top-left pixel is (0, 0).
    toLayer_ = world * QTransform::fromScale(ratio, ratio) *
               QTransform::fromTranslate(-pixels.x(), -pixels.y());
    return true;
}

void Goo::fillCircle(const QPointF& centre, qreal radius) {
    // Row by row: the inside is solid, and only the pixels the rim crosses are shaded by how
    // far their centres lie from it. Where shapes overlap the fuller coverage wins; the blur
    // that follows makes that the union.
    const QPointF c = toLayer_.map(centre);
    // The radius scales by the length of the transform's x axis.
    const qreal r = radius * std::hypot(toLayer_.m11(), toLayer_.m12());
    const int width = layerSize_.width();
    // One extra row is taken on each side for the antialiased rim, clamped to the layer.
    const int top = std::max(0, int(std::floor(c.y() - r - 1)));
    const int bottom = std::min(layerSize_.height() - 1, int(std::ceil(c.y() + r + 1)));
    for (int y = top; y <= bottom; ++y) {
        const qreal dy = y + 0.5 - c.y();
        // A pixel centre farther than r + 0.5 from the centre gets no coverage.
        const qreal outer = r + 0.5;
        if (std::abs(dy) >= outer)
            continue;
        // The half-width of the outer circle on this row.
        const qreal reach = std::sqrt(outer * outer - dy * dy);
        const int from = std::max(0, int(std::floor(c.x() - reach)));
        const int to = std::min(width - 1, int(std::ceil(c.x() + reach)));
        // Pixels whose centres lie half a pixel inside the rim are wholly covered.
        const qreal inner = r - 0.5;
        // −1 marks a row that crosses the circle too near its top or bottom to have any solid
        // pixels.
        const qreal solid = inner > std::abs(dy) ? std::sqrt(inner * inner - dy * dy) : -1;
        // Without a solid run, these bounds are set so that no x falls inside them. For r 10
        // centred at (20.5, 20.5), row 20 is solid from 11 to 29, and pixel 10 gets coverage 0.5.
        const int solidFrom = solid >= 0 ? int(std::ceil(c.x() - solid - 0.5)) : to + 1;
        const int solidTo = solid >= 0 ? int(std::floor(c.x() + solid - 0.5)) : from - 1;
        uchar* row = mask_.scanLine(y);
        for (int x = from; x <= to; ++x) {
            if (x >= solidFrom && x <= solidTo) {
                row[x] = 255;
                continue;
            }
            const qreal dx = x + 0.5 - c.x();
            // Coverage ramps linearly, from 1 at distance r − 0.5 to 0 at r + 0.5.
            const qreal coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            row[x] = std::max(row[x], uchar(std::lround(coverage * 255)));
        }
    }
}

void Goo::fillPath(const QPainterPath& path) {
    // The layer painter is opened on the first path of a layer. Its transform is toLayer_, which
    // stays fixed for that layer.
    if (!layerPainter_) {
        layerPainter_.emplace(&mask_);
        layerPainter_->setRenderHint(QPainter::Antialiasing);
        layerPainter_->setPen(Qt::NoPen);
        layerPainter_->setBrush(Qt::black);
        layerPainter_->setTransform(toLayer_);
    }
    layerPainter_->drawPath(path);
}

void Goo::endLayer(QPainter& painter) {
    // The layer painter is closed before the mask is read. The next layer's first path then opens
    // a fresh painter with that layer's transform.
    layerPainter_.reset();
    const int width = layerSize_.width();
    const int height = layerSize_.height();
    blurAlpha(mask_, width, height, sigma_, buffers_);

    // The threshold at half coverage, over a ramp about one pixel wide so the edge is crisp
    // without stair steps.
    const qreal band = std::clamp(0.4 / std::max(sigma_, qreal(0.01)), 0.05, 1.0);
    // A table of 256 premultiplied colours turns each mask value into a pixel with a single
    // lookup.
    std::array<QRgb, 256> colours{};
    const QColor dark = ink();
    for (int a = 0; a < 256; ++a) {
        const qreal coverage = std::clamp((a / 255.0 - 0.5) / band + 0.5, 0.0, 1.0);
        colours[size_t(a)] = qPremultiply(
            qRgba(dark.red(), dark.green(), dark.blue(), int(std::lround(coverage * 255))));
    }
    reserveImage(output_, QSize(width, height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const uchar* in = mask_.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(output_.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = colours[in[x]];
    }
    painter.save();
    // target_ is in the device's device-independent pixels, so the world transform is cleared for
    // the draw and restored after.
    painter.setWorldTransform(QTransform());
    // Only the used width × height part of output_ is drawn. Its device pixels map into target_ at
    // the device ratio.
    painter.drawImage(target_, output_, QRectF(0, 0, width, height));
    painter.restore();
}

QPointF GripGoo::budCentre() const {
    const qreal r = stage->gear.width() / 2;
    const QPointF d = point(stage->edge, stage->gearSide(), 0);
    // The bud's centre is offset from the gear's centre along d by r − budRadius.
    return stage->gear.center() + d * (r - budRadius());
}

qreal GripGoo::budRadius() const {
    // The bud grows over the first 15 % of gripOut, up to 0.55 of the gear's radius.
    return smoothstep(clamp01(gripOut / 0.15)) * 0.55 * stage->gear.width() / 2;
}

QPainterPath GripGoo::neck() const {
    const NotchMetrics& m = stage->metrics;
    const qreal neckWidth = m.unrounded(7.5) + m.unrounded(4.5);
    // The pinch stays full until gripOut 0.25 and drops to 0 at 0.6.
    const qreal pinch = (1 - smoothstep(clamp01((gripOut - 0.25) / 0.35))) * 0.55 * neckWidth;
    // Below half a point, the neck counts as snapped. The empty path then drops out of bounds()
    // too.
    if (!(pinch > 0.5))
        return {};
    const qreal r = stage->gear.width() / 2;
    const QPointF d = point(stage->edge, stage->gearSide(), 0);
    // The neck starts 2 units short of the offset r along d.
    const QPointF start = stage->gear.center() + d * (r - 2);
    const QPointF anchor = stage->gripAnchor(gripOut);
    const QPointF v = anchor - start;
    // The length has a floor so that the normal stays finite when the anchor coincides with the
    // start.
    const qreal length = std::max(0.001, std::hypot(v.x(), v.y()));
    const QPointF n = QPointF(-v.y(), v.x()) / length;
    const QPointF middle = start + v / 2;
    QPainterPath path;
    // The neck is 0.8 neckWidth across at the gear and 0.5 at the anchor. As pinch shrinks, both
    // sides' control points move to the centre line, so the waist thins before it vanishes.
    path.moveTo(start + n * 0.4 * neckWidth);
    path.quadTo(middle + n * pinch / 2, anchor + n * 0.25 * neckWidth);
    path.lineTo(anchor - n * 0.25 * neckWidth);
    path.quadTo(middle - n * pinch / 2, start - n * 0.4 * neckWidth);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

void GripGoo::draw(const GooDrawing& drawing) const {
    for (const GooBead& bead : stage->gooBeads(gripOut, gripHover))
        drawing.fillCircle(bead.middle, bead.radius);
    // The bud and the neck are drawn only into the filtered layer. Plain drawing shows just the
    // beads.
    if (drawing.isLiquid) {
        drawing.fillCircle(budCentre(), budRadius());
        drawing.fillPath(neck());
    }
}

QRectF GripGoo::bounds() const {
    // The bounds start from the gear, which is used here as the area the bud's circle is given.
    QRectF reach = stage->gear;
    for (const GooBead& bead : stage->gooBeads(gripOut, gripHover)) {
        if (bead.radius > 0)
            reach =
                reach.united(QRectF(bead.middle.x() - bead.radius, bead.middle.y() - bead.radius,
                                    2 * bead.radius, 2 * bead.radius));
    }
    const QPainterPath neckPath = neck();
    if (!neckPath.isEmpty())
        reach = reach.united(neckPath.controlPointRect());
    return reach;
}

void GripGoo::paint(QPainter& painter, Goo& goo) const {
    // gripOut is passed as `out`, so the grip's progress sets both the blur and the mode.
    goo.render(painter, gripOut, bounds(), [this](const GooDrawing& drawing) { draw(drawing); });
}

} // namespace pellans
