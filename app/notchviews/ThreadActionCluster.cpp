/*
 * Lays out and draws a thread row's action buttons, one glyph button per offer, with all
 * unsubscribe offers folded into a single More actions button placed last. rect and buttons both
 * hang from a top right point and grow leftwards, so they agree when given the same point and
 * scale. paint draws the plate, a border and each button, and matches `hovered` against the index
 * in buttons(). The static width works from a plain count and adds a leading gap, for callers that
 * reserve room beside a title.
 */
#include "app/notchviews/ThreadActionCluster.h"

#include "app/notch/NotchColours.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr qreal plateRadius = 6;
constexpr qreal platePadding = 1;

// How many buttons the offers make: one per action but unsubscribe, and More actions for
// the first unsubscribe.
int buttonCount(const QList<ThreadActionOffer>& offers) {
    int count = 0;
    bool more = false;
    for (const ThreadActionOffer& offer : offers) {
        if (offer.action != ThreadAction::unsubscribe)
            ++count;
        else
            more = true;
    }
    return count + (more ? 1 : 0);
}

} // namespace

qreal ThreadActionCluster::width(int count, const TypeScale& scale) {
    if (count <= 0)
        return 0;
    // With count 2, at a scale where scaled(n) is n: 6 + 2 × 22 + 1 × 4 + 2 = 56.
    return scale.scaled(6) + count * scale.scaled(22) + (count - 1) * scale.scaled(4) +
           2 * platePadding;
}

std::optional<ThreadActionOffer> ThreadActionCluster::unsubscribeOffer() const {
    for (const ThreadActionOffer& offer : offers) {
        if (offer.action == ThreadAction::unsubscribe)
            return offer;
    }
    return std::nullopt;
}

QRectF ThreadActionCluster::rect(QPointF topRight, const TypeScale& scale) const {
    // Counts buttons, not offers, so repeated unsubscribe offers add only one button; with no
    // buttons, the empty rectangle makes buttons() and paint() do nothing.
    const int count = buttonCount(offers);
    if (count == 0)
        return {};
    const qreal side = actionButtonSide(scale);
    // If the side were 22 and the gap 4, three buttons give a plate 66 + 8 + 2 = 76 wide and 24
    // high, with its right edge on topRight.x().
    const qreal width = count * side + (count - 1) * scale.scaled(4) + 2 * platePadding;
    return QRectF(topRight.x() - width, topRight.y(), width, side + 2 * platePadding);
}

QList<ThreadActionCluster::Button> ThreadActionCluster::buttons(QPointF topRight,
                                                                const TypeScale& scale) const {
    QList<Button> out;
    const QRectF plate = rect(topRight, scale);
    if (plate.isEmpty())
        return out;
    const qreal side = actionButtonSide(scale);
    const qreal gap = scale.scaled(4);
    const auto next = [&] {
        // Each button's x comes from how many buttons are already in `out`, so next() must be
        // called before the button is appended; the first button sits one padding in from the
        // plate's left edge.
        const qreal x = plate.left() + platePadding + out.size() * (side + gap);
        return QRectF(x, plate.top() + platePadding, side, side);
    };
    for (const ThreadActionOffer& offer : offers) {
        if (offer.action == ThreadAction::unsubscribe)
            continue;
        Button button;
        button.kind = Button::Kind::action;
        button.action = offer.action;
        button.name = offer.name;
        button.label = offer.label;
        button.glyph = ActionGlyph::of(offer.action);
        button.hoverStyle = actionHoverStyle(offer.action);
        button.rect = next();
        out.append(button);
    }
    // The More actions button comes after every action button, so it is always the rightmost; its
    // isOn and value follow menuOpen.
    if (unsubscribeOffer()) {
        Button more;
        more.kind = Button::Kind::moreActions;
        more.action = ThreadAction::unsubscribe;
        more.name = u"More actions"_s;
        more.label = menuLabel;
        more.glyph = moreActionsGlyph();
        more.hoverStyle = HoverStyle::primary();
        more.isOn = menuOpen;
        more.value = menuOpen ? u"expanded"_s : u"collapsed"_s;
        more.rect = next();
        out.append(more);
    }
    return out;
}

void ThreadActionCluster::paint(QPainter& painter, QPointF topRight, int hovered, qreal opacity,
                                const ViewEnvironment& environment) const {
    const TypeScale scale = environment.typeScale();
    const QRectF plate = rect(topRight, scale);
    if (plate.isEmpty() || opacity <= 0)
        return;
    painter.save();
    // Multiplies into the painter's current opacity, capped at 1, so a fade set by an outer
    // painter still applies.
    painter.setOpacity(painter.opacity() * std::min<qreal>(opacity, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(notchDark());
    painter.drawRoundedRect(plate, plateRadius, plateRadius);
    // The border lies inside the plate: the stroke is inset by half its width.
    painter.setPen(QPen(withOpacity(Qt::white, 0.14), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF border = plate.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks by the same half pixel, so the border's corners stay concentric with the
    // fill's.
    painter.drawRoundedRect(border, plateRadius - 0.5, plateRadius - 0.5);
    const QList<Button> all = buttons(topRight, scale);
    for (int i = 0; i < all.size(); ++i) {
        const Button& button = all.at(i);
        paintActionButton(painter, button.rect, button.glyph, button.hoverStyle, i == hovered,
                          button.isOn, environment);
    }
    painter.restore();
}

} // namespace pellans
