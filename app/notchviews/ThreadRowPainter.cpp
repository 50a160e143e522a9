/*
 * Lays out, paints and handles input for one thread row. The row has a kind disc with an optional
 * owner badge and unread dot, a title of up to two lines, a detail line of reference, reason and
 * age, and a hover cluster of action buttons at the top right. layout computes every rectangle
 * once per width and scale and caches it; measure, paint, hitTest, tooltip and moreActionsButton
 * all read that cache. click reads the cached buttons directly, so it relies on a layout at the
 * same width having run before. Actions become commands keyed by the thread id, and the More
 * actions button toggles the row's menu in the menu model.
 */
#include "app/notchviews/ThreadRowPainter.h"

#include "app/notch/MarkPainting.h"
#include "app/notch/NotchColours.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/KindGlyphs.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

ThreadRowPainter::ThreadRowPainter(ThreadRowView row, MenuActions* menus)
    : row_(std::move(row))
    , menus_(menus) {}

bool ThreadRowPainter::sameContent(const RowPainter& other) const {
    const auto* thread = dynamic_cast<const ThreadRowPainter*>(&other);
    // Two painters match only when their row data is equal and they share the same menu model
    // pointer.
    return thread && thread->row_ == row_ && thread->menus_ == menus_;
}

ThreadActionCluster ThreadRowPainter::cluster(bool menuOpen) const {
    // The cluster's menu label names the row by its reference text.
    return ThreadActionCluster{row_.id, row_.actions, menuOpen,
                               u"More actions for "_s + row_.reference.text};
}

const ThreadRowPainter::Layout& ThreadRowPainter::layout(qreal width,
                                                         const ViewEnvironment& environment) {
    const TypeScale scale = environment.typeScale();
    // The cached layout is reused only when both width and scale match exactly; any other call
    // rebuilds it in full.
    if (layout_.width == width && layout_.scale == scale)
        return layout_;

    Layout l;
    l.width = width;
    l.scale = scale;
    const qreal inset = RowMetrics::of(scale).highlightInset;
    const qreal top = inset;

    // The kind slot, 1 below the content's top.
    const qreal e = scale.scaled(18);
    l.slot = QRectF(0, top + 1, e, e);
    // The glyph is a centred square two thirds of the slot's side.
    l.glyph = centredSquare(l.slot, 2 * e / 3);
    const qreal ring = scale.scaled(2);
    if (row_.owner.name) {
        // Pushed out beyond the disc's lower right corner by a quarter of its size and the ring.
        const qreal size = scale.scaled(10);
        // Example where scaled(n) is n: size 10, ring 2, offset 4.5 and outer 14. With the slot
        // spanning 0 to 18 across, the ring spans 8.5 to 22.5, so the badge ends 2.5 past the
        // slot's right edge.
        const qreal offset = size / 4 + ring;
        const qreal outer = size + 2 * ring;
        l.badgeRing =
            QRectF(l.slot.right() + offset - outer, l.slot.bottom() + offset - outer, outer, outer);
        l.badge = l.badgeRing.adjusted(ring, ring, -ring, -ring);
    }
    if (row_.unread) {
        const qreal d = scale.scaled(6);
        // Mirrors the badge on the lower left: with d 6 and ring 2, the offset is 3.5 and the
        // 10-wide ring starts at x −3.5, left of the row's own origin.
        const qreal offset = ring + d / 4;
        const qreal outer = d + 2 * ring;
        l.dotRing = QRectF(l.slot.left() - offset, l.slot.bottom() + offset - outer, outer, outer);
        l.dot = l.dotRing.adjusted(ring, ring, -ring, -ring);
    }

    // The texts.
    const qreal x = e + scale.scaled(10);
    const qreal column = std::max<qreal>(width - x, 0);
    // Room for the cluster is reserved from the offer count whether or not the cluster shows, so
    // hovering never rewraps the title.
    l.titleTrailing = ThreadActionCluster::width(int(row_.actions.size()), scale);
    // Wraps to at most two lines; the unread state picks the font and so can change the wrap.
    l.title = wrapText(row_.title, rowTitleFont(environment, row_.unread),
                       std::max<qreal>(column - l.titleTrailing, 0), 2);
    l.titleOrigin = QPointF(x, top);
    // The detail line starts below the title's actual height, so one or two title lines move it.
    const qreal y = top + l.title.height() + rowColumnSpacing;

    const QFont detail = environment.font(Role::rowDetail);
    const qreal line = QFontMetricsF(detail).height();
    l.reference = row_.reference.text + middleDot();
    l.age = middleDot() + row_.time.age;
    const qreal referenceWidth = textWidth(l.reference, detail);
    const qreal ageWidth = textWidth(l.age, detail);
    // The reason gives way first; the reference and the age keep their full width.
    const qreal room = std::max<qreal>(column - referenceWidth - ageWidth, 0);
    l.reason = elided(row_.reason, detail, room);
    // Capped at the room, so the age rectangle starts no further right than the reserved space
    // allows.
    const qreal reasonWidth = std::min(textWidth(l.reason, detail), room);
    l.referenceRect = QRectF(x, y, referenceWidth, line);
    l.reasonRect = QRectF(l.referenceRect.right(), y, reasonWidth, line);
    l.ageRect = QRectF(l.reasonRect.right(), y, ageWidth, line);

    // The row is at least as tall as the slot, even with a one-line title and a small detail font.
    const qreal bottom = std::max(y + line, l.slot.bottom());
    l.height = bottom + inset;
    l.main = QRectF(0, top, width, bottom - top);

    // The cluster hangs from the row's top right corner, inside the highlight's padding.
    l.clusterTopRight = QPointF(width, scale.scaled(3));
    // Geometry comes from a closed-menu cluster; menuOpen changes only the More actions button's
    // state, not its place, so hit indices and painting agree.
    const ThreadActionCluster shown = cluster(false);
    l.clusterRect = shown.rect(l.clusterTopRight, scale);
    l.buttons = shown.buttons(l.clusterTopRight, scale);
    layout_ = std::move(l);
    return layout_;
}

