/*
 * Holds the GitHub source's shared fields and hands every operation to a static of
 * GitHubSourceParts. Fetching splits the notifications Pellan from the search Pellans, runs both,
 * then asks once for pull-request details for every listed item and applies checks. Thread actions
 * and the all-thread count read the token first and hand it to ThreadActions or EveryThreadCount.
 * GraphQL calls pass through post, which turns a missing token, no answer, 401, a rate limit or a
 * non-2xx status into a SourceFailure before graphQL parses the body.
 */
#include "core/github/GitHubSource.h"

#include "core/github/EveryThreadCount.h"
#include "core/github/GitHubSourceParts.h"
#include "core/github/NotificationsPolling.h"
#include "core/github/ThreadActions.h"
#include "core/support/Logging.h"

using namespace Qt::StringLiterals;

namespace pellans {

// One transport is kept twice: wrapped with the sleep in a GitHubReadTransport for reads, and bare
// for actions. Only that wrapper receives the sleep.
GitHubSource::GitHubSource(std::shared_ptr<TokenStore> tokens,
                           std::shared_ptr<HTTPTransport> transport,
                           std::shared_ptr<NotificationsStore> notifications,
                           DoneThreadsReader doneThreads, AllDoneThroughReader allDoneThrough,
                           Clock now, Sleep sleep, GitHubHosts hosts) {
    auto fields = std::make_shared<Fields>();
    fields->tokens = std::move(tokens);
    // Built from a copy of transport, which must happen before the next line moves it into
    // fields->transport.
    fields->reads = std::make_shared<GitHubReadTransport>(transport, std::move(sleep));
    fields->transport = std::move(transport);
    fields->notifications = std::move(notifications);
    fields->doneThreads = std::move(doneThreads);
    fields->allDoneThrough = std::move(allDoneThrough);
    fields->now = std::move(now);
    fields->hosts = std::move(hosts);
    fields_ = std::move(fields);
}

namespace {

// A store failure becomes an empty set and a log line, so the notifications poll carries on with
// nothing counted as done.
QCoro::Task<DoneThreads> readDoneThreads(std::shared_ptr<Storage> store) {
    DoneThreads threads;
    std::exception_ptr error;
    try {
        threads = co_await store->doneThreads();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the threads marked done failed, so none count as done:"
            << failureText(error);
        co_return DoneThreads();
    }
    co_return threads;
}

// As readDoneThreads: a failure is logged and read as no date, which the poll then leaves unused.
QCoro::Task<std::optional<QDateTime>> readAllDoneThrough(std::shared_ptr<Storage> store) {
    std::optional<QDateTime> date;
    std::exception_ptr error;
    try {
        date = co_await store->allDoneThrough();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the date up to which every thread is done failed, so none is used:"
            << failureText(error);
        co_return std::nullopt;
    }
    co_return date;
}

} // namespace

// Adapts one Storage to the two reader callbacks and also passes it as the notifications store.
// Each lambda holds its own copy of the store pointer.
GitHubSource::GitHubSource(std::shared_ptr<TokenStore> tokens,
                           std::shared_ptr<HTTPTransport> transport, std::shared_ptr<Storage> store,
                           Clock now, Sleep sleep, GitHubHosts hosts)
    : GitHubSource(
          std::move(tokens), std::move(transport), store,
          [store] { return readDoneThreads(store); }, [store] { return readAllDoneThrough(store); },
          std::move(now), std::move(sleep), std::move(hosts)) {}

const std::shared_ptr<TokenStore>& GitHubSource::tokens() const {
    return fields_->tokens;
}

const std::shared_ptr<HTTPTransport>& GitHubSource::transport() const {
    return fields_->transport;
}

const std::shared_ptr<GitHubReadTransport>& GitHubSource::reads() const {
    return fields_->reads;
}

const std::shared_ptr<NotificationsStore>& GitHubSource::notifications() const {
    return fields_->notifications;
}

const GitHubHosts& GitHubSource::hosts() const {
    return fields_->hosts;
}

namespace {

// Names the notifications poll in log lines, including the one for a missing token.
const QString notificationsPurpose =
    u"Polling GitHub's notifications for the Pellan \"notifications\""_s;

} // namespace

// ---- GraphQL ----

GitHubSourceParts::Variables GitHubSourceParts::fromText(const TextVariables& variables) {
    // Wraps each text value as a GraphQL string variable under the same name.
    Variables converted;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        converted.insert(it.key(), GraphQLVariable::string(it.value()));
    return converted;
}

// A store that throws and a token that is absent or empty both give nothing and a log line naming
// the purpose. Callers turn nothing into needsSignIn.
QCoro::Task<std::optional<QString>> GitHubSourceParts::readToken(std::shared_ptr<TokenStore> tokens,
                                                                 QString purpose) {
    std::optional<QString> token;
    std::exception_ptr error;
    try {
        token = co_await tokens->token();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        qCWarning(pellansGitHubLog).noquote().nospace()
            << purpose << " failed (" << enumText(SourceFailure::needsSignIn)
            << "): the GitHub token could not be read: " << failureText(error);
        co_return std::nullopt;
    }
    if (!token || token->isEmpty()) {
        qCWarning(pellansGitHubLog).noquote().nospace()
            << purpose << " failed (" << enumText(SourceFailure::needsSignIn)
            << "): no GitHub token is kept";
        co_return std::nullopt;
    }
    co_return token;
}

// The order of checks decides the failure: no token, then no answer (offline), then 401
// (needsSignIn) before the rate-limit test, then any other status outside 200–299 (other). For
// example, a 401 that also looks rate limited counts as needsSignIn.
QCoro::Task<GitHubSourceParts::Posted> GitHubSourceParts::post(FieldsRef fields, QString purpose,
                                                               QString query, Variables variables,
                                                               std::stop_token stop) {
    const std::optional<QString> token = co_await readToken(fields->tokens, purpose);
    if (!token)
        co_return SourceFailure::needsSignIn;
    const GitHubAPI::Body body{std::move(query), std::move(variables)};
    HTTPRequest request = GitHubAPI::graphQLRequest(fields->hosts, *token, body);
    const Url url = request.url;
    const auto refused = [&](SourceFailure failure, const QString& what) {
        logFailedRequest(pellansGitHubLog(), purpose, enumText(failure), "POST", url, what);
    };
    std::optional<HTTPResponse> response;
    std::exception_ptr error;
    try {
        // Sent through the read transport, so a 502 or 504 has already been retried before any
        // status is checked here.
        response = co_await fields->reads->send(std::move(request), std::move(stop));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        refused(SourceFailure::offline, u"got no answer: "_s + failureText(error));
        co_return SourceFailure::offline;
    }
    const QString status = u"answered "_s + QString::number(response->statusCode);
    if (response->statusCode == 401) {
        refused(SourceFailure::needsSignIn, status);
        co_return SourceFailure::needsSignIn;
    }
    if (GitHubAPI::isRateLimited(*response)) {
        refused(SourceFailure::rateLimited, status);
        co_return SourceFailure::rateLimited;
    }
    if (response->statusCode < 200 || response->statusCode > 299) {
        refused(SourceFailure::other, status);
        co_return SourceFailure::other;
    }
    co_return std::move(response->body);
}

template <typename T>
QCoro::Task<GitHubSourceParts::GraphQLResult<T>>
GitHubSourceParts::graphQL(FieldsRef fields, QString purpose, QString query, Variables variables,
                           std::stop_token stop) {
    // Read before fields is moved into post, so an unreadable body can still be logged with its
    // URL.
    const Url url = fields->hosts.graphQLEndpoint();
    const Posted posted = co_await post(std::move(fields), purpose, std::move(query),
                                        std::move(variables), std::move(stop));
    if (const auto* failure = std::get_if<SourceFailure>(&posted))
        co_return SourceFailure(*failure);
    std::optional<GraphQLBody<T>> body;
    try {
        // A DecodeError becomes other. Any other exception thrown by parse is not caught here and
        // fails the task.
        body = GraphQLBody<T>::parse(std::get<QByteArray>(posted));
    } catch (const DecodeError& error) {
        logFailedRequest(pellansGitHubLog(), purpose, enumText(SourceFailure::other), "POST", url,
                         u"answered what cannot be read: "_s + error.message());
        co_return SourceFailure::other;
    }
    // A 2xx answer can still report a rate-limit error in its body, and it counts like a
    // rate-limited status.
    if (body->isRateLimited()) {
        logFailedRequest(pellansGitHubLog(), purpose, enumText(SourceFailure::rateLimited), "POST",
                         url, u"answered a rate-limit error"_s);
        co_return SourceFailure::rateLimited;
    }
    co_return std::move(*body);
}

// Both overloads log under one generic purpose; the TextVariables one first converts its strings
// with fromText.
template <typename T>
QCoro::Task<GitHubSourceParts::GraphQLResult<T>>
GitHubSourceParts::sendGraphQL(QString query, Variables variables, std::stop_token stop) const {
    return graphQL<T>(fields_, u"A GitHub GraphQL request"_s, std::move(query),
                      std::move(variables), std::move(stop));
}

template <typename T>
QCoro::Task<GitHubSourceParts::GraphQLResult<T>>
GitHubSourceParts::sendGraphQL(QString query, TextVariables variables, std::stop_token stop) const {
    return graphQL<T>(fields_, u"A GitHub GraphQL request"_s, std::move(query), fromText(variables),
                      std::move(stop));
}

// The template bodies live only in this file, so each answer type used elsewhere is instantiated
// here explicitly.
template QCoro::Task<GitHubSourceParts::GraphQLResult<Node>>
    GitHubSourceParts::sendGraphQL<Node>(QString, Variables, std::stop_token) const;
template QCoro::Task<GitHubSourceParts::GraphQLResult<Node>>
    GitHubSourceParts::sendGraphQL<Node>(QString, TextVariables, std::stop_token) const;
template QCoro::Task<GitHubSourceParts::GraphQLResult<Search>>
    GitHubSourceParts::sendGraphQL<Search>(QString, Variables, std::stop_token) const;
template QCoro::Task<GitHubSourceParts::GraphQLResult<Search>>
    GitHubSourceParts::sendGraphQL<Search>(QString, TextVariables, std::stop_token) const;
template QCoro::Task<GitHubSourceParts::GraphQLResult<SubjectFound>>
    GitHubSourceParts::sendGraphQL<SubjectFound>(QString, Variables, std::stop_token) const;
template QCoro::Task<GitHubSourceParts::GraphQLResult<SubjectFound>>
    GitHubSourceParts::sendGraphQL<SubjectFound>(QString, TextVariables, std::stop_token) const;

// The other files of the source use these three.
template QCoro::Task<GitHubSourceParts::GraphQLResult<Node>>
    GitHubSourceParts::graphQL<Node>(FieldsRef, QString, QString, Variables, std::stop_token);
template QCoro::Task<GitHubSourceParts::GraphQLResult<Search>>
    GitHubSourceParts::graphQL<Search>(FieldsRef, QString, QString, Variables, std::stop_token);
template QCoro::Task<GitHubSourceParts::GraphQLResult<SubjectFound>>
    GitHubSourceParts::graphQL<SubjectFound>(FieldsRef, QString, QString, Variables,
                                             std::stop_token);

// ---- Fetching ----

QCoro::Task<QMap<QString, SourceResult>>
GitHubSource::fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) {
    return GitHubSourceParts::fetch(fields_, std::move(pellans), std::move(pages), std::move(stop));
}

