/*
 * Hashes the domain values held by the presentation and application state, folding fields through
 * ValueHash in a fixed order. Collections hash their size before their elements, and optionals
 * hash a presence flag before their value, so neighbouring fields cannot run together. Items go
 * through their stored field list, and a few values with no field list go through their JSON form.
 * Run and view variants hash the case index, then only the fields of the case they hold. Nested
 * values are hashed on their own with seed 0, and the result is folded into the outer hash.
 */
#include "core/presentation/ModelHash.h"

#include "core/model/StoredFields.h"
#include "core/presentation/ValueHash.h"

#include <QJsonValue>

namespace pellans {

namespace {

// Folds the stored fields of a value with a field list; nested values with a list of their
// own are folded the same way.
struct FieldHash {
    ValueHash& hash;

    // StoredFields<T>::visit calls this once per stored field. The field name is ignored, so only
    // the values and their order count.
    template <typename T>
    void operator()(QLatin1StringView, const T& value) const {
        add(value);
    }

    template <typename T>
    void add(const T& value) const {
        // Values with a field list recurse, enums with texts are hashed by their integer value,
        // and any other leaf goes to ValueHash directly.
        if constexpr (HasStoredFields<T>) {
            StoredFields<T>::visit(*this, value);
        } else if constexpr (HasEnumTexts<T>) {
            hash(int(value));
        } else {
            hash(value);
        }
    }
    template <typename T>
    void add(const std::optional<T>& value) const {
        // The flag keeps an empty optional apart from one holding a value whose hash happens to
        // match nothing being added.
        hash(value.has_value());
        if (value)
            add(*value);
    }
    template <typename T>
    void add(const QList<T>& values) const {
        // Hashing the size first keeps the lists [a, b] then [] apart from [a] then [b] when lists
        // sit side by side.
        hash(values.size());
        for (const T& value : values)
            add(value);
    }
};

// A value without a field list is hashed through its stored form, which equal values share.
template <typename T>
size_t storedFormHash(const T& value, size_t seed) {
    // Equal values give equal JSON, so they give equal hashes. The seed goes straight to the
    // QJsonValue hash.
    return ::qHash(toJson(value), seed);
}

} // namespace

size_t modelHash(const Item& item, size_t seed) {
    ValueHash hash(seed);
    FieldHash{hash}.add(item);
    return hash.value();
}

size_t modelHash(const Pellan& pellan, size_t seed) {
    ValueHash hash(seed);
    // The queries add their count first, then each query's text and review-request flag in list
    // order.
    hash(pellan.id)(pellan.name)(pellan.queries.size());
    for (const GitHubQuery& query : pellan.queries)
        hash(query.text)(query.findsReviewRequests);
    hash(pellan.switchedOff)(pellan.kind)(pellan.source)(pellan.canDismiss)(
        pellan.hasRecentlyFinished)(pellan.countsTowardBadge);
    return hash.value();
}

size_t modelHash(const FinishedItem& item, size_t seed) {
    return ValueHash(seed)(item.url)(item.repository)(item.number)(item.title)(item.state)(
               item.finishedAt)(item.closeReason)
        .value();
}

size_t modelHash(const CutOff& cutOff, size_t seed) {
    // The variant's case index keeps two cut-offs of different kinds but the same count apart.
    return ValueHash(seed)(cutOff.value.index())(cutOff.count()).value();
}

size_t modelHash(const PellanState& state, size_t seed) {
    ValueHash hash(seed);
    hash(state.items.size());
    // Each item is hashed on its own with seed 0 and folded in, so the order of the items changes
    // the result.
    for (const Item& item : state.items)
        hash(modelHash(item));
    hash(state.refreshedAt)(state.cutOff.has_value());
    if (state.cutOff)
        hash(modelHash(*state.cutOff));
    hash(state.pages)(state.failure)(state.queries)(state.kind)(state.finished.size());
    for (const FinishedItem& item : state.finished)
        hash(modelHash(item));
    hash(state.pending.size());
    for (const PendingLookup& lookup : state.pending)
        hash(lookup.url)(lookup.leftAt);
    return hash.value();
}

size_t modelHash(const PellanStates& states, size_t seed) {
    ValueHash hash(seed);
    hash(states.size());
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        hash(it.key())(modelHash(it.value()));
    return hash.value();
}

size_t modelHash(const DismissedItems& items, size_t seed) {
    ValueHash hash(seed);
    // Each dismissed entry adds its key and then its value's stored-form hash, taken with seed 0.
    hash(items.size());
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        hash(it.key())(storedFormHash(it.value(), 0));
    return hash.value();
}

size_t modelHash(const SeenFinishedMap& seen, size_t seed) {
    ValueHash hash(seed);
    hash(seen.size());
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        hash(it.key())(it.value());
    return hash.value();
}

size_t modelHash(const SignInState& state, size_t seed) {
    return storedFormHash(state, seed);
}

size_t modelHash(const LinearSignInState& state, size_t seed) {
    return storedFormHash(state, seed);
}

size_t modelHash(const Accounts& accounts, size_t seed) {
    ValueHash hash(seed);
    // Every source adds a presence flag even when it has no account. This fixes each source's
    // position, so the same account hashes differently under different sources.
    for (const SourceName source : allSourceNames()) {
        const std::optional<Accounts::Account> account = accounts.account(source);
        hash(account.has_value());
        if (account)
            hash(account->name)(account->avatarUrl);
    }
    return hash.value();
}

size_t modelHash(const SourceStatuses& statuses, size_t seed) {
    ValueHash hash(seed);
    // The per-source states are hashed whole first, then each entry adds its key, problem and last
    // refresh time.
    hash(modelHash(statuses.states))(statuses.bySource.size());
    for (auto it = statuses.bySource.cbegin(); it != statuses.bySource.cend(); ++it)
        hash(it.key())(it.value().problem)(it.value().lastRefreshAt);
    return hash.value();
}

size_t modelHash(const RefreshWarning& warning, size_t seed) {
    return ValueHash(seed)(warning.text)(warning.hint)(warning.source)(warning.url).value();
}

size_t modelHash(const AllThreadsRun& run, size_t seed) {
    return storedFormHash(run, seed);
}

size_t modelHash(const LinearInboxReadRun& run, size_t seed) {
    ValueHash hash(seed);
    // After the step index, only the current step's fields are added: the count while marking, and
    // the failure and unmarked count once ended.
    hash(run.value.index());
    if (const auto* marking = run.asMarking())
        hash(marking->count);
    if (const auto* ended = run.asEnded())
        hash(ended->failure)(ended->unmarked);
    return hash.value();
}

size_t modelHash(const LinearDeletionRun& run, size_t seed) {
    ValueHash hash(seed);
    hash(run.deletion)(run.step.value.index());
    if (const auto* confirming =
            std::get_if<LinearDeletionRun::Step::Confirming>(&run.step.value)) {
        // Found notifications count only by their id and issue id, and the found issue ids are
        // added after them.
        hash(confirming->found.notifications.size());
        for (const LinearNotification& notification : confirming->found.notifications)
            hash(notification.id)(notification.issueId);
        hash(confirming->found.issueIds);
    }
    if (const auto* deleting = std::get_if<LinearDeletionRun::Step::Deleting>(&run.step.value))
        hash(deleting->total)(deleting->deleted);
    if (const auto* ended = std::get_if<LinearDeletionRun::Step::Ended>(&run.step.value))
        hash(ended->failure)(ended->undeleted);
    return hash.value();
}

size_t modelHash(const MoreActionsView& view, size_t seed) {
    ValueHash hash(seed);
    hash(view.value.index());
    if (const auto* actions = view.asActions()) {
        hash(actions->items.size());
        for (const MoreActionsItem& item : actions->items) {
            // An entry's action adds only its case. A deletion's kind still reaches the hash
            // through the entry's command and text.
            hash(item.action.value.index())(item.text)(item.glyph)(item.danger)(item.divided)(
                item.command)(item.asks);
        }
    }
    if (const auto* counting = view.asCounting())
        hash(counting->text);
    // The confirm action likewise adds only its case, and the question and button label carry the
    // rest.
    if (const auto* confirm = view.asConfirm())
        hash(confirm->action.value.index())(confirm->question)(confirm->confirm);
    return hash.value();
}

} // namespace pellans
