/*
 * Keeps the Notch's layout state in step with its inputs. `update` copies the model's phase,
 * attention, badge, surface and cells, `apply` stores a geometry, and pointer reports and card
 * measurements refine the focus. Each setter stores a value and only marks its bit in pending_,
 * and emitPending later sends the marked signals in a fixed order, so observers see all of one
 * operation's stores together. relayout rebuilds the NotchStage from the geometry, the cells and
 * the card heights, then carries the focus over to it. withChangeTest takes snapshots of the
 * frame, the hot regions and the unfolded state before and after an operation and calls `changed`
 * only when one of them differs.
 */
#include "app/notchgeometry/NotchLayout.h"

namespace pellans {

// changed and step start as callables that do nothing, so calling them before the owner assigns
// its own has no effect.
NotchLayout::NotchLayout(QObject* parent)
    : QObject(parent)
    , changed([] {})
    , step([](int) {}) {}

bool NotchLayout::isUnfolded() const {
    // Attention alone counts as unfolded, even while the phase is collapsed or opening.
    return presence_.isExpanded() || attending_;
}

bool NotchLayout::badgeOnGlass() const {
    return surface_ == NotchSurface::glass && showsBadge_;
}

QList<QRectF> NotchLayout::hotRegions() const {
    if (!stage_)
        return {};
    // An attending Notch gets the open phase's hot regions, so its column and card take the
    // pointer while the stored phase is still folded.
    const NotchPresence::Phase phase = isUnfolded() ? NotchPresence::Phase::open : presence_.phase;
    return stage_->hotRegions(phase, focus_, showsBadge_, badgeOnGlass());
}

void NotchLayout::apply(const std::optional<NotchGeometry>& geometry) {
    withChangeTest([&] {
        geometry_ = geometry;
        relayout();
    });
}

void NotchLayout::update(NotchPresence presence, bool attending, bool showsBadge,
                         NotchSurface surface, const QStringList& cells) {
    // Read before the stores below, so the pointer wait is armed only when attention begins on a
    // Notch that was not unfolded before this update.
    const bool wasUnfolded = isUnfolded();
    setPresence(presence);
    setAttending(attending);
    // Attention that starts while the Notch is folded waits for the pointer to move, so a
    // pointer that happens to rest where the Notch unfolds does not open it.
    if (presence.isExpanded())
        setAwaitsPointer(false);
    else if (attending && !wasUnfolded)
        setAwaitsPointer(true);
    else if (!attending)
        setAwaitsPointer(false);
    setShowsBadge(showsBadge);
    storeSurface(surface);
    // Collapsed and opening show no column, so any focus left over from an open state is dropped.
    if ((presence.phase == NotchPresence::Phase::collapsed ||
         presence.phase == NotchPresence::Phase::opening) &&
        !focus_.isEmpty())
        setFocus({});
    // Relayout runs only when the cell list changed; the geometry comes in through apply instead.
    if (cells != cells_) {
        cells_ = cells;
        relayout();
    }
    // The pending signals go out here, but `changed` is left to the withChangeTest that wraps this
    // call.
    emitPending();
}

void NotchLayout::pointer(const QPointF& point) {
    if (!stage_)
        return;
    const QRectF& frame = stage_->frame;
    // Flips the y-down window point into y-up screen space: a frame at (100, 50) that is 200 high,
    // with point (10, 30), gives (110, 220).
    const QPointF onScreen(frame.x() + point.x(), frame.y() + frame.height() - point.y());
    // The first report only records a position and never counts as a move.
    const bool moved = lastPointer_ && !samePoint(*lastPointer_, onScreen);
    lastPointer_ = onScreen;
    // The position is recorded even while folded, so the first move after unfolding is measured
    // against it.
    if (!isUnfolded())
        return;
    // While waiting, a report at the same position leaves the focus alone; the first real move
    // ends the wait and is used at once.
    if (awaitsPointer_) {
        if (!moved)
            return;
        setAwaitsPointer(false);
    }
    refocus(point);
    emitPending();
}

void NotchLayout::refocus(const QPointF& point) {
    // stage_ is set here, because pointer returns early when there is no stage.
    withChangeTest([&] { setFocus(stage_->focus(point, focus_)); });
}

void NotchLayout::setCardHeight(const QString& cell, qreal height) {
    withChangeTest([&] {
        // set returns false for a non-finite height or for an unchanged rounded one, and then
        // nothing is relaid out or signalled.
        if (cardHeights_.set(height, cell)) {
            pending_ |= cardHeightsProperty;
            relayout();
        }
    });
}

void NotchLayout::focusCell(const QString& cell) {
    // The new focus also clears the gear, the grip and any shrunk extent.
    withChangeTest([&] { setFocus(NotchFocus::ofCell(cell)); });
}

void NotchLayout::setSurface(NotchSurface surface) {
    withChangeTest([&] { storeSurface(surface); });
}

void NotchLayout::relayout() {
    // Without a geometry nothing is laid out, and the current stage stays.
    if (!geometry_)
        return;
    // Cards measured at another text size are measured again.
    if (stage_ && stage_->metrics.textSize != geometry_->textSize)
        setCardHeights({});
    setEdge(geometry_->edge);
    setPositionDescription(geometry_->positionDescription());
    NotchStage next = NotchStage::make(*geometry_, cells_, cardHeights_);
    // An equal stage leaves both focus and stage untouched, so stageChanged does not fire.
    if (stage_ && *stage_ == next)
        return;
    if (stage_)
        setFocus(next.carryFocus(focus_, *stage_));
    setStage(std::move(next));
}

NotchLayout::Snapshot NotchLayout::snapshot() const {
    Snapshot note;
    if (stage_)
        note.frame = stage_->frame;
    note.hotRegions = hotRegions();
    note.unfolded = isUnfolded();
    return note;
}

void NotchLayout::finishChangeTest(const Snapshot& before) {
    const Snapshot after = snapshot();
    // `changed` fires at most once per wrapped operation, however many stores that operation made.
    if (sameRect(before.frame, after.frame) && sameRects(before.hotRegions, after.hotRegions) &&
        before.unfolded == after.unfolded)
        return;
    if (changed)
        changed();
}

void NotchLayout::emitPending() {
    // pending_ is cleared before the signals go out, so any operation that a slot starts collects
    // and sends only its own bits.
    const unsigned pending = pending_;
    pending_ = 0;
    if (pending & edgeProperty)
        Q_EMIT edgeChanged();
    if (pending & stageProperty)
        Q_EMIT stageChanged();
    if (pending & focusProperty)
        Q_EMIT focusChanged();
    if (pending & cardHeightsProperty)
        Q_EMIT cardHeightsChanged();
    if (pending & positionDescriptionProperty)
        Q_EMIT positionDescriptionChanged();
    if (pending & presenceProperty)
        Q_EMIT presenceChanged();
    if (pending & attendingProperty)
        Q_EMIT attendingChanged();
    if (pending & awaitsPointerProperty)
        Q_EMIT awaitsPointerChanged();
    if (pending & showsBadgeProperty)
        Q_EMIT showsBadgeChanged();
    if (pending & surfaceProperty)
        Q_EMIT surfaceChanged();
}

namespace {

// Stores `value` and reports whether it differed.
template <typename T>
bool store(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void NotchLayout::setEdge(NotchEdge edge) {
    if (store(edge_, edge))
        pending_ |= edgeProperty;
}

void NotchLayout::setStage(NotchStage stage) {
    // A stage is compared with NotchStage's operator== and moved in, rather than copied through
    // store.
    if (stage_ && *stage_ == stage)
        return;
    stage_ = std::move(stage);
    pending_ |= stageProperty;
}

void NotchLayout::setFocus(const NotchFocus& focus) {
    if (store(focus_, focus))
        pending_ |= focusProperty;
}

void NotchLayout::setCardHeights(const CardHeights& heights) {
    if (store(cardHeights_, heights))
        pending_ |= cardHeightsProperty;
}

void NotchLayout::setPositionDescription(const QString& text) {
    if (store(positionDescription_, text))
        pending_ |= positionDescriptionProperty;
}

void NotchLayout::setPresence(NotchPresence presence) {
    if (store(presence_, presence))
        pending_ |= presenceProperty;
}

void NotchLayout::setAttending(bool attending) {
    if (store(attending_, attending))
        pending_ |= attendingProperty;
}

void NotchLayout::setAwaitsPointer(bool awaits) {
    if (store(awaitsPointer_, awaits))
        pending_ |= awaitsPointerProperty;
}

void NotchLayout::setShowsBadge(bool shows) {
    if (store(showsBadge_, shows))
        pending_ |= showsBadgeProperty;
}

// The public setSurface wraps this store in withChangeTest; update calls it directly because its
// callers do the wrapping.
void NotchLayout::storeSurface(NotchSurface surface) {
    if (store(surface_, surface))
        pending_ |= surfaceProperty;
}

} // namespace pellans
