#pragma once

#include "core/github/GitHubHosts.h"
#include "core/github/GitHubReadTransport.h"
#include "core/model/Pellan.h"
#include "core/model/Source.h"
#include "core/persistence/NotificationsStore.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pellans {

// The GitHub account's source: fills the "Notifications" Pellan from the REST
// notifications list and the search Pellans from GraphQL searches, looks up items that
// left a list, and acts on notification threads.
//
// It keeps nothing between calls: every operation reads the token anew, and what lasts is
// held by the stores. Copies share the same stores and transports, and an operation that
// is still running keeps what it needs after the source is gone. Operations never throw;
// each failure is logged once where it becomes a result.
class GitHubSource final : public Source {
public:
    // The threads marked done on this computer, each with the date of its mark.
    using DoneThreadsReader = std::function<QCoro::Task<DoneThreads>()>;
    // The date up to which every thread counts as done.
    using AllDoneThroughReader = std::function<QCoro::Task<std::optional<QDateTime>>()>;

    GitHubSource(std::shared_ptr<TokenStore> tokens, std::shared_ptr<HTTPTransport> transport,
                 std::shared_ptr<NotificationsStore> notifications, DoneThreadsReader doneThreads,
                 AllDoneThroughReader allDoneThrough, Clock now, Sleep sleep,
                 GitHubHosts hosts = {});

    // The form the application uses: the store keeps the notifications poll and gives the
    // done marks; a store that cannot give them counts as having none.
    GitHubSource(std::shared_ptr<TokenStore> tokens, std::shared_ptr<HTTPTransport> transport,
                 std::shared_ptr<Storage> store, Clock now, Sleep sleep, GitHubHosts hosts = {});

    const std::shared_ptr<TokenStore>& tokens() const;
    // The plain transport: thread actions go out once through it.
    const std::shared_ptr<HTTPTransport>& transport() const;
    // `transport` with retries of bad-gateway answers: every read goes through it.
    const std::shared_ptr<GitHubReadTransport>& reads() const;
    const std::shared_ptr<NotificationsStore>& notifications() const;
    const GitHubHosts& hosts() const;

    using Source::countEveryThread;
    using Source::fetchItems;

    // ---- The Source operations ----

    // Runs the searches and the notifications poll side by side, then asks for the
    // pull-request details of every listed item once, for all Pellans together.
    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) override;
    QCoro::Task<LookupResult> lookUpItems(QList<Url> urls, std::stop_token stop) override;
    QCoro::Task<ActionResult> markThreadDone(QString threadId) override;
    QCoro::Task<ActionResult> markThreadRead(QString threadId) override;
    QCoro::Task<ActionResult> markAllThreadsRead() override;
    QCoro::Task<ActionResult> unsubscribeFromThread(QString threadId) override;
    QCoro::Task<CountResult> countEveryThread(CountedCallback counted, PausedCallback paused,
                                              std::stop_token stop) override;

private:
    // What the source holds, shared by its copies and its running operations; its parts
    // (core/github/GitHubSourceParts.h) work on it.
    struct Fields;
    friend class GitHubSourceParts;

    std::shared_ptr<const Fields> fields_;
};

} // namespace pellans
