/*
 * Refreshes the Pellans in one pass. `refresh` reads the Pellans, their states and the dismissed
 * items, works out the pages each Pellan loads, fetches from every source at once, builds each
 * active Pellan's next state with `nextState`, and then lets each source resolve pending lookups.
 * The write goes through the change chain to `saveRefreshed`, which reads the stored states again
 * and builds failed Pellans on top of them. It then applies read marks, done marks and the hiding
 * of deleted issues, and saves. Afterwards `refresh` prunes seen finished items that are no longer
 * listed and refreshes the dismissed items from the fetched items.
 */
#include "core/engine/EngineLog.h"
#include "core/engine/RefreshEngine.h"
#include "core/github/DoneMarks.h"
#include "core/support/TaskGroup.h"

#include <QSet>

#include <exception>
#include <stop_token>
#include <vector>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using Results = QMap<QString, SourceResult>;

// One source's answers for its Pellans, without entries for Pellans it was not asked
// about. A source is not meant to throw; one that does answers nothing, so each of its
// Pellans records the failure `other` and keeps its items.
QCoro::Task<Results> fetchFrom(std::shared_ptr<Source> source, SourceName name,
                               QList<Pellan> pellans, QMap<QString, qint64> pages) {
    // The ids asked for, kept so that an answer about any other Pellan can be dropped below.
    QSet<QString> asked;
    for (const Pellan& pellan : pellans)
        asked.insert(pellan.id);
    Results answered;
    // A default-constructed stop_token has no stop state, so the fetch cannot be cancelled from
    // here.
    const std::stop_token never;
    try {
        answered = co_await source->fetchItems(std::move(pellans), std::move(pages), never);
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog).noquote()
            << u"fetching from %1 failed:"_s.arg(enumText(name)) << error.what();
        // An empty map leaves every Pellan of this source without a result, so `refresh` logs it
        // and `nextState` keeps its previous items with `SourceFailure::other`.
        co_return Results{};
    } catch (...) {
        qCWarning(pellansEngineLog).noquote() << u"fetching from %1 failed"_s.arg(enumText(name));
        co_return Results{};
    }
    Results kept;
    for (auto it = answered.cbegin(); it != answered.cend(); ++it) {
        if (asked.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    co_return kept;
}

// Copies the stored state out of the map, or gives nothing for an unknown id; `resultOf` does the
// same for results.
std::optional<PellanState> stateOf(const PellanStates& states, const QString& id) {
    const auto found = states.constFind(id);
    if (found == states.cend())
        return std::nullopt;
    return *found;
}

std::optional<SourceResult> resultOf(const Results& results, const QString& id) {
    const auto found = results.constFind(id);
    if (found == results.cend())
        return std::nullopt;
    return *found;
}

// What the pipeline hands to its final step on the change chain.
struct Fetched {
    std::optional<QString> only;
    QList<Pellan> active;
    // The next states built from the states read at the start.
    PellanStates next;
    Results results;
    DismissedItems dismissed;
};

} // namespace

// Gives a page count only for Pellans that load two or more pages; a missing entry means one page.
// Example: with `only` = "a", a stored count of 3 and `more` 2, "a" gets 5 while every other
// Pellan keeps its stored count. With no `only` and `looking_` false, every count is 0, so all
// lists go back to one page.
QMap<QString, qint64> RefreshEngine::pagesToLoad(const QList<Pellan>& pellans,
                                                 const PellanStates& states,
                                                 const std::optional<QString>& only,
                                                 qint64 more) const {
    const bool keep = only.has_value() || looking_;
    QMap<QString, qint64> pages;
    for (const Pellan& pellan : pellans) {
        const auto state = states.constFind(pellan.id);
        // A Pellan with no state yet counts as having one page stored.
        const qint64 stored = state != states.cend() ? state->pages : 1;
        qint64 count = 0;
        if (only && pellan.id == *only)
            count = stored + more;
        else if (keep)
            count = stored;
        if (count >= 2)
            pages.insert(pellan.id, count);
    }
    return pages;
}