qreal ThreadRowPainter::measure(qreal width, const ViewEnvironment& environment) {
    return layout(width, environment).height;
}

std::optional<QRectF> ThreadRowPainter::moreActionsButton(qreal width,
                                                          const ViewEnvironment& environment) {
    // Returned in row coordinates, for a layout at this width; empty when the row offers no
    // unsubscribe.
    for (const ThreadActionCluster::Button& button : layout(width, environment).buttons) {
        if (button.kind == ThreadActionCluster::Button::Kind::moreActions)
            return button.rect;
    }
    return std::nullopt;
}

void ThreadRowPainter::paint(QPainter& painter, qreal width, const RowState& state,
                             const ViewEnvironment& environment) {
    const Layout& l = layout(width, environment);
    const bool linkHovered = state.overMain();
    // The highlight follows hovering over the main area, not over the cluster.
    if (linkHovered)
        paintRowHighlight(painter, width, l.height, RowMetrics::of(l.scale).highlightReach,
                          environment);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::white, 0.12));
    painter.drawEllipse(l.slot);
    // The disc is a faint white fill, and the kind glyph takes the colour of the status tone.
    painter.setBrush(statusToneColor(row_.icon.tone));
    paintMark(painter, l.glyph, kindGlyph(row_.icon.name), Qt::WindingFill);

    if (!l.badgeRing.isEmpty()) {
        painter.setBrush(notchDark());
        painter.drawEllipse(l.badgeRing);
        std::optional<QImage> picture;
        if (row_.owner.url && environment.avatars()) {
            AvatarCache& avatars = *environment.avatars();
            // Kept as large as it is drawn here, in the device's pixels.
            const int side =
                AvatarCache::deviceSide(l.badge.width(), painter.device()->devicePixelRatioF());
            // askedForAvatar_ makes a missing image be requested only once until a cached image
            // turns up, rather than on every paint.
            picture = avatars.cachedImage(*row_.owner.url, side);
            if (picture) {
                askedForAvatar_ = false;
            } else if (!askedForAvatar_) {
                askedForAvatar_ = true;
                avatars.request(*row_.owner.url, side);
            }
        }
        QPainterPath circle;
        circle.addEllipse(l.badge);
        if (picture && !picture->isNull()) {
            painter.save();
            painter.setClipPath(circle, Qt::IntersectClip);
            const QSizeF size =
                QSizeF(picture->size()).scaled(l.badge.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(l.badge.center().x() - size.width() / 2,
                                     l.badge.center().y() - size.height() / 2, size.width(),
                                     size.height()),
                              *picture);
            painter.restore();
        } else {
            // While it loads, when it failed, and without an address.
            painter.fillPath(circle, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
        }
    }
    if (!l.dotRing.isEmpty()) {
        painter.setBrush(notchDark());
        painter.drawEllipse(l.dotRing);
        painter.setBrush(linkColor());
        painter.drawEllipse(l.dot);
    }
    painter.restore();

    const QColor titleColour = rowTitleColor(environment, linkHovered, row_.read);
    for (int i = 0; i < l.title.lines.size(); ++i)
        drawTextLine(painter, l.titleOrigin.x(), l.titleOrigin.y() + i * l.title.lineSpacing,
                     l.title.lines.at(i), l.title.font, titleColour);

    painter.save();
    // Clips to the row's own box, so detail text cannot spill beyond the row's width or height.
    painter.setClipRect(QRectF(0, 0, width, l.height), Qt::IntersectClip);
    const QFont detail = environment.font(Role::rowDetail);
    const QColor secondary = environment.style(Level::secondary);
    drawTextLine(painter, l.referenceRect.x(), l.referenceRect.y(), l.reference, detail, secondary);
    drawTextLine(painter, l.reasonRect.x(), l.reasonRect.y(), l.reason, detail, secondary);
    drawTextLine(painter, l.ageRect.x(), l.ageRect.y(), l.age, detail, secondary);
    painter.restore();

    if (state.hoverFade > 0) {
        // The cluster paints only while it fades in or shows. A hovered index is passed only when
        // the pointer is over a control, and it counts in the order of layout's buttons.
        const int hovered =
            state.hovered && state.hover.part == RowHit::Part::control ? state.hover.control : -1;
        cluster(state.menuOpen)
            .paint(painter, l.clusterTopRight, hovered, state.hoverFade, environment);
    }
}