// A Pellan whose id equals that of Pellan::notifications() goes to the notifications poll, and
// every other Pellan goes to search. Pull-request details are then fetched once for the items of
// every successful result.
QCoro::Task<QMap<QString, SourceResult>> GitHubSourceParts::fetch(FieldsRef fields,
                                                                  QList<Pellan> pellans,
                                                                  QMap<QString, qint64> pages,
                                                                  std::stop_token stop) {
    QList<Pellan> notificationPellans;
    QList<Pellan> searchPellans;
    for (const Pellan& pellan : pellans) {
        if (pellan.id == Pellan::notifications().id)
            notificationPellans.append(pellan);
        else
            searchPellans.append(pellan);
    }

    // Both branches start here and run side by side; each sends its requests one at a time.
    QCoro::Task<QMap<QString, SourceResult>> searching =
        search(fields, std::move(searchPellans), pages, stop);
    QCoro::Task<std::optional<SourceResult>> polling =
        notificationsOf(fields, notificationPellans, pages, stop);

    // Every notifications Pellan receives the same single result. When notificationsOf gives
    // nothing, no entry is added for them.
    QMap<QString, SourceResult> results = co_await std::move(searching);
    const std::optional<SourceResult> notifications = co_await std::move(polling);
    if (notifications) {
        for (const Pellan& pellan : notificationPellans)
            results.insert(pellan.id, *notifications);
    }

    // The details are asked once for all Pellans, so a pull request listed twice costs
    // one lookup.
    QList<Item> listed;
    // Failed results add no items, and the same item may be listed under several Pellans.
    for (const SourceResult& result : std::as_const(results)) {
        if (const auto* items = result.asItems())
            listed.append(items->items);
    }
    const PullRequestDetails found = co_await details(fields, std::move(listed), stop);

    // A Pellan fails as a whole with the detail failure of its first failing item, in list order.
    // Otherwise its items get the check rollups and keep their cut-off.
    for (auto it = results.begin(); it != results.end(); ++it) {
        const auto* items = it.value().asItems();
        if (!items)
            continue;
        std::optional<SourceFailure> failure;
        for (const Item& item : items->items) {
            const auto failed = found.failures.constFind(item.url);
            if (failed != found.failures.cend()) {
                failure = failed.value();
                break;
            }
        }
        if (failure)
            it.value() = SourceResult::failed(*failure);
        else
            it.value() =
                SourceResult::items(applyChecks(found.rollups, items->items), items->cutOff);
    }
    co_return results;
}