PellanState RefreshEngine::nextState(const Pellan& pellan,
                                     const std::optional<PellanState>& previous,
                                     const std::optional<SourceResult>& result,
                                     const DismissedItems& dismissed) const {
    const QDateTime now = now_();
    // Without a previous state the kind is taken as pull requests, which decides below whether
    // finished items carry over.
    const PellanKind previousKind = previous ? previous->kind : PellanKind::pullRequests;
    const SourceResult::Items* fresh = result ? result->asItems() : nullptr;

    if (!fresh) {
        // No answer, or a failed one: the list stays as it was, with the failure.
        PellanState state = previous.value_or(PellanState{});
        // A result that is not items but names no failure still counts as `other`.
        state.failure =
            result ? result->failure().value_or(SourceFailure::other) : SourceFailure::other;
        QList<PendingLookup> pending;
        // When the Pellan's kind changed, the finished items and pending lookups of the old kind
        // are dropped.
        if (pellan.kind == previousKind) {
            state.finished = FinishedItem::recent({}, state.finished, now);
            pending = state.pending;
        } else {
            state.finished.clear();
        }
        state.pending = PendingLookup::update({}, pending, now);
        return state;
    }

    const QList<QString> queryTexts = pellan.queryTexts();
    QList<FinishedItem> gone;
    QList<Item> left;
    bool tracking = false;
    // Items that left the list are tracked only when the kind and query texts match the previous
    // refresh, so a changed query does not make the old items count as finished.
    if (pellan.hasRecentlyFinished && pellan.kind == previousKind && previous &&
        previous->queries == queryTexts) {
        const FinishedItem::Leaving leaving = FinishedItem::leavingItems(
            DismissedItem::filter(dismissed, previous->items), fresh->items);
        gone = leaving.finished;
        left = leaving.left;
        tracking = true;
    }

    QSet<Url> listed;
    for (const Item& item : fresh->items)
        listed.insert(item.url);
    QList<Url> found;
    QList<PendingLookup> still;
    if (previous) {
        // A pending lookup whose URL is in the fresh list is resolved from that list; the rest
        // stay pending.
        for (const PendingLookup& lookup : previous->pending) {
            if (listed.contains(lookup.url))
                found.append(lookup.url);
            else
                still.append(lookup);
        }
    }
    const QList<FinishedItem> resolved = FinishedItem::resolve(found, fresh->items);

    QList<FinishedItem> base;
    // Finished items from before carry over only for the same kind, less those that
    // `withoutReopened` finds among the fresh items.
    if (previous && pellan.kind == previousKind)
        base = FinishedItem::withoutReopened(fresh->items, previous->finished);

    PellanState state;
    state.items = fresh->items;
    state.refreshedAt = now;
    state.cutOff = fresh->cutOff;
    // One page here; `refresh` overwrites it with the pages actually loaded.
    state.pages = 1;
    state.failure = std::nullopt;
    state.queries = queryTexts;
    state.kind = pellan.kind;
    state.finished =
        FinishedItem::recent(FinishedItem::notDismissed(dismissed, gone + resolved), base, now);
    // Earlier pending lookups survive only while leaving items are tracked; otherwise `left` is
    // empty too.
    state.pending = PendingLookup::update(left, tracking ? still : QList<PendingLookup>{}, now);
    return state;
}

// Collects the pending URLs of the given Pellans that did not fail, without duplicates, and asks
// the source about them in one lookup. Any failure returns `next` unchanged, so the lookups wait.
// On success each candidate resolves its own pending URLs against the returned items, adds them to
// its finished items and clears its pending list.
QCoro::Task<PellanStates> RefreshEngine::resolvePendingLookups(std::shared_ptr<Source> source,
                                                               QList<QString> pellanIds,
                                                               PellanStates next,
                                                               DismissedItems dismissed) {
    QList<QString> candidates;
    QList<Url> urls;
    QSet<Url> asked;
    for (const QString& id : pellanIds) {
        const auto state = next.constFind(id);
        if (state == next.cend() || state->failure || state->pending.isEmpty())
            continue;
        candidates.append(id);
        for (const PendingLookup& lookup : state->pending) {
            if (!asked.contains(lookup.url)) {
                asked.insert(lookup.url);
                urls.append(lookup.url);
            }
        }
    }
    // No lookup is sent when nothing is pending.
    if (urls.isEmpty())
        co_return next;

    LookupResult answer = SourceFailure::other;
    const std::stop_token never;
    try {
        answer = co_await source->lookUpItems(urls, never);
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog) << "looking up items that left a list failed:" << error.what();
        co_return next;
    }
    const auto* items = std::get_if<QList<Item>>(&answer);
    if (!items) {
        qCInfo(pellansEngineLog).noquote()
            << u"looking up items that left a list failed (%1); they wait for the next refresh"_s
                   .arg(enumText(std::get<SourceFailure>(answer)));
        co_return next;
    }

    for (const QString& id : candidates) {
        PellanState& state = next[id];
        QList<Url> pendingUrls;
        for (const PendingLookup& lookup : state.pending)
            pendingUrls.append(lookup.url);
        const QList<FinishedItem> resolved = FinishedItem::resolve(pendingUrls, *items);
        state.finished = FinishedItem::recent(FinishedItem::notDismissed(dismissed, resolved),
                                              state.finished, now_());
        // Cleared whether or not `resolve` found each URL among the returned items.
        state.pending.clear();
    }
    co_return next;
}

