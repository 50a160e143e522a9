#pragma once

#include "core/model/SignInState.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace pellans {

class AccountHeader;
class AccountSettings;
class Explanation;
class LastFetchRow;
class ProminentButton;
class RoleLabel;
class SettingRow;
class SettingsEnvironment;

// The GitHub page's account section: the account, and the device-flow sign-in. Signed out
// it offers "Sign in with GitHub" and says why the last sign-in failed; while a code waits
// it shows the code to enter on GitHub with ways to copy it, open GitHub's page and cancel;
// signed in it shows the last fetch and "Disconnect". It reads the account values and sends
// its gestures through them; it does no network work.
//
// Whether the code counts as copied is the page's own: set by "Sign in with GitHub" (which
// copies the code) and by "Copy code" (to whether the clipboard took it). Until either, it
// is whether the clipboard holds the code, so a flow resumed after a restart does not
// claim a copy that never happened.
class GitHubSettings : public QWidget {
    Q_OBJECT

public:
    enum class Content { signedOut, waiting, signedIn };

    GitHubSettings(AccountSettings* settings, SettingsEnvironment* environment,
                   QWidget* parent = nullptr);

    // ---- What the user can do ----

    // "Sign in with GitHub": counts the code as copied and starts the device flow, without
    // waiting for it.
    void beginSignIn();
    // "Open GitHub": the page where the code is entered, in the browser.
    void openVerificationPage();
    // "Copy code": puts the code on the clipboard; it counts as copied when it reads back.
    void copyCode();
    // "Cancel": ends the waiting flow.
    void cancelWaiting();
    // "Disconnect": signs out, without asking.
    void disconnectAccount();

    // ---- State ----

    Content content() const { return content_; }
    bool copied() const;

    // The sentence for a failed sign-in.
    static QString errorText(SignInError error);
    // How assistive technology reads a code: "Code " and each of its characters, spaced.
    static QString spokenCode(const QString& code);

    // ---- Parts, for tests and the window ----

    AccountHeader* header() const { return header_; }
    ProminentButton* signInButton() const { return signInButton_; }
    QWidget* signedOutRows() const { return signedOutRows_; }
    RoleLabel* errorLine() const { return errorLine_; }
    QWidget* waitingRows() const { return waitingRows_; }
    QLabel* code() const { return code_; }
    Explanation* copyNote() const { return copyNote_; }
    QPushButton* openGitHubButton() const { return openGitHub_; }
    QPushButton* copyCodeButton() const { return copyCode_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* signedInRows() const { return signedInRows_; }
    LastFetchRow* lastFetchRow() const { return lastFetch_; }
    SettingRow* disconnectRow() const { return disconnectRow_; }
    QPushButton* disconnectButton() const { return disconnect_; }

private:
    void showValues();
    void showCopied();
    QString waitingCode() const;

    QPointer<AccountSettings> settings_;
    QPointer<SettingsEnvironment> environment_;
    Content content_ = Content::signedOut;
    // Set by the user's own gestures; until then the clipboard decides.
    std::optional<bool> copied_;
    // The page "Open GitHub" opens, as the values gave it when the content was built.
    std::optional<QUrl> verificationPage_;

    AccountHeader* header_;
    ProminentButton* signInButton_;
    QWidget* signedOutRows_;
    RoleLabel* errorLine_;
    QWidget* waitingRows_;
    QLabel* code_;
    Explanation* copyNote_;
    QPushButton* openGitHub_;
    QPushButton* copyCode_;
    QPushButton* cancel_;
    QWidget* signedInRows_;
    LastFetchRow* lastFetch_;
    SettingRow* disconnectRow_;
    QPushButton* disconnect_;
};

} // namespace pellans
