/*
 * Lays out, paints and hit-tests one item row for the row canvas, working from an ItemRowView
 * value. measure, paint, hitTest and tooltip all go through layout(), which caches one Layout for
 * a width and type scale, so the geometry drawn is the geometry hit-tested. While laying out it
 * also collects help areas, rectangles paired with tooltip text, which tooltip() searches. Clicks
 * and accessibility actions become ViewActions calls: opening the item's URL, or running a dismiss
 * command when the row has a dismiss button.
 */
#include "app/notchviews/ItemRowPainter.h"

#include "app/notchviews/AvatarCache.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pellans {

using Role = TypeScale::Role;
using Level = ViewEnvironment::Level;

ItemRowPainter::ItemRowPainter(ItemRowView row)
    : row_(std::move(row)) {}

bool ItemRowPainter::sameContent(const RowPainter& other) const {
    // Only another ItemRowPainter with an equal row counts as the same content; any other painter
    // type gives false.
    const auto* item = dynamic_cast<const ItemRowPainter*>(&other);
    return item && item->row_ == row_;
}

ItemRowPainter::ReasonTexts ItemRowPainter::reasonTexts(const ItemRowView& row) {
    ReasonTexts out;
    out.reference = row.reference.text + middleDot();
    // Without a reason only the reference is filled, and name and rest stay empty.
    if (!row.reason)
        return out;
    const ItemRowView::Reason& reason = *row.reason;
    // Example: notifier "team" and reason "team asked for review" give name "team" and rest "
    // asked for review", the middle dot and the age. Without a notifier the whole reason is the
    // name, and rest is only the dot and the age.
    out.name = reason.notifier.value_or(reason.text);
    // The rest is the reason after as many characters as the notifier has.
    const QString rest = reason.notifier ? reason.text.mid(reason.notifier->size()) : QString();
    out.rest = rest + middleDot() + row.time.age;
    return out;
}