QCoro::Task<void> RefreshEngine::refresh(std::optional<QString> only, qint64 more) {
    // A copy, so the fetches and lookups use the sources as they were when the refresh began.
    const Sources sources = sources_;
    const QList<Pellan> pellans = co_await store_->pellans();
    QList<Pellan> active;
    for (const Pellan& pellan : pellans) {
        // Switched-off Pellans and Pellans whose source is missing get no state in `next`, so a
        // full refresh does not carry their states over.
        if (pellan.switchedOff || !sources.contains(pellan.source))
            continue;
        if (only && pellan.id != *only)
            continue;
        active.append(pellan);
    }

    const PellanStates states = co_await store_->pellanStates();
    const DismissedItems dismissed = co_await store_->dismissedItems();
    const QMap<QString, qint64> pages = pagesToLoad(active, states, only, more);

    // Every source's child starts here and runs side by side with the others; a source may
    // even wait for something another source does.
    std::vector<QCoro::Task<Results>> children;
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        QList<Pellan> theirs;
        QMap<QString, qint64> theirPages;
        for (const Pellan& pellan : active) {
            if (pellan.source != source.key())
                continue;
            theirs.append(pellan);
            if (pages.contains(pellan.id))
                theirPages.insert(pellan.id, pages.value(pellan.id));
        }
        if (!theirs.isEmpty())
            children.push_back(fetchFrom(source.value(), source.key(), theirs, theirPages));
    }
    // Waits for every source's child; results come back one map per source.
    const QList<Results> answers = co_await whenAll(std::move(children));
    Results results;
    // The first answer for an id is kept if two sources answer for the same id.
    for (const Results& answer : answers) {
        for (auto it = answer.cbegin(); it != answer.cend(); ++it) {
            if (!results.contains(it.key()))
                results.insert(it.key(), it.value());
        }
    }

    // A refresh of one Pellan starts from all the states read, so the others pass through. A full
    // refresh starts empty.
    PellanStates next = only ? states : PellanStates{};
    for (const Pellan& pellan : active) {
        const std::optional<PellanState> previous = stateOf(states, pellan.id);
        const std::optional<SourceResult> result = resultOf(results, pellan.id);
        if (!result)
            qCWarning(pellansEngineLog).noquote()
                << u"no answer for the Pellan \"%1\"; its items stay as they were"_s.arg(pellan.id);
        PellanState state = nextState(pellan, previous, result, dismissed);
        // Pages are saved as loaded only after a fresh list. Example: a Pellan loaded with 5 pages
        // stores 5, while a failed one keeps its previous count.
        if (result && result->asItems())
            state.pages = pages.value(pellan.id, 1);
        else
            state.pages = previous ? previous->pages : 1;
        next.insert(pellan.id, state);
    }

    // GitHub first: the map is ordered by source name.
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        QList<QString> ids;
        for (const Pellan& pellan : active) {
            if (pellan.source == source.key())
                ids.append(pellan.id);
        }
        // Each source's lookups run in turn, each taking the states left by the one before.
        next = co_await resolvePendingLookups(source.value(), ids, std::move(next), dismissed);
    }

    Fetched fetched{only, active, std::move(next), results, dismissed};
    Change<PellanStates> save = [fetched = std::move(fetched)](RefreshEngine& engine) {
        return engine.saveRefreshed(fetched.only, fetched.active, fetched.next, fetched.results,
                                    fetched.dismissed);
    };
    // `saveRefreshed` runs on the change chain, and the states it saved come back here.
    const PellanStates saved = co_await change<PellanStates>(std::move(save));

    const QList<QList<FinishedItem>> finishedLists = PellanState::allFinished(saved);
    const SeenFinishedMap seen = co_await store_->seenFinishedItems();
    SeenFinishedMap stillSeen;
    // A seen mark stays only while its finished item is still in some Pellan's finished list.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (FinishedItem::isStillListed(it.key(), it.value(), finishedLists))
            stillSeen.insert(it.key(), it.value());
    }
    co_await store_->setSeenFinishedItems(std::move(stillSeen));

    // Only successful answers feed the dismissed items' refresh.
    QList<Item> fetchedItems;
    for (const Pellan& pellan : active) {
        const auto result = results.constFind(pellan.id);
        if (result == results.cend())
            continue;
        if (const SourceResult::Items* fresh = result->asItems())
            fetchedItems += fresh->items;
    }
    DismissedItems refreshed = DismissedItem::refresh(dismissed, fetchedItems, now_());
    co_await store_->setDismissedItems(std::move(refreshed));
}

