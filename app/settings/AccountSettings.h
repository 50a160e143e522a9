#pragma once

#include "app/appmodel/SourceCard.h"
#include "app/notchviews/AvatarCache.h"
#include "core/app/AppCommand.h"
#include "core/model/SignInState.h"
#include "core/model/SourceStatus.h"
#include "core/support/Clock.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pellans {

class AppModel;
class MinuteTicker;

// The text clipboard as the GitHub page uses it. The system's by default; tests put one in
// its place that can refuse.
class TextClipboard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString text() const = 0;
    // Clears the clipboard, then puts the text on it as plain text.
    virtual void setText(const QString& text) = 0;

Q_SIGNALS:
    // The clipboard's content changed, whoever changed it.
    void changed();
};

// The desktop's clipboard (QGuiApplication::clipboard()).
class SystemClipboard : public TextClipboard {
    Q_OBJECT

public:
    explicit SystemClipboard(QObject* parent = nullptr);

    QString text() const override;
    void setText(const QString& text) override;
};

// What the account cards and the GitHub page show, and where their gestures go: each
// source's card, the GitHub sign-in state, each source's refresh status and the page where a
// waiting device code is entered, as the last rendered application state holds them. The
// application shell keeps the values in step with that state and sets the roads to the
// application model and its command actor. The views never change the values: a command's
// effect comes back only as new values.
class AccountSettings : public QObject {
    Q_OBJECT

public:
    struct Values {
        SourceCard github{SourceName::github, SourceCard::State::notConnected(), std::nullopt};
        SourceCard linear{SourceName::linear, SourceCard::State::notConnected(), std::nullopt};
        SignInState signInState;
        // A source without an entry has no problem and was never refreshed.
        QMap<SourceName, SourceStatus> statuses;
        // Where the waiting device code is entered; none unless a code waits.
        std::optional<Url> deviceVerificationURL;

        const SourceCard& card(SourceName source) const {
            return source == SourceName::github ? github : linear;
        }
        SourceStatus status(SourceName source) const { return statuses.value(source); }

        friend bool operator==(const Values&, const Values&) = default;
    };

    // Each returns when the work it started is over; none throws.
    // Starts the sign-in of a source (the application model's connect).
    using Connect = std::function<QCoro::Task<void>(SourceName)>;
    // Starts the GitHub device flow and waits for its end (the model's startGitHubSignIn).
    using StartGitHubSignIn = std::function<QCoro::Task<void>()>;
    // Carries one command out through the command actor.
    using Run = std::function<QCoro::Task<void>(AppCommand)>;
    // Opens an address in the user's browser.
    using OpenUrl = std::function<void(const QUrl&)>;

    // `now` is the application model's clock (a null one reads the system's). `ticker` counts
    // its minutes for every view that shows a time "ago"; without one, the settings make an
    // automatic ticker of their own.
    explicit AccountSettings(Clock now, MinuteTicker* ticker = nullptr, QObject* parent = nullptr);
    ~AccountSettings() override;

    // The values of the application model's current state.
    static Values valuesOf(const AppModel& model);
    // Follows the model, held weakly: takes its values now and at every change of its state,
    // and sends connects and the GitHub sign-in to it and commands to its command actor.
    void follow(AppModel* model);

    const Values& values() const { return values_; }
    // Stores the values; emits `changed` only when they differ.
    void setValues(Values values);

    QDateTime now() const;
    const Clock& clock() const { return now_; }
    MinuteTicker* ticker() const { return ticker_; }

    // The shared loader of avatar pictures; none draws initials and marks only.
    AvatarCache* avatars() const { return avatars_; }
    void setAvatars(AvatarCache* avatars) { avatars_ = avatars; }

    // Whether this build has a GitHub OAuth client id, so the device flow can run; without
    // one, the GitHub page points to a pasted token. True unless told otherwise.
    bool hasGitHubClientID() const { return hasGitHubClientID_; }
    void setHasGitHubClientID(bool has);

    TextClipboard* clipboard() const { return clipboard_; }
    // Replaces the system clipboard; the caller keeps ownership.
    void setClipboard(TextClipboard* clipboard);
    // QDesktopServices::openUrl unless replaced.
    void setOpenUrl(OpenUrl open) { openUrl_ = std::move(open); }
    void openUrl(const QUrl& url) const;

    void setConnect(Connect connect) { connect_ = std::move(connect); }
    void setStartGitHubSignIn(StartGitHubSignIn start) { startGitHubSignIn_ = std::move(start); }
    void setRun(Run run) { run_ = std::move(run); }

    // The roads above; one that is not set logs that the gesture was dropped and returns.
    QCoro::Task<void> connectSource(SourceName source) const;
    QCoro::Task<void> startGitHubSignIn() const;
    QCoro::Task<void> run(AppCommand command) const;

Q_SIGNALS:
    void changed();

private:
    Values values_;
    bool hasGitHubClientID_ = true;
    Clock now_;
    MinuteTicker* ticker_;
    QPointer<AvatarCache> avatars_;
    QPointer<TextClipboard> clipboard_;
    std::unique_ptr<SystemClipboard> systemClipboard_;
    OpenUrl openUrl_;
    Connect connect_;
    StartGitHubSignIn startGitHubSignIn_;
    Run run_;
};

} // namespace pellans