const ItemRowPainter::Layout& ItemRowPainter::layout(qreal width,
                                                     const ViewEnvironment& environment) {
    const TypeScale scale = environment.typeScale();
    // The cache is reused only for an equal width and type scale. A new Layout has width -1, so
    // the first real width builds it.
    if (layout_.width == width && layout_.scale == scale)
        return layout_;

    Layout l;
    l.width = width;
    l.scale = scale;
    const RowMetrics m = RowMetrics::of(scale);
    const qreal top = m.highlightInset;
    const bool dismissable = row_.dismiss.has_value();
    // The dismiss button's column, one avatar side wide, is taken from the trailing edge only when
    // the row can be dismissed. It is clamped at zero for very narrow rows.
    const qreal mainWidth = std::max<qreal>(width - (dismissable ? m.avatar : 0), 0);
    l.avatar = QRectF(0, top + 1, m.avatar, m.avatar);
    if (row_.avatar.name && !row_.avatar.name->isEmpty())
        l.help.append({l.avatar, *row_.avatar.name});

    const qreal x = m.avatar + m.gap;
    // Example: width 300, avatar 24 and gap 8 with no dismiss give a text column starting at x =
    // 32 and 268 wide.
    const qreal column = std::max<qreal>(mainWidth - x, 0);
    qreal y = top;
    l.title = wrapText(row_.title, rowTitleFont(environment, row_.unread), column, 2);
    l.titleOrigin = QPointF(x, y);
    // The wrapped title's height moves y down to the first detail line.
    y += l.title.height();

    const QFont detail = environment.font(Role::rowDetail);
    const qreal line = QFontMetricsF(detail).height();
    if (!row_.reason) {
        y += rowColumnSpacing;
        const qreal signalsWidth = SignalsLayout::idealWidth(row_.status, row_.checks, environment);
        // The reference and age get the column minus the signals' ideal width and a gap, so status
        // and checks fit on the same line.
        l.referenceAndAge = ReferenceAndAgeLayout::make(row_.reference, row_.time.age, detail, x, y,
                                                        column - m.gap - signalsWidth);
        l.help.append({l.referenceAndAge.rect, row_.reference.title});
        l.hasSignals = true;
        // At the trailing edge; when even the age does not leave room, after it (and cut).
        const qreal signalsX =
            std::max(x + column - signalsWidth, l.referenceAndAge.rect.right() + m.gap);
        l.signalLine =
            SignalsLayout::make(row_.status, row_.checks, signalsX, y, line, environment);
        y += line;
    } else {
        y += rowColumnSpacing;
        l.hasReason = true;
        l.reason = reasonTexts(row_);
        // The reason line is three adjacent pieces measured in the detail font, placed left to
        // right from x.
        const qreal referenceWidth = textWidth(l.reason.reference, detail);
        const qreal restWidth = textWidth(l.reason.rest, detail);
        // The notifier's name gives way first; the reference and the rest stay whole.
        const qreal nameRoom = std::max<qreal>(column - referenceWidth - restWidth, 0);
        const QString name = elided(l.reason.name, detail, nameRoom);
        // The name's width is capped at nameRoom, so the rest starts no later than the room
        // allows. Example: a 268 column with reference 40 and rest 60 leaves 168 for the name.
        // When reference and rest alone exceed the column, the name is empty and the overflow is
        // cut by the clip in paint.
        const qreal nameWidth = std::min(textWidth(name, detail), nameRoom);
        l.reason.name = name;
        l.reasonReference = QRectF(x, y, referenceWidth, line);
        l.reasonName = QRectF(x + referenceWidth, y, nameWidth, line);
        l.reasonRest = QRectF(x + referenceWidth + nameWidth, y, restWidth, line);
        l.help.append({l.reasonReference, row_.reference.title});
        // The tooltip uses a fresh reasonTexts call for the full name, because l.reason.name now
        // holds the elided form.
        l.help.append({l.reasonName, reasonTexts(row_).name});
        y += line;
        // A second detail line for status and checks is added only when the row asks for them
        // below and has at least one of them.
        if (row_.signalsBelow && (row_.status || row_.checks)) {
            y += rowColumnSpacing;
            l.hasSignals = true;
            l.signalLine = SignalsLayout::make(row_.status, row_.checks, x, y, line, environment);
            y += line;
        }
    }
    if (l.hasSignals)
        l.signalLine.addHelp(l.help);

    if (row_.labels) {
        // The chips sit under the detail lines, one extra offset lower, and the caption font's
        // chip height sets the line's depth.
        y += rowColumnSpacing + labelLineTop;
        const QFont caption = environment.font(Role::caption, QFont::Medium);
        l.chips = layoutChips(*row_.labels, caption, x, y, column);
        for (const ChipLayout& chip : l.chips)
            l.help.append({chip.rect, chip.label.name});
        y += chipHeight(caption);
    }

    // The row is never shorter than its avatar; the highlight inset is added below as it was
    // above.
    qreal bottom = std::max(y, l.avatar.bottom());
    if (dismissable)
        bottom = std::max(bottom, top + m.avatar);
    l.height = bottom + m.highlightInset;
    // main spans every column but the dismiss one, from the top inset to the content's bottom.
    // hitTest and the detail clip both use it.
    l.main = QRectF(0, top, mainWidth, bottom - top);
    if (dismissable) {
        l.dismiss = QRectF(mainWidth, top, m.avatar, m.avatar);
        l.help.append({l.dismiss, row_.dismiss->title});
    }
    // Callers get a reference into this cache, which a later call at another width or scale
    // overwrites.
    layout_ = std::move(l);
    return layout_;
}

qreal ItemRowPainter::measure(qreal width, const ViewEnvironment& environment) {
    return layout(width, environment).height;
}

