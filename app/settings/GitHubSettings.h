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
class KeySection;
class LastFetchRow;
class ProminentButton;
class RoleLabel;
class SettingRow;
class SettingsEnvironment;

// The GitHub page's account section: the account, and the two ways to sign in, GitHub's
// device flow and a pasted personal access token. Signed out it offers "Sign in with GitHub"
// and says why the last sign-in failed; while a code waits it shows the code to enter on
// GitHub with ways to copy it, open GitHub's page and cancel; until signed in, a disclosure
// group below offers the token instead; signed in it shows the last fetch and "Disconnect".
// It reads the account values and sends its gestures through them; it does no network work.
//
// The token section opens by itself while the build has no client id for the device flow
// (or the sign-in failed for want of one) or GitHub rejected the token, until the user opens
// or closes it. The token as typed stays after a refusal, to be corrected, and is emptied once
// GitHub is signed in.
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
    // "Sign In" and Return in the token field: signs in with the token as typed (the core
    // trims it). Ignored while the token is blank or a token sign-in is under way.
    void signInWithToken();
    // "Create a token on GitHub": GitHub's page for a new classic token with the scopes
    // Pellans reads with, in the browser.
    void openTokenPage();
    // Opens or closes the token section as the user does; from then on it no longer opens
    // or closes by itself.
    void setTokenSectionShown(bool shown);

    // ---- State ----

    Content content() const { return content_; }
    bool copied() const;
    // A token sign-in started here is under way.
    bool signingIn() const { return signingIn_; }
    QString token() const;
    // The user's own choice; unset until the user opens or closes the token section.
    std::optional<bool> tokenShown() const;
    bool tokenSectionExpanded() const;

    // GitHub's page for a new classic token with the notifications and repo scopes.
    static const QUrl& newTokenURL();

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
    QWidget* tokenRows() const { return tokenRows_; }
    KeySection* tokens() const { return tokens_; }

private:
    void showValues();
    void showCopied();
    void setSigningIn(bool signingIn);
    QString waitingCode() const;

    QPointer<AccountSettings> settings_;
    QPointer<SettingsEnvironment> environment_;
    Content content_ = Content::signedOut;
    bool signingIn_ = false;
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
    QWidget* tokenRows_;
    KeySection* tokens_;
};

} // namespace pellans
