#pragma once

#include "core/model/Item.h"
#include "core/model/Pellan.h"
#include "core/persistence/Store.h"
#include "core/persistence/TokenStore.h"
#include "core/presentation/AppState.h"
#include "core/support/Clock.h"
#include "core/support/SharedTask.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pellans {

// Why a state is rendered; the renderer decides from it which differences draw attention.
struct AppStateOrigin {
    // The next page of a Pellan was loaded.
    struct LoadMore {
        QString pellanId;
        friend bool operator==(const LoadMore&, const LoadMore&) = default;
    };
    // Items were taken out of a Pellan locally ahead of the source's answer.
    struct LocalRemoval {
        QString pellanId;
        QList<Item> items;
        friend bool operator==(const LocalRemoval&, const LocalRemoval&) = default;
    };
    // A source's sign-in changed.
    struct AccountChanged {
        SourceName source = SourceName::github;
        friend bool operator==(const AccountChanged&, const AccountChanged&) = default;
    };
    // Every other command, and the progress of bulk runs and read marks.
    struct Local {
        friend bool operator==(const Local&, const Local&) = default;
    };
    // A full refresh.
    struct Refresh {
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };

    std::variant<LoadMore, LocalRemoval, AccountChanged, Local, Refresh> value;

    static AppStateOrigin loadMore(QString pellanId) { return {LoadMore{std::move(pellanId)}}; }
    static AppStateOrigin localRemoval(QString pellanId, QList<Item> items) {
        return {LocalRemoval{std::move(pellanId), std::move(items)}};
    }
    static AppStateOrigin accountChanged(SourceName source) { return {AccountChanged{source}}; }
    static AppStateOrigin local() { return {Local{}}; }
    static AppStateOrigin refresh() { return {Refresh{}}; }

    bool isLocal() const { return std::holds_alternative<Local>(value); }

    // For tests; the store itself only asks isLocal().
    friend bool operator==(const AppStateOrigin&, const AppStateOrigin&) = default;
};

// The only place the application state is loaded. Every change to stored data runs through
// it as one transaction: the one-time migration, the change, a load of every input, and a
// render of the new state, unless a newer load was rendered first.
class AppStateStore {
public:
    using Render = std::function<QCoro::Task<void>(AppState, AppStateOrigin)>;
    using Change = std::function<QCoro::Task<void>()>;
    using ZoneProvider = std::function<QTimeZone()>;

    // `zone` gives the user's time zone at each load, for the day bands.
    AppStateStore(std::shared_ptr<Storage> store, std::shared_ptr<TokenStore> tokens,
                  std::shared_ptr<TokenStore> linearCredentials, Clock now, ZoneProvider zone,
                  Render render);

    // Runs the migration (once per process), the change, then loads and renders. A failed
    // migration or change does not stop the load and the render; the first failure is thrown
    // afterwards. When a newer load was rendered first, a local state is dropped and any
    // other origin is loaded again until it renders, so its reason reaches the renderer.
    QCoro::Task<void> read(AppStateOrigin origin, Change after);
    // A transaction without a change.
    QCoro::Task<void> reloadAndRender(AppStateOrigin origin);
    // Makes sure the migration has run. Only the caller that starts it sees its failure;
    // later callers wait for it to end and go on.
    QCoro::Task<void> migrated();
    // Reads every input and builds a state without rendering it. An unreadable token store
    // or unreadable Linear credentials leave their fields absent; any other failed read
    // fails the load.
    QCoro::Task<AppState> load();

    qint64 reads() const { return reads_; }
    qint64 rendered() const { return rendered_; }

private:
    std::shared_ptr<Storage> store_;
    std::shared_ptr<TokenStore> tokens_;
    std::shared_ptr<TokenStore> linearCredentials_;
    Clock now_;
    ZoneProvider zone_;
    Render render_;
    qint64 reads_ = 0;
    qint64 rendered_ = 0;
    std::optional<SharedTask<void>> migration_;
};

} // namespace pellans
