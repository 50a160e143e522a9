#pragma once

#include "core/engine/RefreshEngine.h"
#include "core/model/AllThreadsAction.h"
#include "core/model/AllThreadsRun.h"
#include "core/model/LinearRunValues.h"
#include "core/model/Pellan.h"
#include "core/model/Source.h"
#include "core/model/SourceResults.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellans {

// What the commands ask of the refresh engine, and nothing more. The application runs them on
// the refresh engine itself (refreshEngineCommands); the commands' tests put a recording
// engine in its place.
class AppEngine {
public:
    // Called once a local change is stored, so that the views show it before the source
    // answers.
    using Shown = std::function<QCoro::Task<void>()>;
    // Called whenever the bulk run the engine drives changes; it reads the runs itself.
    using Changed = std::function<QCoro::Task<void>()>;

    virtual ~AppEngine() = default;

    // Registers the source under the name, or removes the entry when given none.
    virtual void setSource(std::shared_ptr<Source> source, SourceName name) = 0;
    // Whether the user looks at the open Notch; returns at once.
    virtual void setLooking(bool looking) = 0;

    virtual QCoro::Task<void> refresh() = 0;
    // Runs the operation on the engine's work chain, never during a refresh, and waits.
    virtual QCoro::Task<void> exclusively(std::function<QCoro::Task<void>()> operation) = 0;
    virtual QCoro::Task<void> loadMore(QString pellanId) = 0;

    // The current bulk runs, copied.
    virtual std::optional<AllThreadsRun> allThreadsRun() const = 0;
    virtual std::optional<LinearInboxReadRun> linearInboxRead() const = 0;
    virtual std::optional<LinearDeletionRun> linearDeletion() const = 0;

    // One notification thread.
    virtual QCoro::Task<void> markThreadRead(QString threadId, Shown shown) = 0;
    virtual QCoro::Task<void> markAllThreadsRead(Shown shown) = 0;
    virtual QCoro::Task<void> markDone(QString threadId, Shown shown) = 0;
    virtual QCoro::Task<void> unsubscribe(QString threadId, Shown shown) = 0;

    // The run over every notification thread.
    virtual QCoro::Task<void> countAllThreads(AllThreadsAction action, Changed changed) = 0;
    virtual QCoro::Task<void> confirmAllThreads(Changed changed) = 0;
    virtual QCoro::Task<void> cancelAllThreads() = 0;
    virtual QCoro::Task<void> resumeAllThreads(Changed changed) = 0;
    virtual QCoro::Task<void> stopAllThreads() = 0;

    // The Linear inbox runs. The two that act answer the source's result, or none when
    // nothing was started.
    virtual QCoro::Task<std::optional<BatchResult>> markLinearInboxRead(Shown shown,
                                                                        Changed changed) = 0;
    virtual QCoro::Task<void> closeLinearInboxRead() = 0;
    virtual QCoro::Task<void> findLinearDeletion(LinearDeletion deletion, Changed changed) = 0;
    virtual QCoro::Task<std::optional<BatchResult>> confirmLinearDeletion(Shown shown,
                                                                          Changed changed) = 0;
    virtual QCoro::Task<void> cancelLinearDeletion() = 0;
    virtual QCoro::Task<void> stopLinearRuns() = 0;
};

// The commands' engine over the application's refresh engine.
std::shared_ptr<AppEngine> refreshEngineCommands(std::shared_ptr<RefreshEngine> engine);

} // namespace pellans