QCoro::Task<std::optional<SourceResult>>
GitHubSourceParts::notificationsResult(QList<Pellan> pellans, QMap<QString, qint64> pages,
                                       std::stop_token stop) const {
    return notificationsOf(fields_, std::move(pellans), std::move(pages), std::move(stop));
}

// Gives nothing when no notifications Pellan is asked for. The page count comes from the first
// such Pellan only.
QCoro::Task<std::optional<SourceResult>>
GitHubSourceParts::notificationsOf(FieldsRef fields, QList<Pellan> pellans,
                                   QMap<QString, qint64> pages, std::stop_token stop) {
    if (pellans.isEmpty())
        co_return std::nullopt;
    // The engine never asks for fewer than one page; a smaller number means the first.
    const qint64 pageCount = std::max<qint64>(1, pages.value(pellans.first().id, 1));

    const std::optional<QString> token = co_await readToken(fields->tokens, notificationsPurpose);
    if (!token)
        co_return SourceResult::failed(SourceFailure::needsSignIn);

    // The clock is read once, before the readers run, so the whole poll uses one moment.
    const QDateTime now = fields->now();
    // The readers never throw; should one throw all the same, it counts as nothing kept.
    DoneThreads done;
    std::exception_ptr doneError;
    try {
        done = co_await fields->doneThreads();
    } catch (...) {
        doneError = std::current_exception();
    }
    if (doneError) {
        done.clear();
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the threads marked done failed, so none count as done:"
            << failureText(doneError);
    }
    std::optional<QDateTime> allDoneThrough;
    std::exception_ptr dateError;
    try {
        allDoneThrough = co_await fields->allDoneThrough();
    } catch (...) {
        dateError = std::current_exception();
    }
    if (dateError) {
        allDoneThrough.reset();
        qCWarning(pellansGitHubLog).noquote()
            << "Reading the date up to which every thread is done failed, so none is used:"
            << failureText(dateError);
    }

    // The poll reads through the retrying transport and is given the notifications store along
    // with the done threads and date read above.
    NotificationsPolling polling;
    polling.token = *token;
    polling.transport = fields->reads;
    polling.store = fields->notifications;
    polling.now = now;
    polling.pages = pageCount;
    polling.done = std::move(done);
    polling.allDoneThrough = std::move(allDoneThrough);
    polling.hosts = fields->hosts;
    const NotificationsPolling::Result polled = co_await polling.poll(stop);
    if (const auto* failure = std::get_if<SourceFailure>(&polled))
        co_return SourceResult::failed(*failure);
    const auto& poll = std::get<NotificationsPolling::Polled>(polled);

    // Subjects are looked up for every polled thread, and a failure of that lookup fails the whole
    // result.
    const SubjectsResult found = co_await subjects(fields, poll.threads, std::move(stop));
    if (const auto* failure = std::get_if<SourceFailure>(&found))
        co_return SourceResult::failed(*failure);
    const auto& subjectItems = std::get<QList<std::optional<Item>>>(found);

    QList<Item> items;
    // Threads and subjects pair by position, and extra entries in the longer list are dropped. For
    // example, 40 threads with firstPageCount 25 mark items 25 to 39 as beyond the first page.
    const qsizetype paired = std::min(poll.threads.size(), subjectItems.size());
    items.reserve(paired);
    for (qsizetype i = 0; i < paired; ++i) {
        Item item = threadItem(poll.threads.at(i), subjectItems.at(i));
        if (i >= poll.firstPageCount)
            item.beyondFirstPage = true;
        items.append(std::move(item));
    }
    std::optional<CutOff> cutOff;
    // The cut-off here is loadMore without a wanted count, unlike the counts search passes.
    if (poll.cutOff)
        cutOff = CutOff::loadMore();
    co_return SourceResult::items(std::move(items), std::move(cutOff));
}

