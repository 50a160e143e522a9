/*
 * Shows a list of rows, optionally grouped under day headings, on a RowCanvas, and animates
 * entries that leave: each leaving entry fades out, then collapses its height, then is removed.
 * setRows turns the rows into Entry values keyed by EntryId, follow merges them with shown_
 * (keeping leaving entries where they stood, marked retiring) and keeps one shared EntryState per
 * id, and rebuild hands the canvas one EntryPainter per entry that reads that state at paint time.
 * onFrame, driven by the FrameDriver, moves each exit from fade to collapse to removal and
 * rebuilds or remeasures the canvas as it goes. When nothing is left but collapsing entries, an
 * optional empty-content widget fades in below the rows. The list also gives screen readers
 * heading and row interfaces and publishes thread rows' more-actions buttons to a
 * ThreadActionsAnchor.
 */
#include "app/notchviews/RowList.h"

#include "app/notch/FrameDriver.h"
#include "app/notchviews/ItemRowPainter.h"
#include "app/notchviews/MenuActions.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ThreadActionsAnchor.h"
#include "app/notchviews/ThreadRowPainter.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/notchviews/ViewsLog.h"
#include "core/support/Json.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Length of a leaving entry's fade and of the empty content's fade in or out; a leaving entry's
// collapse starts only once this fade's time has passed.
constexpr double listFadeSeconds = 0.12;
// Spring parameters of the collapse, passed to Animation::spring; with reduced motion the collapse
// is made immediate instead.
constexpr double collapseResponse = 0.22;
constexpr double collapseDamping = 1.0;
// Space above a day heading (the topmost one, the others) and below every heading.
constexpr qreal firstHeadingTop = 2;
constexpr qreal headingTop = 10;
constexpr qreal headingBottom = 2;

// Animated values are read through this, so opacity and height factors stay within 0..1 even if an
// animation passes its ends.
qreal clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// Both naturalHeight and paint take the heading font from here, so the measured and drawn heights
// agree.
QFont headingFont(const ViewEnvironment& environment) {
    return environment.font(TypeScale::Role::rowDetail, QFont::DemiBold);
}

} // namespace

// Headings and rows are mixed with different leading tags, 0 and 1, so the kind is part of the
// hash; equal ids hash equal, as the QSet and QHash keys in this file need.
size_t qHash(const RowList::EntryId& id, size_t seed) noexcept {
    if (id.kind == RowList::EntryId::Kind::heading)
        return qHashMulti(seed, 0, int(id.heading));
    return qHashMulti(seed, 1, id.row);
}

// What the list keeps for one entry on screen, by its identity: the row's painter, how the
// entry is drawn now, and its exit.
struct RowList::EntryState {
    EntryId id;
    // A copy of the entry's content with its first and divider flags as last followed; follow
    // compares it to decide whether the painter must be remade.
    std::variant<HeadingContent, RowContent> content = HeadingContent{};
    // The row's painter; none for headings and for rows this list does not draw.
    std::unique_ptr<RowPainter> row;
    // True while the entry is leaving; it then takes no input and its row paints with a default
    // RowState.
    bool retiring = false;
    // As displayed: the heading is the topmost, the row has a divider above it.
    bool first = false;
    bool divider = false;
    // Opacity falls to 0 during the fade; expansion scales the natural height and falls to 0
    // during the collapse.
    AnimatedValue opacity{1};
    AnimatedValue expansion{1};
    // The token of the exit in progress: a collapse that ends finds it unchanged only when no
    // return or newer exit came meanwhile.
    std::optional<quint64> retirement;
    // When the fade's wait ends and the collapse begins.
    double fadeEnds = 0;
    // Set once onFrame starts the collapse; an entry is finished only when collapsing and its
    // expansion has settled.
    bool collapsing = false;

    QString headingText() const {
        const auto* heading = std::get_if<HeadingContent>(&content);
        return heading ? enumText(heading->heading) : QString();
    }
    bool isHeading() const { return id.kind == EntryId::Kind::heading; }

