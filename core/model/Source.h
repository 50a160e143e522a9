#pragma once

#include "core/model/Item.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Pellan.h"
#include "core/model/SourceResults.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <stop_token>
#include <variant>

namespace pellans {

// The items found by a lookup, or why the lookup failed.
using LookupResult = std::variant<QList<Item>, SourceFailure>;

// Progress of a count: the number of distinct threads counted so far.
using CountedCallback = std::function<QCoro::Task<void>(qint64)>;
// A rate limit stopped a count until the given instant. Answers true once the count may go
// on (the callback does the waiting), false to give up.
using PausedCallback = std::function<QCoro::Task<bool>(QDateTime)>;
// Called once, before anything is marked, with the notifications about to be marked.
using MarkingCallback = std::function<QCoro::Task<void>(LinearFound)>;
// Progress of a deletion: the running count of notifications handled.
using DeletingCallback = std::function<QCoro::Task<void>(qint64)>;

// One account's service that fills Pellans and acts on what it listed. Operations never
// throw: every failure is a SourceFailure inside the result. The operations a source does
// not serve keep the default answers below, which send nothing and call no callback.
//
// A source that overrides an operation should also say `using Source::<operation>;` so
// that the shorter forms stay visible.
class Source {
public:
    virtual ~Source() = default;

    // The results by Pellan identifier for the given Pellans (all of this source). A Pellan
    // missing from `pages` loads one page.
    virtual QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) = 0;

    // Looks up the items at the given web pages (items that left a list).
    virtual QCoro::Task<LookupResult> lookUpItems(QList<Url> urls, std::stop_token stop) = 0;

    virtual QCoro::Task<ActionResult> markThreadDone(QString threadId);
    virtual QCoro::Task<ActionResult> markThreadRead(QString threadId);
    virtual QCoro::Task<ActionResult> markAllThreadsRead();
    virtual QCoro::Task<ActionResult> unsubscribeFromThread(QString threadId);
    virtual QCoro::Task<CountResult> countEveryThread(CountedCallback counted,
                                                      PausedCallback paused, std::stop_token stop);
    virtual QCoro::Task<BatchResult> markLinearInboxRead(MarkingCallback marking,
                                                         std::stop_token stop);
    virtual QCoro::Task<FindResult> findLinearDeletion(LinearDeletion deletion,
                                                       std::stop_token stop);
    virtual QCoro::Task<BatchResult>
    deleteLinearNotifications(LinearFound found, DeletingCallback deleting, std::stop_token stop);

    // The shorter forms.
    QCoro::Task<QMap<QString, SourceResult>> fetchItems(QList<Pellan> pellans) {
        return fetchItems(std::move(pellans), {}, {});
    }
    // A rate limit ends the count.
    QCoro::Task<CountResult> countEveryThread(CountedCallback counted) {
        return countEveryThread(std::move(counted), giveUpWhenPaused(), {});
    }
    QCoro::Task<BatchResult> markLinearInboxRead() {
        return markLinearInboxRead(ignoreMarking(), {});
    }
    QCoro::Task<BatchResult> deleteLinearNotifications(LinearFound found) {
        return deleteLinearNotifications(std::move(found), ignoreProgress(), {});
    }

    // Callbacks of the shorter forms.
    static PausedCallback giveUpWhenPaused();
    static MarkingCallback ignoreMarking();
    static DeletingCallback ignoreProgress();
};

} // namespace pellans
