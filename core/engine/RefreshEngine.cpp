#include "core/engine/RefreshEngine.h"

#include "core/engine/EngineLog.h"

#include <exception>

using namespace Qt::StringLiterals;

PELLANS_LOG(pellansEngineLog, "engine")

namespace pellans {

namespace {

// The all-threads run is kept in the store, so that a run in progress is taken up again
// after a restart. A failed write leaves the run going on in memory.
QCoro::Task<void> keepAllThreadsRun(std::shared_ptr<Store> store,
                                    std::optional<AllThreadsRun> run) {
    try {
        co_await store->setAllThreadsRun(std::move(run));
    } catch (const std::exception& error) {
        qCWarning(pellansEngineLog) << "storing the all-threads run failed:" << error.what();
    }
}

template <typename T>
typename UserRun<T>::Callback keepNothing() {
    return [](std::optional<T>) -> QCoro::Task<void> { co_return; };
}

QCoro::Task<void> runFullRefresh(RefreshEngine& engine) {
    return engine.refresh(std::nullopt, 0);
}

} // namespace

RefreshEngine::RefreshEngine(Sources sources, std::shared_ptr<Store> store, Clock now, Sleep wait)
    : sources_(std::move(sources))
    , store_(std::move(store))
    , now_(std::move(now))
    , wait_(std::move(wait)) {
    allThreads_ = std::make_shared<UserRun<AllThreadsRun>>(
        [store = store_](std::optional<AllThreadsRun> run) {
            return keepAllThreadsRun(store, std::move(run));
        });
    linearRead_ = std::make_shared<UserRun<LinearInboxReadRun>>(keepNothing<LinearInboxReadRun>());
    linearDelete_ = std::make_shared<UserRun<LinearDeletionRun>>(keepNothing<LinearDeletionRun>());
}

RefreshEngine::RefreshEngine(std::shared_ptr<Source> source, std::shared_ptr<Store> store,
                             Clock now, Sleep wait)
    : RefreshEngine(Sources{{SourceName::github, std::move(source)}}, std::move(store),
                    std::move(now), std::move(wait)) {}

void RefreshEngine::setSource(std::shared_ptr<Source> source, SourceName name) {
    if (source)
        sources_.insert(name, std::move(source));
    else
        sources_.remove(name);
}

const QMap<QString, RefreshEngine::ItemKey>& RefreshEngine::itemKeys() {
    static const QMap<QString, ItemKey> keys{
        {Pellan::notifications().id, [](const Item& item) { return item.threadId; }},
        {Pellan::linearInbox().id, [](const Item& item) { return item.issueId; }},
    };
    return keys;
}

SharedTask<void> RefreshEngine::enqueue(Operation operation) {
    std::function<QCoro::Task<void>()> job = [this, operation = std::move(operation)]() {
        return operation(*this);
    };
    return work_.enqueue<void>(std::move(job));
}

QCoro::Task<void> RefreshEngine::refresh() {
    if (!followUp_.isValid()) {
        if (work_.isIdle()) {
            // Nothing to wait behind: this refresh runs at once and is never joined.
            SharedTask<void> plain = enqueue(runFullRefresh);
            co_await plain;
            co_return;
        }
        // The follow-up forgets itself as it starts, so that a call arriving while it runs
        // queues the next one instead of joining a refresh that may have read too early.
        Operation followUp = [](RefreshEngine& engine) {
            engine.followUp_ = {};
            return engine.refresh(std::nullopt, 0);
        };
        followUp_ = enqueue(std::move(followUp));
    }
    SharedTask<void> joined = followUp_;
    co_await joined;
}

QCoro::Task<void> RefreshEngine::exclusively(std::function<QCoro::Task<void>()> operation) {
    Operation job = [operation = std::move(operation)](RefreshEngine&) { return operation(); };
    SharedTask<void> handle = enqueue(std::move(job));
    co_await handle;
}

QCoro::Task<void> RefreshEngine::loadMore(QString pellanId) {
    Operation job = [pellanId](RefreshEngine& engine) { return engine.loadMoreNow(pellanId); };
    SharedTask<void> handle = enqueue(std::move(job));
    co_await handle;
}

QCoro::Task<void> RefreshEngine::loadMoreNow(QString pellanId) {
    const PellanStates states = co_await store_->pellanStates();
    const auto state = states.constFind(pellanId);
    if (state != states.cend() && state->cutOff && state->cutOff->isStops())
        co_return;
    co_await refresh(pellanId, 1);
}

} // namespace pellans
