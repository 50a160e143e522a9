/*
 * Adapts the refresh engine to the AppEngine interface the commands use. RefreshEngineCommands
 * holds one RefreshEngine and passes each call on to it, changing only the callbacks. The commands
 * pass Changed callbacks that take no argument, while the engine's runs call theirs with an
 * optional run value; ofRun wraps one into the other and drops the value, since a Changed reads
 * the runs itself. Outside this file, refreshEngineCommands is the only way to build the adapter.
 */
#include "core/app/AppEngine.h"

#include <utility>

namespace pellans {

namespace {

// Wraps a Changed as the engine's callback for run type T and ignores the run it is handed. An
// empty Changed stays empty rather than becoming a callback that would call an empty
// std::function, which throws std::bad_function_call.
template <typename T>
typename UserRun<T>::Callback ofRun(AppEngine::Changed changed) {
    if (!changed)
        return {};
    return [changed = std::move(changed)](std::optional<T>) { return changed(); };
}

// Keeps no state beyond the engine, so the run getters return whatever the engine holds at the
// moment of the call.
class RefreshEngineCommands final : public AppEngine {
public:
    explicit RefreshEngineCommands(std::shared_ptr<RefreshEngine> engine)
        : engine_(std::move(engine)) {}

    void setSource(std::shared_ptr<Source> source, SourceName name) override {
        engine_->setSource(std::move(source), name);
    }
    void setLooking(bool looking) override { engine_->setLooking(looking); }

    // Each method returns the engine's task as it is instead of awaiting it, so results and
    // failures reach the caller unchanged.
    QCoro::Task<void> refresh() override { return engine_->refresh(); }
    QCoro::Task<void> exclusively(std::function<QCoro::Task<void>()> operation) override {
        return engine_->exclusively(std::move(operation));
    }
    QCoro::Task<void> loadMore(QString pellanId) override {
        return engine_->loadMore(std::move(pellanId));
    }

    std::optional<AllThreadsRun> allThreadsRun() const override { return engine_->allThreadsRun(); }
    std::optional<LinearInboxReadRun> linearInboxRead() const override {
        return engine_->linearInboxRead();
    }
    std::optional<LinearDeletionRun> linearDeletion() const override {
        return engine_->linearDeletion();
    }

    QCoro::Task<void> markThreadRead(QString threadId, Shown shown) override {
        return engine_->markThreadRead(std::move(threadId), std::move(shown));
    }
    QCoro::Task<void> markAllThreadsRead(Shown shown) override {
        return engine_->markAllThreadsRead(std::move(shown));
    }
    QCoro::Task<void> markDone(QString threadId, Shown shown) override {
        return engine_->markDone(std::move(threadId), std::move(shown));
    }
    QCoro::Task<void> unsubscribe(QString threadId, Shown shown) override {
        return engine_->unsubscribe(std::move(threadId), std::move(shown));
    }

    // Only the bulk-run calls take a Changed. Each wraps it for the run it observes: AllThreadsRun
    // for the all-threads calls, LinearInboxReadRun for the inbox read, and LinearDeletionRun for
    // the deletion calls.
    QCoro::Task<void> countAllThreads(AllThreadsAction action, Changed changed) override {
        return engine_->countAllThreads(action, ofRun<AllThreadsRun>(std::move(changed)));
    }
    QCoro::Task<void> confirmAllThreads(Changed changed) override {
        return engine_->confirmAllThreads(ofRun<AllThreadsRun>(std::move(changed)));
    }
    QCoro::Task<void> cancelAllThreads() override { return engine_->cancelAllThreads(); }
    QCoro::Task<void> resumeAllThreads(Changed changed) override {
        return engine_->resumeAllThreads(ofRun<AllThreadsRun>(std::move(changed)));
    }
    QCoro::Task<void> stopAllThreads() override { return engine_->stopAllThreads(); }

    QCoro::Task<std::optional<BatchResult>> markLinearInboxRead(Shown shown,
                                                                Changed changed) override {
        return engine_->markLinearInboxRead(std::move(shown),
                                            ofRun<LinearInboxReadRun>(std::move(changed)));
    }
    QCoro::Task<void> closeLinearInboxRead() override { return engine_->closeLinearInboxRead(); }
    QCoro::Task<void> findLinearDeletion(LinearDeletion deletion, Changed changed) override {
        return engine_->findLinearDeletion(deletion, ofRun<LinearDeletionRun>(std::move(changed)));
    }
    QCoro::Task<std::optional<BatchResult>> confirmLinearDeletion(Shown shown,
                                                                  Changed changed) override {
        return engine_->confirmLinearDeletion(std::move(shown),
                                              ofRun<LinearDeletionRun>(std::move(changed)));
    }
    QCoro::Task<void> cancelLinearDeletion() override { return engine_->cancelLinearDeletion(); }
    QCoro::Task<void> stopLinearRuns() override { return engine_->stopLinearRuns(); }

private:
    // Set once at construction and never replaced, so every call reaches the same engine.
    std::shared_ptr<RefreshEngine> engine_;
};

} // namespace

// The caller sees the adapter only through its AppEngine interface.
std::shared_ptr<AppEngine> refreshEngineCommands(std::shared_ptr<RefreshEngine> engine) {
    return std::make_shared<RefreshEngineCommands>(std::move(engine));
}

} // namespace pellans