// ---- Thread operations ----

QCoro::Task<LookupResult> GitHubSource::lookUpItems(QList<Url> urls, std::stop_token stop) {
    return GitHubSourceParts::lookUp(fields_, std::move(urls), std::move(stop));
}

// The purpose is built first so that a missing token is logged with the operation it stopped.
// markAllRead ignores threadId.
QCoro::Task<ActionResult>
GitHubSourceParts::threadAction(FieldsRef fields, ThreadOperation operation, QString threadId) {
    QString purpose;
    switch (operation) {
    case ThreadOperation::markDone:
        purpose = u"Marking GitHub thread "_s + threadId + u" done"_s;
        break;
    case ThreadOperation::markRead:
        purpose = u"Marking GitHub thread "_s + threadId + u" read"_s;
        break;
    case ThreadOperation::markAllRead:
        purpose = u"Marking every GitHub thread read"_s;
        break;
    case ThreadOperation::unsubscribe:
        purpose = u"Unsubscribing from GitHub thread "_s + threadId;
        break;
    }
    const std::optional<QString> token = co_await readToken(fields->tokens, purpose);
    if (!token)
        co_return ActionResult::failed(SourceFailure::needsSignIn);
    // Actions go out once, through the plain transport: nothing that changes state on
    // GitHub may be sent twice.
    ThreadActions actions;
    actions.token = *token;
    actions.transport = fields->transport;
    actions.store = fields->notifications;
    actions.now = fields->now;
    actions.hosts = fields->hosts;
    // Starts as other, so an operation matched by no case of the switch still yields a failure.
    ActionResult result = ActionResult::failed(SourceFailure::other);
    switch (operation) {
    case ThreadOperation::markDone:
        result = co_await actions.markDone(std::move(threadId));
        break;
    case ThreadOperation::markRead:
        result = co_await actions.markRead(std::move(threadId));
        break;
    case ThreadOperation::markAllRead:
        result = co_await actions.markAllRead();
        break;
    case ThreadOperation::unsubscribe:
        result = co_await actions.unsubscribe(std::move(threadId));
        break;
    }
    co_return result;
}