QCoro::Task<PellanStates> RefreshEngine::saveRefreshed(std::optional<QString> only,
                                                       QList<Pellan> active, PellanStates next,
                                                       QMap<QString, SourceResult> results,
                                                       DismissedItems dismissed) {
    // The states are read again: while the sources were asked, changes may have stored
    // what the states read at the start do not hold (items taken out or put back, marks
    // taken back). A Pellan that got no fresh list builds on what is stored now, and a
    // refresh of one Pellan keeps every other Pellan as it is stored now.
    const PellanStates stored = co_await store_->pellanStates();
    // Read on the change chain together with the states, so the done marks match what is stored
    // now.
    const DoneThreads done = co_await store_->doneThreads();

    QSet<QString> succeeded;
    PellanStates saving = only ? stored : PellanStates{};
    for (const Pellan& pellan : active) {
        const std::optional<SourceResult> result = resultOf(results, pellan.id);
        // A Pellan with a fresh list takes the state built in `refresh` as it is.
        if (result && result->asItems()) {
            succeeded.insert(pellan.id);
            saving.insert(pellan.id, next.value(pellan.id));
            continue;
        }
        const std::optional<PellanState> current = stateOf(stored, pellan.id);
        PellanState state = nextState(pellan, current, result, dismissed);
        // A failed Pellan keeps its stored page count.
        state.pages = current ? current->pages : 1;
        saving.insert(pellan.id, state);
    }

    // Read marks go onto every saved Pellan that has an item key; the flag says whether its list
    // was just fetched.
    const QMap<QString, ItemKey>& keys = itemKeys();
    for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
        const auto state = saving.find(key.key());
        if (state != saving.end())
            state->items =
                applyReadMarks(std::move(state->items), key.key(), succeeded.contains(key.key()));
    }
    const QString notifications = Pellan::notifications().id;
    // Items of threads marked done are dropped from the notifications list before saving.
    if (const auto state = saving.find(notifications); state != saving.end())
        state->items = Item::droppingMarked(state->items, done);
    const QString linearInbox = Pellan::linearInbox().id;
    if (const auto state = saving.find(linearInbox); state != saving.end())
        state->items = hideDeletedIssues(std::move(state->items), succeeded.contains(linearInbox));

    co_await store_->setPellanStates(saving);

    const std::optional<SourceResult> notificationsResult = resultOf(results, notifications);
    // Done marks are pruned against the fresh notifications only after a successful fetch; whether
    // the list has a cut-off is passed along.
    if (notificationsResult) {
        if (const SourceResult::Items* fresh = notificationsResult->asItems()) {
            DoneThreads kept = DoneMarks::kept(done, fresh->items, fresh->cutOff.has_value());
            co_await store_->setDoneThreads(std::move(kept));
        }
    }
    co_return saving;
}

} // namespace pellans