RowHit ThreadRowPainter::hitTest(QPointF point, qreal width, bool hovered,
                                 const ViewEnvironment& environment) {
    // A press is always made with the pointer over the row, where the cluster shows (it may
    // not have faded in yet when the pointer has not moved since a menu over it closed), so
    // the cluster takes hits whether or not the canvas has seen the row hovered.
    Q_UNUSED(hovered);
    const Layout& l = layout(width, environment);
    RowHit hit;
    // hovers covers the whole row box, including the space beside the title.
    hit.hovers = QRectF(0, 0, width, l.height).contains(point);
    // The plate between the buttons is part of the cluster: a click there does nothing.
    if (l.clusterRect.contains(point)) {
        for (int i = 0; i < l.buttons.size(); ++i) {
            if (l.buttons.at(i).rect.contains(point)) {
                hit.part = RowHit::Part::control;
                // Buttons do not overlap, so at most one matches; a point on the plate between
                // buttons leaves part unset.
                hit.control = i;
            }
        }
        return hit;
    }
    if (l.main.contains(point))
        hit.part = RowHit::Part::main;
    return hit;
}

QString ThreadRowPainter::tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                                  QRectF* area) {
    const Layout& l = layout(width, environment);
    const auto found = [&](const QRectF& rect, const QString& text) {
        if (area)
            *area = rect;
        return text;
    };
    if (l.clusterRect.contains(point)) {
        for (const ThreadActionCluster::Button& button : l.buttons) {
            if (button.rect.contains(point))
                return found(button.rect, button.name);
        }
        // A point on the plate between buttons gets no tooltip, and the text under the plate is
        // not looked at.
        return {};
    }
    if (l.slot.contains(point) && !row_.icon.label.isEmpty())
        return found(l.slot, row_.icon.label);
    if (l.referenceRect.contains(point) && !row_.reference.title.isEmpty())
        return found(l.referenceRect, row_.reference.title);
    // The reason may be elided on screen, so its tooltip gives it in full.
    if (l.reasonRect.contains(point) && !row_.reason.isEmpty())
        return found(l.reasonRect, row_.reason);
    return {};
}

void ThreadRowPainter::click(const RowHit& hit, ViewActions& actions) {
    switch (hit.part) {
    case RowHit::Part::main:
        openRow(actions);
        break;
    case RowHit::Part::control:
        // Indexes the cached layout from the last layout call, so the hit must come from a hitTest
        // at the same width; indices out of range are ignored.
        if (hit.control >= 0 && hit.control < layout_.buttons.size()) {
            // A copy, so the button's data stays intact whatever the call does to this painter.
            const ThreadActionCluster::Button button = layout_.buttons.at(hit.control);
            if (button.kind == ThreadActionCluster::Button::Kind::moreActions)
                toggleMenu();
            else
                performThreadAction(button.action, actions);
        }
        break;
    case RowHit::Part::none:
    case RowHit::Part::dismiss:
        break;
    }
}

void ThreadRowPainter::press(ViewActions& actions) {
    openRow(actions);
}

QStringList ThreadRowPainter::actionNames() const {
    QStringList names;
    // Lists every offer's label, unsubscribe included, although unsubscribe has no button of its
    // own.
    for (const ThreadActionOffer& offer : row_.actions)
        names.append(offer.label);
    return names;
}

void ThreadRowPainter::doAction(const QString& name, ViewActions& actions) {
    for (const ThreadActionOffer& offer : row_.actions) {
        // Matches by label: the first offer with that label runs, and an unknown name does
        // nothing.
        if (offer.label == name) {
            performThreadAction(offer.action, actions);
            return;
        }
    }
}

void ThreadRowPainter::openRow(ViewActions& actions) const {
    // Copies: the call may replace this row.
    const Url url = row_.url;
    const std::optional<QString> threadId = row_.threadId;
    actions.openItem(url, threadId);
}

void ThreadRowPainter::performThreadAction(ThreadAction action, ViewActions& actions) const {
    // Without a thread id no command can be built, so every action is skipped.
    if (!row_.threadId)
        return;
    const QString threadId = *row_.threadId;
    switch (action) {
    case ThreadAction::done:
        actions.run(AppCommand::markDone(threadId));
        break;
    case ThreadAction::unsubscribe:
        actions.run(AppCommand::unsubscribe(threadId));
        break;
    case ThreadAction::markRead:
        actions.run(AppCommand::markRead(threadId));
        break;
    }
}

void ThreadRowPainter::toggleMenu() const {
    if (menus_)
        toggleThreadActions(*menus_, QString(row_.id));
}

} // namespace pellans