    // Heading: top space (2 above the topmost, 10 above the others), plus the heading font's
    // height, plus 2; with a font 15 high that is 19 or 27. Row: one point of divider when it has
    // one, plus the row painter's own measure, or 0 without a painter.
    qreal naturalHeight(qreal width, const ViewEnvironment& environment) const {
        if (isHeading()) {
            return (first ? firstHeadingTop : headingTop) +
                   QFontMetricsF(headingFont(environment)).height() + headingBottom;
        }
        return (divider ? dividerHeight : 0) + (row ? row->measure(width, environment) : 0);
    }
    // The natural height scaled by the current expansion: a row measuring 40 with a divider is
    // drawn 41 high whole, 20.5 at expansion 0.5, and 0 once collapsed.
    qreal drawnHeight(qreal width, const ViewEnvironment& environment) const {
        return naturalHeight(width, environment) * clamp01(expansion.value(environment.now()));
    }
};

// One entry on the canvas: its divider and row (or its heading), drawn at the entry's opacity
// and cut to its collapsing height. A leaving entry takes no hits and shows no help.
class RowList::EntryPainter final : public RowPainter {
public:
    // The state is shared with the list, so changes made by follow and onFrame show at the next
    // paint or measure without a new painter; canvasId is the id the canvas knows this entry by.
    EntryPainter(std::shared_ptr<EntryState> state, QString canvasId)
        : state_(std::move(state))
        , canvasId_(std::move(canvasId)) {}

    QString id() const override { return canvasId_; }
    // Two painters count as the same content only when they point at the very same EntryState and
    // carry the same canvas id.
    bool sameContent(const RowPainter& other) const override {
        const auto* entry = dynamic_cast<const EntryPainter*>(&other);
        return entry && entry->state_ == state_ && entry->canvasId_ == canvasId_;
    }
    qreal measure(qreal width, const ViewEnvironment& environment) override {
        return state_->drawnHeight(width, environment);
    }
    void paint(QPainter& painter, qreal width, const RowState& state,
               const ViewEnvironment& environment) override {
        const qreal opacity = clamp01(state_->opacity.value(environment.now()));
        const qreal height = state_->drawnHeight(width, environment);
        // Nothing is drawn once the entry has fully faded or fully collapsed.
        if (opacity <= 0 || height <= 0)
            return;
        painter.save();
        // Multiplying keeps any opacity the canvas already set for the entry.
        painter.setOpacity(painter.opacity() * opacity);
        const qreal reach = RowMetrics::of(environment.typeScale()).highlightReach;
        // The clip reaches highlightReach beyond both sides so a row's highlight still shows,
        // while the bottom is cut at the collapsing height.
        painter.setClipRect(QRectF(-reach, 0, width + 2 * reach, height), Qt::IntersectClip);
        if (state_->isHeading()) {
            const qreal top = state_->first ? firstHeadingTop : headingTop;
            const QFont font = headingFont(environment);
            drawTextLine(painter, 0, top, elided(state_->headingText(), font, width), font,
                         environment.style(ViewEnvironment::Level::secondary));
        } else {
            if (state_->divider) {
                paintRowDivider(painter, QRectF(0, 0, width, dividerHeight), environment);
                // The row paints below the divider, so the row's own coordinates start at 0 under
                // it.
                painter.translate(0, dividerHeight);
            }
            // A leaving row gets a default RowState instead of the canvas's, so the canvas's state
            // for it does not show while it goes.
            if (state_->row)
                state_->row->paint(painter, width, state_->retiring ? RowState() : state,
                                   environment);
        }
        painter.restore();
    }
    RowHit hitTest(QPointF point, qreal width, bool hovered,
                   const ViewEnvironment& environment) override {
        if (!takesInput())
            return {};
        // Points arrive in entry coordinates; inRow shifts them up past the divider before the row
        // sees them.
        return state_->row->hitTest(inRow(point), width, hovered, environment);
    }
    QString tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                    QRectF* area) override {
        if (!takesInput())
            return {};
        const QString text = state_->row->tooltip(inRow(point), width, environment, area);
        // The row reports its area in its own coordinates; moving it down by the divider puts it
        // back in the entry's.
        if (area)
            area->translate(0, rowTop());
        return text;
    }
    void click(const RowHit& hit, ViewActions& actions) override {
        if (takesInput())
            state_->row->click(hit, actions);
    }
    QString accessibleLabel() const override {
        if (state_->isHeading())
            return state_->headingText();
        return state_->row ? state_->row->accessibleLabel() : QString();
    }
    void press(ViewActions& actions) override {
        if (takesInput())
            state_->row->press(actions);
    }
    QStringList actionNames() const override {
        return state_->row ? state_->row->actionNames() : QStringList();
    }
    void doAction(const QString& name, ViewActions& actions) override {
        if (takesInput())
            state_->row->doAction(name, actions);
    }

    const EntryState& state() const { return *state_; }

