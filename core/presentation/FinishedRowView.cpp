/*
 * Turns a FinishedItem into its display row. The outcome, chosen from the close reason or else the
 * state, gives the status text. That text also labels the finish time. The spoken label joins
 * title, reference, outcome and age. qHash combines every field in declaration order.
 */
#include "core/presentation/FinishedRowView.h"

#include "core/presentation/ValueHash.h"

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The close reason says more than the state, so it wins when there is one.
RowStatus outcome(const FinishedItem& item) {
    // Example: an item closed as not planned reads "Not planned" in the neutral tone, whatever its
    // state.
    if (item.closeReason) {
        switch (*item.closeReason) {
        case CloseReason::completed:
            return RowStatus{u"Completed"_s, StatusTone::merged, std::nullopt};
        case CloseReason::notPlanned:
            return RowStatus{u"Not planned"_s, StatusTone::neutral, std::nullopt};
        case CloseReason::duplicate:
            return RowStatus{u"Duplicate"_s, StatusTone::neutral, std::nullopt};
        }
    }
    // With no close reason, or one the switch does not list, only a merged state reads "Merged";
    // every other state reads "Closed" in the bad tone.
    if (item.state == FinishedItem::State::merged)
        return RowStatus{u"Merged"_s, StatusTone::merged, std::nullopt};
    return RowStatus{u"Closed"_s, StatusTone::bad, std::nullopt};
}

} // namespace

FinishedRowView::FinishedRowView(QString id, Url url, QString title, RowReference reference,
                                 RowTime time, RowStatus status, QString spokenLabel)
    : id(std::move(id))
    , url(std::move(url))
    , title(std::move(title))
    , reference(std::move(reference))
    , time(std::move(time))
    , status(std::move(status))
    , spokenLabel(std::move(spokenLabel)) {}

FinishedRowView::FinishedRowView(const FinishedItem& item, const QDateTime& now)
    : id(item.url.text())
    , url(item.url)
    , title(item.title)
    , reference(repositoryReference(item.repository, item.number))
    , status(outcome(item)) {
    // time is declared before status, so it cannot be initialised from status.text in the list; it
    // is set here once status is ready.
    time = rowTime(item.finishedAt, now, status.text);
    // Example: title, reference title and "Merged" joined by ", ", then a space and the spoken age
    // of the finish time.
    spokenLabel =
        title + u", "_s + reference.title + u", "_s + status.text + u' ' + spokenAge(time.age);
}

size_t qHash(const FinishedRowView& row, size_t seed) noexcept {
    return ValueHash(seed)(row.id)(row.url)(row.title)(row.reference)(row.time)(row.status)(
               row.spokenLabel)
        .value();
}

} // namespace pellans
