#pragma once

#include "app/appmodel/SourceCard.h"
#include "core/app/AppCommand.h"
#include "core/linear/LinearCredentials.h"
#include "core/model/LinearSignInState.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace pellans {

class AppModel;
class AvatarCache;
class MinuteTicker;

// What the Linear page of Settings shows and where its gestures go. The application shell
// keeps the values in step with the last rendered application state and sets the roads to
// the command actor and the browser. The page never changes the values: a command's effect
// comes back only as new values.
class LinearSettingsModel : public QObject {
    Q_OBJECT

public:
    struct Values {
        // The header's card: the application model's summary of the Linear account and its
        // avatar.
        SourceCard card{SourceName::linear, SourceCard::State::notConnected(), std::nullopt};
        // The last refresh of Linear.
        std::optional<QDateTime> lastRefreshAt;
        // How Linear is connected; none when it is not.
        std::optional<LinearConnection> linearConnection;
        LinearSignInState linearSignInState;
        // Linear's status says to sign in again.
        bool linearNeedsSignIn = false;

        friend bool operator==(const Values&, const Values&) = default;
    };

    // The values of the application model's current state.
    static Values valuesOf(const AppModel& model);

    // Carries one command out through the command actor; returns when it is over.
    using Run = std::function<QCoro::Task<void>(AppCommand)>;
    // Opens an address in the user's browser; false when it could not.
    using OpenUrl = std::function<bool(const QUrl&)>;

    // An empty `open` uses QDesktopServices::openUrl. Without a road for the commands, each
    // is logged and dropped.
    explicit LinearSettingsModel(Run run = {}, OpenUrl open = {}, QObject* parent = nullptr);

    // Follows the model, held weakly: takes its values now and at every change of its state,
    // and sends the commands to its command actor.
    void follow(AppModel* model);
    void setRun(Run run) { run_ = std::move(run); }

    const Values& values() const { return values_; }
    // Stores the values; emits `changed` only when they differ.
    void setValues(Values values);

    // The command's task. It runs to its end even when this object goes first, and never
    // throws: a failure is logged.
    QCoro::Task<void> run(AppCommand command) const;
    // Opens the address; logs when the browser did not take it.
    void openUrl(const QUrl& url) const;

    // The shared loader of avatar pictures; none draws initials and marks only.
    AvatarCache* avatars() const;
    void setAvatars(AvatarCache* avatars);
    // The shared every-minute tick, with the application model's clock, of the views that
    // show a time "ago"; without one the last fetch reads the system clock and is redrawn only
    // when the values change.
    MinuteTicker* ticker() const;
    void setTicker(MinuteTicker* ticker);

Q_SIGNALS:
    void changed();

private:
    Values values_;
    Run run_;
    OpenUrl open_;
    // Both belong to the shell; held weakly, as QObjects, so this header needs neither type.
    QPointer<QObject> avatars_;
    QPointer<QObject> ticker_;
};

} // namespace pellans
