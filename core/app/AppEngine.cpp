#include "core/app/AppEngine.h"

#include "core/support/Error.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

template <typename T>
typename UserRun<T>::Callback ofRun(AppEngine::Changed changed) {
    if (!changed)
        return {};
    return [changed = std::move(changed)](std::optional<T>) { return changed(); };
}

class RefreshEngineCommands final : public AppEngine {
public:
    explicit RefreshEngineCommands(std::shared_ptr<RefreshEngine> engine)
        : engine_(std::move(engine)) {}

    void setSource(std::shared_ptr<Source> source, SourceName name) override {
        engine_->setSource(std::move(source), name);
    }
    void setLooking(bool looking) override { engine_->setLooking(looking); }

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

    QCoro::Task<void> countAllThreads(AllThreadsAction, Changed) override {
        return missing(u"countAllThreads"_s);
    }
    QCoro::Task<void> confirmAllThreads(Changed) override {
        return missing(u"confirmAllThreads"_s);
    }
    QCoro::Task<void> cancelAllThreads() override { return missing(u"cancelAllThreads"_s); }
    QCoro::Task<void> resumeAllThreads(Changed) override { return missing(u"resumeAllThreads"_s); }
    QCoro::Task<void> stopAllThreads() override { return missing(u"stopAllThreads"_s); }

    QCoro::Task<std::optional<BatchResult>> markLinearInboxRead(Shown, Changed) override {
        return missingResult(u"markLinearInboxRead"_s);
    }
    QCoro::Task<void> closeLinearInboxRead() override { return missing(u"closeLinearInboxRead"_s); }
    QCoro::Task<void> findLinearDeletion(LinearDeletion, Changed) override {
        return missing(u"findLinearDeletion"_s);
    }
    QCoro::Task<std::optional<BatchResult>> confirmLinearDeletion(Shown, Changed) override {
        return missingResult(u"confirmLinearDeletion"_s);
    }
    QCoro::Task<void> cancelLinearDeletion() override { return missing(u"cancelLinearDeletion"_s); }
    QCoro::Task<void> stopLinearRuns() override { return missing(u"stopLinearRuns"_s); }

private:
    static QCoro::Task<void> missing(QString operation) {
        throw Error(operation + u" is not available"_s);
        co_return;
    }
    static QCoro::Task<std::optional<BatchResult>> missingResult(QString operation) {
        throw Error(operation + u" is not available"_s);
        co_return std::nullopt;
    }

    std::shared_ptr<RefreshEngine> engine_;
};

} // namespace

std::shared_ptr<AppEngine> refreshEngineCommands(std::shared_ptr<RefreshEngine> engine) {
    return std::make_shared<RefreshEngineCommands>(std::move(engine));
}

} // namespace pellans
