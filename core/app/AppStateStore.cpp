#include "core/app/AppStateStore.h"

#include "core/linear/LinearCredentials.h"
#include "core/persistence/Migration.h"
#include "core/support/Error.h"
#include "core/support/Logging.h"

#include <exception>

PELLANS_LOG(pellansStateLog, "state")

namespace pellans {

namespace {

// What a failed read says, for the log; errors of this system never carry a secret.
QString failureOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

AppStateStore::AppStateStore(std::shared_ptr<Storage> store, std::shared_ptr<TokenStore> tokens,
                             std::shared_ptr<TokenStore> linearCredentials, Clock now,
                             ZoneProvider zone, Render render)
    : store_(std::move(store))
    , tokens_(std::move(tokens))
    , linearCredentials_(std::move(linearCredentials))
    , now_(std::move(now))
    , zone_(std::move(zone))
    , render_(std::move(render)) {}

QCoro::Task<void> AppStateStore::read(AppStateOrigin origin, Change after) {
    std::exception_ptr failure;
    try {
        co_await migrated();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (after)
            co_await after();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // A load overtaken by a newer render is loaded again for as long as that keeps
    // happening: a loop rather than a call of reloadAndRender, so the stack stays flat.
    for (;;) {
        const qint64 number = ++reads_;
        std::optional<AppState> state;
        try {
            state.emplace(co_await load());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            std::rethrow_exception(failure);
        }
        if (rendered_ < number) {
            rendered_ = number;
            co_await render_(std::move(*state), origin);
            break;
        }
        // The newer render already shows everything a local state would.
        if (origin.isLocal())
            break;
        // The next round is a transaction with an empty change; the migration has started
        // by now, so waiting for it cannot fail.
        co_await migrated();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppStateStore::reloadAndRender(AppStateOrigin origin) {
    co_await read(std::move(origin), Change());
}

QCoro::Task<void> AppStateStore::migrated() {
    if (migration_) {
        const SharedTask<void> running = *migration_;
        try {
            co_await running;
        } catch (...) {
            // Its starter saw the failure; everyone else goes on as after a success.
        }
        co_return;
    }
    migration_.emplace(migrateToFixedPellans(store_));
    const SharedTask<void> started = *migration_;
    co_await started;
}

QCoro::Task<AppState> AppStateStore::load() {
    QList<Pellan> pellans = co_await store_->pellans();
    PellanStates states = co_await store_->pellanStates();
    DismissedItems dismissed = co_await store_->dismissedItems();
    SeenFinishedMap seenFinished = co_await store_->seenFinishedItems();
    QSet<QString> unreadsOnly = co_await store_->unreadsOnly();
    std::optional<QList<QString>> droppedPellans = co_await store_->droppedPellans();
    std::optional<bool> hasGitHubToken;
    try {
        const std::optional<QString> token = co_await tokens_->token();
        hasGitHubToken = token.has_value();
    } catch (...) {
        // An unreadable keyring keeps the GitHub account rather than signing it out.
        qCWarning(pellansStateLog).noquote()
            << "GitHub token not read for the state:" << failureOf(std::current_exception());
    }
    SignInState signInState = co_await store_->signInState();
    LinearSignInState linearSignInState = co_await store_->linearSignInState();
    std::optional<LinearConnection> connection;
    try {
        const std::optional<LinearCredentials> credentials =
            co_await LinearCredentials::read(linearCredentials_);
        connection = linearConnection(credentials);
    } catch (...) {
        qCWarning(pellansStateLog).noquote()
            << "Linear credentials not read for the state:" << failureOf(std::current_exception());
    }
    const QDateTime now = now_();
    const QTimeZone zone = zone_();
    co_return AppState(std::move(pellans), std::move(states), std::move(dismissed),
                       std::move(seenFinished), std::move(unreadsOnly), std::move(droppedPellans),
                       hasGitHubToken, std::move(signInState), std::move(linearSignInState),
                       connection, now, zone);
}

} // namespace pellans