// Each of these four public actions hands its operation and thread id to threadAction with the
// shared fields.
QCoro::Task<ActionResult> GitHubSource::markThreadDone(QString threadId) {
    return GitHubSourceParts::threadAction(fields_, GitHubSourceParts::ThreadOperation::markDone,
                                           std::move(threadId));
}

QCoro::Task<ActionResult> GitHubSource::markThreadRead(QString threadId) {
    return GitHubSourceParts::threadAction(fields_, GitHubSourceParts::ThreadOperation::markRead,
                                           std::move(threadId));
}

QCoro::Task<ActionResult> GitHubSource::markAllThreadsRead() {
    return GitHubSourceParts::threadAction(fields_, GitHubSourceParts::ThreadOperation::markAllRead,
                                           QString());
}

QCoro::Task<ActionResult> GitHubSource::unsubscribeFromThread(QString threadId) {
    return GitHubSourceParts::threadAction(fields_, GitHubSourceParts::ThreadOperation::unsubscribe,
                                           std::move(threadId));
}

QCoro::Task<CountResult> GitHubSource::countEveryThread(CountedCallback counted,
                                                        PausedCallback paused,
                                                        std::stop_token stop) {
    return GitHubSourceParts::count(fields_, std::move(counted), std::move(paused),
                                    std::move(stop));
}

// A missing token fails before any counting starts, without calling either callback.
QCoro::Task<CountResult> GitHubSourceParts::count(FieldsRef fields, CountedCallback counted,
                                                  PausedCallback paused, std::stop_token stop) {
    const std::optional<QString> token =
        co_await readToken(fields->tokens, u"Counting every GitHub notification thread"_s);
    if (!token)
        co_return CountResult::failed(SourceFailure::needsSignIn);
    // The count only reads, so it gets the retries of the read transport.
    EveryThreadCount counter;
    counter.token = *token;
    counter.transport = fields->reads;
    counter.now = fields->now;
    counter.hosts = fields->hosts;
    CountResult result =
        co_await counter.count(std::move(counted), std::move(paused), std::move(stop));
    co_return result;
}

} // namespace pellans