void ItemRowPainter::paint(QPainter& painter, qreal width, const RowState& state,
                           const ViewEnvironment& environment) {
    const Layout& l = layout(width, environment);
    const RowMetrics m = RowMetrics::of(l.scale);
    // One flag drives both the row highlight and the title colour.
    const bool linkHovered = state.overMain();
    if (linkHovered)
        paintRowHighlight(painter, width, l.height, m.highlightReach, environment);

    std::optional<QImage> picture;
    if (row_.avatar.url && environment.avatars()) {
        AvatarCache& avatars = *environment.avatars();
        // Kept as large as it is drawn here, in the device's pixels.
        const int side =
            AvatarCache::deviceSide(l.avatar.width(), painter.device()->devicePixelRatioF());
        picture = avatars.cachedImage(*row_.avatar.url, side);
        // A cached picture clears the flag, so if the picture is later dropped from the cache the
        // row may ask again.
        if (picture) {
            askedForAvatar_ = false;
        } else if (!askedForAvatar_) {
            askedForAvatar_ = true;
            avatars.request(*row_.avatar.url, side);
        }
    }
    paintAvatar(painter, l.avatar, picture, environment);

    const QColor titleColour = rowTitleColor(environment, linkHovered, false);
    for (int i = 0; i < l.title.lines.size(); ++i)
        drawTextLine(painter, l.titleOrigin.x(), l.titleOrigin.y() + i * l.title.lineSpacing,
                     l.title.lines.at(i), l.title.font, titleColour);

    // Detail lines that do not fit are cut at the main button's edge.
    painter.save();
    // IntersectClip keeps any clip the caller already set.
    painter.setClipRect(QRectF(0, 0, l.main.right(), l.height), Qt::IntersectClip);
    const QFont detail = environment.font(Role::rowDetail);
    const QColor secondary = environment.style(Level::secondary);
    if (l.hasReason) {
        drawTextLine(painter, l.reasonReference.x(), l.reasonReference.y(), l.reason.reference,
                     detail, secondary);
        drawTextLine(painter, l.reasonName.x(), l.reasonName.y(), l.reason.name, detail, secondary);
        drawTextLine(painter, l.reasonRest.x(), l.reasonRest.y(), l.reason.rest, detail, secondary);
    } else {
        l.referenceAndAge.paint(painter, detail, secondary);
    }
    if (l.hasSignals)
        l.signalLine.paint(painter, environment);
    painter.restore();
    // The chips are painted after the restore, so the detail clip does not cut them.
    if (!l.chips.isEmpty())
        paintChips(painter, l.chips, environment.font(Role::caption, QFont::Medium), environment);

    if (row_.dismiss) {
        // The dismiss button's hover look applies only while the row is hovered and the hovered
        // part is the dismiss button.
        const bool overDismiss = state.hovered && state.hover.part == RowHit::Part::dismiss;
        paintDismissButton(painter, l.dismiss, overDismiss, state.hoverFade, environment);
    }
}

RowHit ItemRowPainter::hitTest(QPointF point, qreal width, bool hovered,
                               const ViewEnvironment& environment) {
    const Layout& l = layout(width, environment);
    RowHit hit;
    // hovers covers the full row, insets included, so it can be true while part stays unset.
    hit.hovers = QRectF(0, 0, width, l.height).contains(point);
    // The dismiss button takes hits only while it shows, that is while the row is hovered.
    if (row_.dismiss && hovered && l.dismiss.contains(point))
        hit.part = RowHit::Part::dismiss;
    else if (l.main.contains(point))
        hit.part = RowHit::Part::main;
    return hit;
}

QString ItemRowPainter::tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                                QRectF* area) {
    return helpAt(layout(width, environment).help, point, area);
}

void ItemRowPainter::click(const RowHit& hit, ViewActions& actions) {
    // none and control are listed so that every part is handled; neither does anything here.
    switch (hit.part) {
    case RowHit::Part::main:
        press(actions);
        break;
    case RowHit::Part::dismiss:
        dismiss(actions);
        break;
    case RowHit::Part::none:
    case RowHit::Part::control:
        break;
    }
}

void ItemRowPainter::press(ViewActions& actions) {
    // A copy: the call may replace this row.
    const Url url = row_.url;
    actions.openItem(url, std::nullopt);
}

QStringList ItemRowPainter::actionNames() const {
    // The dismiss label is the only action name, and doAction matches on that same label.
    if (!row_.dismiss)
        return {};
    return {row_.dismiss->label};
}

void ItemRowPainter::doAction(const QString& name, ViewActions& actions) {
    if (row_.dismiss && name == row_.dismiss->label)
        dismiss(actions);
}

void ItemRowPainter::dismiss(ViewActions& actions) {
    // The guard also covers press paths that reach here when the row has no dismiss button.
    if (row_.dismiss)
        actions.run(AppCommand::dismiss(row_.url));
}

} // namespace pellans