private:
    // Input reaches only entries with a row painter that are not leaving; headings and leaving
    // rows return an empty hit and no help.
    bool takesInput() const { return state_->row && !state_->retiring; }
    qreal rowTop() const { return state_->divider ? dividerHeight : 0; }
    QPointF inRow(QPointF point) const { return point - QPointF(0, rowTop()); }

    std::shared_ptr<EntryState> state_;
    QString canvasId_;
};

namespace {

// The list as screen readers see it: its headings (with the heading role) and its rows (one
// button each) in order; leaving entries are left out.
class RowListAccessible : public QAccessibleWidget {
public:
    explicit RowListAccessible(RowList* list)
        : QAccessibleWidget(list, QAccessible::Grouping) {}

    // Child indexes count only entries that are not leaving: with canvas entries [H, r1 leaving,
    // r2] the children are canvas indexes [0, 2], so child(1) is r2.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<int> shown = children();
        if (index < 0 || index >= shown.size())
            return nullptr;
        return entryInterface(shown[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<int> shown = children();
        for (int i = 0; i < shown.size(); ++i) {
            if (entryInterface(shown[i]) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Maps the global point into the list, finds the canvas row there, and answers only when
        // that entry is not leaving.
        const int index = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
        return children().contains(index) ? entryInterface(index) : nullptr;
    }

private:
    RowList* list() const { return static_cast<RowList*>(widget()); }
    // The canvas indexes of the entries that are not leaving.
    QList<int> children() const {
        // The canvas holds the shown entries in their order.
        QList<int> indexes;
        const QList<RowList::Entry>& entries = list()->shown();
        for (int i = 0; i < entries.size(); ++i) {
            if (!entries[i].retiring)
                indexes.append(i);
        }
        return indexes;
    }
    QAccessibleInterface* entryInterface(int index) const;
};

// A day heading, announced as a heading.
class HeadingEntryAccessible : public QAccessibleInterface {
public:
    // The list is held by QPointer and the heading by its canvas id, so the interface turns
    // invalid rather than dangling when the list goes or the heading leaves the canvas.
    HeadingEntryAccessible(RowList* list, QString canvasId)
        : list_(list)
        , canvasId_(std::move(canvasId)) {}

    bool isValid() const override { return list_ && list_->indexOf(canvasId_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        // The name is read from the painter at the heading's current index, which answers with the
        // heading text.
        RowPainter* painter = list_->painterAt(list_->indexOf(canvasId_));
        return painter ? painter->accessibleLabel() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // The canvas rectangle is in list coordinates; only its corner is mapped to global,
        // keeping its size.
        const QRect local = list_->rowRect(list_->indexOf(canvasId_)).toAlignedRect();
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Heading; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !isValid();
        return state;
    }

private:
    QPointer<RowList> list_;
    QString canvasId_;
};

QAccessibleInterface* RowListAccessible::entryInterface(int index) const {
    return list()->accessibleEntry(index);
}

// QAccessible factory: serves the RowList class by name and returns null for anything else, so Qt
// looks elsewhere for those objects.
QAccessibleInterface* rowListAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::RowList"_s && object && object->isWidgetType())
        return new RowListAccessible(static_cast<RowList*>(object));
    return nullptr;
}

} // namespace

RowList::RowList(ViewEnvironment& environment, ViewActions& actions, MenuActions* menus,
                 QWidget* parent)
    : RowCanvas(environment, actions, parent)
    , environment_(&environment)
    , menus_(menus) {
    // The static's initializer runs once, so the factory is installed once per process, by the
    // first list made.
    static const bool installed = [] {
        QAccessible::installFactory(rowListAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Every frame of the driver reaches onFrame, which returns at once unless an exit or an
    // empty-content fade is running.
    connect(&environment.frames(), &FrameDriver::frame, this, &RowList::onFrame);
    // When the rows' height changes, the empty content moves to stay right under them and the
    // thread anchors' rectangles are republished.
    connect(this, &RowCanvas::contentHeightChanged, this, [this] {
        placeEmptyContent();
        publishAnchors();
    });
    if (menus)
        connect(menus, &MenuActions::threadActionsOpenChanged, this, &RowList::followMenu);
}

// The anchor table is withdrawn so it does not outlive the list, and each heading interface this
// list registered is removed from QAccessible's registry.
RowList::~RowList() {
    if (threadAnchors_)
        threadAnchors_->withdraw(this);
    for (const QAccessible::Id id : std::as_const(accessibleHeadings_))
        QAccessible::deleteAccessibleInterface(id);
}

// Rows go to the canvas's own row interfaces; headings get one HeadingEntryAccessible per canvas
// id, registered once and reused through accessibleHeadings_ until rebuild drops it.
QAccessibleInterface* RowList::accessibleEntry(int index) {
    RowPainter* painter = painterAt(index);
    if (!painter)
        return nullptr;
    const auto* entry = dynamic_cast<const EntryPainter*>(painter);
    if (!entry || !entry->state().isHeading())
        return accessibleRow(index);
    const auto found = accessibleHeadings_.constFind(painter->id());
    if (found != accessibleHeadings_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* made = new HeadingEntryAccessible(this, painter->id());
    accessibleHeadings_.insert(painter->id(), QAccessible::registerAccessibleInterface(made));
    return made;
}

bool RowList::event(QEvent* event) {
    // The empty content asks for a new size.
    if (event->type() == QEvent::LayoutRequest) {
        // The list's size hint includes the empty content's height, so the hint is renewed and the
        // content re-placed before the canvas handles the event.
        updateGeometry();
        placeEmptyContent();
    }
    return RowCanvas::event(event);
}

void RowList::setRows(const QList<RowView>& rows, const std::optional<QList<DateGroup>>& groups) {
    QList<Entry> next = entriesFrom(rows, groups);
    // The list follows the rows when they differ from those it followed last, and once
    // when it is first given rows.
    QList<Entry> present;
    present.reserve(shown_.size());
    for (const Entry& entry : std::as_const(shown_)) {
        if (!entry.retiring)
            present.append(entry);
    }
    // Leaving entries are left out of the comparison because next never holds them; after the
    // first call, identical rows return here without touching any animation.
    if (followedOnce_ && present == next)
        return;
    follow(std::move(next));
    rebuild();
    followedOnce_ = true;
}

// Builds entries in display order: with groups, each heading followed by its rows, else the rows
// alone. A repeated heading is skipped together with its group's rows, and a row id already seen
// in any group keeps its first place. The first and divider flags set here are recomputed by
// displayed().
QList<RowList::Entry> RowList::entriesFrom(const QList<RowView>& rows,
                                           const std::optional<QList<DateGroup>>& groups) {
    QList<Entry> entries;
    QSet<EntryId> seen;
    QStringList repeated;
    const auto addRows = [&](const QList<RowView>& list) {
        int index = 0;
        for (const RowView& row : list) {
            const EntryId id = EntryId::ofRow(row.id());
            if (seen.contains(id)) {
                // A Pellan read over several passes can list one item twice: the first stands.
                repeated.append(row.id());
                continue;
            }
            seen.insert(id);
            entries.append(Entry{id, RowContent{row, index > 0}, false});
            ++index;
        }
    };
    if (groups) {
        int groupIndex = 0;
        for (const DateGroup& group : *groups) {
            const EntryId id = EntryId::ofHeading(group.heading);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            entries.append(Entry{id, HeadingContent{group.heading, groupIndex == 0}, false});
            ++groupIndex;
            addRows(group.rows);
        }
    } else {
        addRows(rows);
    }
    // Each repeated id is logged once for the life of this list, so rows that keep repeating do
    // not flood the log.
    QStringList fresh;
    for (const QString& id : std::as_const(repeated)) {
        if (!loggedRepeats_.contains(id)) {
            loggedRepeats_.insert(id);
            fresh.append(id);
        }
    }
    if (!fresh.isEmpty()) {
        qCWarning(pellansViewsLog).noquote()
            << "Rows listed more than once, shown once:" << fresh.join(u", "_s);
    }
    return entries;
}

// Merges the new entries with those shown, then brings the shared states in line: new ids get a
// state, changed content updates it, and a change of leaving starts or undoes an exit.
void RowList::follow(QList<Entry> next) {
    QSet<EntryId> present;
    present.reserve(next.size());
    for (const Entry& entry : std::as_const(next))
        present.insert(entry.id);

    // A thread's actions menu closes when its row leaves the list.
    if (menus_) {
        const std::optional<QString> open = menus_->threadActionsOpen();
        if (open && !present.contains(EntryId::ofRow(*open)))
            menus_->setThreadActionsOpen(std::nullopt);
    }

    // Entries that left stay, on their way out, where they stood.
    QList<Entry> result = std::move(next);
    // Each leaving entry goes back at its old index, clamped to the end: shown [A, B, C] with next
    // [A, C] gives [A, B leaving, C], and with next empty gives all three leaving. Entries already
    // leaving are not in next either, so they are kept again on every follow.
    for (qsizetype k = 0; k < shown_.size(); ++k) {
        const Entry& entry = shown_[k];
        if (present.contains(entry.id))
            continue;
        Entry leaving = entry;
        leaving.retiring = true;
        result.insert(std::min(k, result.size()), leaving);
    }
    shown_ = std::move(result);

    QSet<EntryId> retiring;
    for (const Entry& entry : std::as_const(shown_)) {
        if (entry.retiring)
            retiring.insert(entry.id);
    }
    // An entry that came back is no longer collapsing, so its gap is no longer treated as closing.
    closingGaps_.intersect(retiring);

    // States go into a fresh map, so ids no longer shown at all lose their state, while kept ids
    // keep theirs with its animations.
    QHash<EntryId, std::shared_ptr<EntryState>> states;
    states.reserve(shown_.size());
    for (const Entry& entry : std::as_const(shown_)) {
        std::shared_ptr<EntryState> state = states_.value(entry.id);
        const bool made = !state;
        if (made) {
            state = std::make_shared<EntryState>();
            state->id = entry.id;
        }
        if (made || !(state->content == entry.content)) {
            const auto* before = std::get_if<RowContent>(&state->content);
            const auto* after = std::get_if<RowContent>(&entry.content);
            // The painter is remade only for a new row or a changed RowView; a change of the
            // divider or first flag alone keeps the existing painter.
            if (after && (made || !before || !(before->row == after->row)))
                state->row = painterFor(after->row);
            state->content = entry.content;
        }
        // Only a change of leaving calls startExit, so repeated follows do not restart a fade in
        // progress.
        if (state->retiring != entry.retiring) {
            state->retiring = entry.retiring;
            startExit(*state);
        }
        states.insert(entry.id, std::move(state));
    }
    states_ = std::move(states);
}

std::unique_ptr<RowPainter> RowList::painterFor(const RowView& row) const {
    if (const ItemRowView* item = row.asItem())
        return std::make_unique<ItemRowPainter>(*item);
    if (const ThreadRowView* thread = row.asThread())
        return std::make_unique<ThreadRowPainter>(*thread, menus_.data());
    // Finished rows belong to the recently finished list, not here.
    return nullptr;
}

bool RowList::reduceMotion() const {
    // Without an environment this is false, so motion is kept.
    return environment_ && environment_->accessibility().reduceMotion;
}

void RowList::startExit(EntryState& state) {
    // Clearing the token first stops any exit in progress from counting, since onFrame skips
    // entries without a token.
    state.retirement.reset();
    if (!state.retiring) {
        // Back before it went: whole again at once.
        state.opacity.jumpTo(1);
        state.expansion.jumpTo(1);
        state.collapsing = false;
        return;
    }
    if (!environment_)
        return;
    // Each exit gets a fresh token from the list's increasing counter.
    state.retirement = ++nextRetirement_;
    state.collapsing = false;
    FrameDriver& frames = environment_->frames();
    // The fade runs whatever the motion setting: it moves nothing.
    frames.animate(state.opacity, 0.0, Animation::easeOut(listFadeSeconds));
    // The fade's end is stored so onFrame can start the collapse from that moment, and the driver
    // is asked to run until then.
    state.fadeEnds = frames.now() + listFadeSeconds;
    frames.runUntil(state.fadeEnds);
    animating_ = true;
}

// Per frame: an exit whose fade time has passed starts its collapse and joins closingGaps_, which
// shifts first and divider flags, so the canvas is rebuilt; a settled collapse removes the entry,
// also rebuilding; while anything still moves, only heights are remeasured. animating_ stays on
// while any exit or the empty-content fade is unsettled.
void RowList::onFrame() {
    if (!animating_ || !environment_)
        return;
    FrameDriver& frames = environment_->frames();
    const double now = frames.now();
    bool entriesChanged = false;
    bool moving = false;
    QList<EntryId> finished;
    for (const std::shared_ptr<EntryState>& state : std::as_const(states_)) {
        if (!state->retirement) {
            continue;
        }
        if (!state->collapsing && now >= state->fadeEnds) {
            state->collapsing = true;
            // In closingGaps_ the entry counts as gone for displayed(), so its neighbours take
            // over its divider or first flag while it shrinks.
            closingGaps_.insert(state->id);
            entriesChanged = true;
            const Animation collapse =
                Animation::spring(collapseResponse, collapseDamping).orImmediate(reduceMotion());
            // The collapse starts when the fade's wait ended, whenever this frame came.
            state->expansion.animateTo(0.0, collapse, state->fadeEnds);
            frames.runUntil(state->expansion.settleTime());
        }
        // Only a collapse that settled under its own token removes the entry.
        if (state->collapsing && state->expansion.isSettled(now))
            finished.append(state->id);
        else
            moving = true;
    }
    for (const EntryId& id : std::as_const(finished))
        finish(id);
    entriesChanged = entriesChanged || !finished.isEmpty();
    // A settled fade-out of the empty content hides the widget and drops its height from the
    // list's hint.
    if (emptyShown_ && emptyOpacity_.target() == 0 && emptyOpacity_.isSettled(now)) {
        emptyShown_ = false;
        if (empty_)
            empty_->hide();
        updateGeometry();
    }
    const bool emptyMoving = !emptyOpacity_.isSettled(now);
    animating_ = moving || emptyMoving;
    if (entriesChanged)
        rebuild();
    else if (moving)
        rowHeightsChanged();
    if (emptyEffect_) {
        const qreal opacity = clamp01(emptyOpacity_.value(now));
        emptyEffect_->setOpacity(opacity);
        // The effect is switched off at full opacity, so settled empty content draws without it.
        emptyEffect_->setEnabled(opacity < 1);
    }
    update();
}

// Drops the leaving copy of the id from shown_, its collapsing mark and its state, so the next
// rebuild gives it no painter.
void RowList::finish(const EntryId& id) {
    shown_.removeIf([&id](const Entry& entry) { return entry.id == id && entry.retiring; });
    closingGaps_.remove(id);
    states_.remove(id);
}

// Recomputes first and divider over shown_, not letting collapsing entries count: the first
// heading not collapsing is first, and a row gets a divider when a non-collapsing row comes before
// it since the last non-collapsing heading. For [H, r1 collapsing, r2], r2 gets no divider and
// becomes the group's top row as r1 shrinks.
QList<RowList::Entry> RowList::displayed() const {
    QList<Entry> entries = shown_;
    bool firstPending = true;
    bool dividerPending = false;
    for (Entry& entry : entries) {
        const bool closing = closingGaps_.contains(entry.id);
        if (auto* heading = std::get_if<HeadingContent>(&entry.content)) {
            heading->first = firstPending;
            if (!closing) {
                firstPending = false;
                dividerPending = false;
            }
        } else if (auto* row = std::get_if<RowContent>(&entry.content)) {
            row->divider = dividerPending;
            if (!closing)
                dividerPending = true;
        }
    }
    return entries;
}

// Pushes the current flags into the shared states, gives every entry a canvas id and a fresh
// EntryPainter, replaces the canvas rows, then drops heading interfaces whose ids left the canvas.
void RowList::rebuild() {
    const QList<Entry> entries = displayed();
    // Rows keep their own ids on the canvas (hover, menus and screen readers follow them);
    // a heading takes an id that no row has.
    QSet<QString> rowIds;
    for (const Entry& entry : entries) {
        if (entry.id.kind == EntryId::Kind::row)
            rowIds.insert(entry.id.row);
    }
    canvasIds_.clear();
    std::vector<RowEntry> rows;
    rows.reserve(size_t(entries.size()));
    for (const Entry& entry : entries) {
        const std::shared_ptr<EntryState> state = states_.value(entry.id);
        if (!state)
            continue;
        if (const auto* heading = std::get_if<HeadingContent>(&entry.content))
            state->first = heading->first;
        if (const auto* row = std::get_if<RowContent>(&entry.content))
            state->divider = row->divider;
        QString id = entry.id.row;
        if (entry.id.kind == EntryId::Kind::heading) {
            // A heading's id is its text behind a leading U+0001 control character, with more of
            // those prepended until no row id equals it, so rows keep their ids and a heading
            // never takes one.
            id = u"\x01"_s + enumText(entry.id.heading);
            while (rowIds.contains(id))
                id.prepend(u'\x01');
        }
        canvasIds_.insert(entry.id, id);
        rows.push_back(RowEntry{std::make_unique<EntryPainter>(state, id), false});
    }
    RowCanvas::setRows(std::move(rows));
    // Heading interfaces whose canvas id is gone are deleted here, as no lookup would reach them
    // again.
    for (auto it = accessibleHeadings_.begin(); it != accessibleHeadings_.end();) {
        if (indexOf(it.key()) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = accessibleHeadings_.erase(it);
        } else {
            ++it;
        }
    }
    // The menu row and empty content depend on which entries the canvas now holds; the empty
    // content animates only once the first rows have been followed, since followedOnce_ is set
    // after this first rebuild.
    followMenu();
    updateEmptyContent(followedOnce_);
}

void RowList::followMenu() {
    const std::optional<QString> open = menus_ ? menus_->threadActionsOpen() : std::nullopt;
    // The menu row is set only while the open thread is among this list's entries, leaving ones
    // included.
    const bool here = open && states_.contains(EntryId::ofRow(*open));
    setMenuRow(here ? open : std::nullopt);
}

qreal RowList::opacityOf(const EntryId& id) const {
    const std::shared_ptr<EntryState> state = states_.value(id);
    // Unknown ids, or no environment, give 0.
    return state && environment_ ? clamp01(state->opacity.value(environment_->now())) : 0;
}

qreal RowList::expansionOf(const EntryId& id) const {
    const std::shared_ptr<EntryState> state = states_.value(id);
    return state && environment_ ? clamp01(state->expansion.value(environment_->now())) : 0;
}

int RowList::indexOfEntry(const EntryId& id) const {
    const auto found = canvasIds_.constFind(id);
    return found == canvasIds_.constEnd() ? -1 : indexOf(*found);
}

bool RowList::wantsEmptyContent() const {
    // True for an empty list too, and while every remaining entry is collapsing; entries still in
    // their fade keep the empty content away.
    return std::all_of(shown_.cbegin(), shown_.cend(),
                       [this](const Entry& entry) { return closingGaps_.contains(entry.id); });
}

// The old widget is hidden and deleted later; the new one is parented here, given an opacity
// effect at the current fade level, and visible only if empty content is on.
void RowList::setEmptyContent(QWidget* content) {
    if (content == empty_)
        return;
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
    }
    empty_ = content;
    emptyEffect_ = nullptr;
    if (empty_) {
        empty_->setParent(this);
        emptyEffect_ = new QGraphicsOpacityEffect(empty_);
        emptyEffect_->setOpacity(
            clamp01(emptyOpacity_.value(environment_ ? environment_->now() : 0)));
        emptyEffect_->setEnabled(emptyEffect_->opacity() < 1);
        empty_->setGraphicsEffect(emptyEffect_);
        empty_->setVisible(emptyShown_);
    }
    placeEmptyContent();
    updateGeometry();
}

qreal RowList::emptyContentOpacity() const {
    if (!emptyShown_)
        return 0;
    return clamp01(emptyOpacity_.value(environment_ ? environment_->now() : 0));
}

// When wanted, fades toward showing, first jumping to 0 if it was hidden so it fades in from
// nothing; when not, fades out. Without animation both fades are immediate and a hide happens at
// once; with it, onFrame hides the widget when the fade-out settles.
void RowList::updateEmptyContent(bool animated) {
    if (!environment_)
        return;
    FrameDriver& frames = environment_->frames();
    const bool wanted = wantsEmptyContent();
    const Animation fade = animated ? Animation::easeOut(listFadeSeconds) : Animation::immediate();
    if (wanted && (!emptyShown_ || emptyOpacity_.target() != 1)) {
        if (!emptyShown_)
            emptyOpacity_.jumpTo(0);
        emptyShown_ = true;
        frames.animate(emptyOpacity_, 1.0, fade);
        if (empty_)
            empty_->show();
        updateGeometry();
    } else if (!wanted && emptyShown_ && emptyOpacity_.target() != 0) {
        frames.animate(emptyOpacity_, 0.0, fade);
        if (!animated) {
            emptyShown_ = false;
            if (empty_)
                empty_->hide();
            updateGeometry();
        }
    }
    if (!emptyOpacity_.isSettled(frames.now()))
        animating_ = true;
    if (emptyEffect_) {
        const qreal opacity = clamp01(emptyOpacity_.value(frames.now()));
        emptyEffect_->setOpacity(opacity);
        emptyEffect_->setEnabled(opacity < 1);
    }
    placeEmptyContent();
}

qreal RowList::rowsHeight() const {
    return contentHeight(width());
}

namespace {

// Prefers height-for-width; a negative hint counts as 0.
int childHeight(QWidget* child, int width) {
    if (child->hasHeightForWidth())
        return std::max(child->heightForWidth(width), 0);
    return std::max(child->sizeHint().height(), 0);
}

} // namespace

// The empty content sits right under the rows, inset by reach() on each side: with width 320 and
// reach 6 it is placed at x 6, 308 wide, at the rows' height rounded up.
void RowList::placeEmptyContent() {
    if (!empty_ || !emptyShown_)
        return;
    const int inset = int(reach());
    const int width = std::max(this->width() - 2 * inset, 0);
    const QRect place(inset, int(std::ceil(rowsHeight())), width, childHeight(empty_, width));
    if (empty_->geometry() != place)
        empty_->setGeometry(place);
}

// Adds the empty content's height at the same inset width, only while it is shown.
int RowList::heightForWidth(int width) const {
    int height = RowCanvas::heightForWidth(width);
    if (empty_ && emptyShown_)
        height += childHeight(empty_, std::max(width - 2 * int(reach()), 0));
    return height;
}

QSize RowList::sizeHint() const {
    // Before the list has a width, 320 is assumed so a height can still be computed.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

void RowList::resizeEvent(QResizeEvent* event) {
    RowCanvas::resizeEvent(event);
    placeEmptyContent();
    publishAnchors();
}

void RowList::moveEvent(QMoveEvent* event) {
    RowCanvas::moveEvent(event);
    publishAnchors();
}

void RowList::showEvent(QShowEvent* event) {
    RowCanvas::showEvent(event);
    publishAnchors();
}

void RowList::hideEvent(QHideEvent* event) {
    RowCanvas::hideEvent(event);
    publishAnchors();
}

void RowList::setThreadAnchors(ThreadActionsAnchor* anchors) {
    // Moving to a new anchor withdraws this list's table from the old one first.
    if (threadAnchors_ && threadAnchors_ != anchors)
        threadAnchors_->withdraw(this);
    threadAnchors_ = anchors;
    publishAnchors();
}

// Builds the table afresh each time: one menu per thread row that is not leaving, whose cluster
// has an unsubscribeOffer and which has a more-actions button; a hidden list withdraws its table
// instead.
void RowList::publishAnchors() {
    if (!threadAnchors_ || !environment_)
        return;
    if (isHidden()) {
        threadAnchors_->withdraw(this);
        return;
    }
    ThreadActionsAnchor::Table table;
    for (int i = 0; i < rowCount(); ++i) {
        const auto* entry = dynamic_cast<const EntryPainter*>(painterAt(i));
        // A leaving row takes no clicks, so its menu cannot open.
        if (!entry || entry->state().retiring)
            continue;
        auto* row = dynamic_cast<ThreadRowPainter*>(entry->state().row.get());
        if (!row)
            continue;
        const std::optional<ThreadActionOffer> offer = row->cluster(false).unsubscribeOffer();
        const QRectF rect = rowRect(i);
        const std::optional<QRectF> button = row->moreActionsButton(rect.width(), *environment_);
        if (!offer || !button)
            continue;
        // The button is measured in row coordinates, so it is moved by the row's rectangle and
        // past the divider into list coordinates.
        const qreal top = rect.top() + (entry->state().divider ? dividerHeight : 0);
        ThreadActionsAnchor::Menu menu;
        menu.source = this;
        menu.bounds = button->translated(rect.left(), top);
        menu.offer = *offer;
        // The row's own unsubscribe, found again by id when it runs.
        menu.perform = [list = QPointer<RowList>(this), id = row->id(), label = offer->label] {
            // The QPointer makes the action do nothing once the list is gone.
            if (list)
                list->doRowAction(id, label);
        };
        table.append({row->id(), std::move(menu)});
    }
    threadAnchors_->publish(this, std::move(table));
}

} // namespace pellans
