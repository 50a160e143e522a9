/*
 * Drives GitHub's account section from the account values. The constructor builds a header row and
 * four row groups: the sign-in error, the waiting code, the signed-in fetch and disconnect row,
 * and the token section. showValues picks which of them show each time AccountSettings reports a
 * change. The button handlers send commands through AccountSettings as detached tasks and never
 * change what is shown themselves; the next change signal does that. The copy note comes from the
 * page's own flag or, before any gesture, from the clipboard, and a token sign-in holds the
 * signingIn_ flag until its task ends.
 */
#include "app/settings/GitHubSettings.h"

#include "app/notch/NotchColours.h"
#include "app/settings/AccountButtons.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/Divider.h"
#include "app/settings/KeySection.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/PageParts.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsLog.h"
#include "core/support/Detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The gap between the prompt, the code and the copy note inside the code stack, tighter than the
// rows around it.
constexpr int codeSpacing = 8;

// Starts a token sign-in and clears the page's busy flag when it is over, whatever the
// outcome. The page may be gone by then: its state went with it.
QCoro::Task<void> runTokenSignIn(QPointer<GitHubSettings> page, QPointer<AccountSettings> settings,
                                 AppCommand command, std::function<void()> finished) {
    // When settings is gone no command runs, but finished still runs while the page lives, so the
    // busy flag is cleared either way.
    if (settings)
        co_await settings->run(std::move(command));
    // The check comes after the await because the page may be destroyed while the command runs,
    // and finished dereferences the page.
    if (page)
        finished();
}

// Waiting is tested first, so a status with a waiting code shows as waiting; anything neither
// waiting nor signed in shows as signed out.
GitHubSettings::Content contentOf(const SignInState::Status& status) {
    if (status.waitingCode())
        return GitHubSettings::Content::waiting;
    if (status.asSignedIn())
        return GitHubSettings::Content::signedIn;
    return GitHubSettings::Content::signedOut;
}

} // namespace

GitHubSettings::GitHubSettings(AccountSettings* settings, SettingsEnvironment* environment,
                               QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , environment_(environment) {
    setObjectName(u"gitHubSettings"_s);
    auto* layout = column(this, signInRowSpacing);

    // The header row: the account, then the sign-in button when the state asks for one.
    auto* headerRow = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // Without settings the header gets a null avatars source.
    header_ = new AccountHeader(environment, settings ? settings->avatars() : nullptr, headerRow);
    signInButton_ = new ProminentButton(u"Sign in with GitHub"_s, headerRow);
    signInButton_->setObjectName(u"signInWithGitHub"_s);
    signInButton_->setAutoDefault(false);
    keepIdealSize(signInButton_);
    headerLayout->addWidget(header_, 1);
    headerLayout->addWidget(signInButton_, 0, Qt::AlignVCenter);
    layout->addWidget(headerRow);
    // The button only starts the flow; showValues decides whether it is visible.
    connect(signInButton_, &QPushButton::clicked, this, &GitHubSettings::beginSignIn);

    // Signed out: why the last sign-in failed.
    signedOutRows_ = new QWidget(this);
    signedOutRows_->setObjectName(u"signedOut"_s);
    auto* signedOut = column(signedOutRows_, signInRowSpacing);
    signedOut->addWidget(new Divider(Qt::Horizontal, signedOutRows_));
    errorLine_ = new RoleLabel(QString(), environment, TypeScale::Role::rowTitle,
                               TextStyle::primary, std::nullopt, signedOutRows_);
    errorLine_->setObjectName(u"error"_s);
    errorLine_->setWordWrap(true);
    // The Ignored horizontal policy lets the wrapped error take the column's width rather than
    // widen the page to the sentence's length. Height-for-width gives it as many lines as the
    // wrapping needs.
    QSizePolicy wrapping(QSizePolicy::Ignored, QSizePolicy::Minimum);
    wrapping.setHeightForWidth(true);
    errorLine_->setSizePolicy(wrapping);
    QPalette red = errorLine_->palette();
    red.setColor(QPalette::WindowText, failureRed());
    errorLine_->setPalette(red);
    signedOut->addWidget(errorLine_);
    layout->addWidget(signedOutRows_);

    // Waiting: the code, whether it is copied, and what to do with it.
    waitingRows_ = new QWidget(this);
    waitingRows_->setObjectName(u"waiting"_s);
    auto* waiting = column(waitingRows_, signInRowSpacing);
    waiting->addWidget(new Divider(Qt::Horizontal, waitingRows_));
    auto* codeStack = new QWidget(waitingRows_);
    auto* codeLayout = column(codeStack, codeSpacing);
    codeLayout->addWidget(new RoleLabel(u"Enter this code on GitHub:"_s, environment,
                                        TypeScale::Role::rowTitle, TextStyle::primary, std::nullopt,
                                        codeStack));
    code_ = new QLabel(codeStack);
    code_->setObjectName(u"code"_s);
    // Plain text, so a code is never read as markup.
    code_->setTextFormat(Qt::PlainText);
    // Selectable, so that a code the clipboard refused can still be copied by hand.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeLayout->addWidget(code_);
    copyNote_ = new Explanation(QString(), environment, codeStack);
    copyNote_->setObjectName(u"copyNote"_s);
    codeLayout->addWidget(copyNote_);
    waiting->addWidget(codeStack);
    waiting->addWidget(new Divider(Qt::Horizontal, waitingRows_));
    auto* buttonRow = new QWidget(waitingRows_);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    openGitHub_ = new QPushButton(u"Open GitHub"_s, buttonRow);
    openGitHub_->setObjectName(u"openGitHub"_s);
    copyCode_ = new QPushButton(u"Copy code"_s, buttonRow);
    copyCode_->setObjectName(u"copyCode"_s);
    cancel_ = new QPushButton(u"Cancel"_s, buttonRow);
    cancel_->setObjectName(u"cancel"_s);
    buttons->addWidget(openGitHub_);
    buttons->addWidget(copyCode_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    waiting->addWidget(buttonRow);
    layout->addWidget(waitingRows_);
    connect(openGitHub_, &QPushButton::clicked, this, &GitHubSettings::openVerificationPage);
    connect(copyCode_, &QPushButton::clicked, this, &GitHubSettings::copyCode);
    connect(cancel_, &QPushButton::clicked, this, &GitHubSettings::cancelWaiting);

    // Signed in: the last fetch and "Disconnect".
    signedInRows_ = new QWidget(this);
    signedInRows_->setObjectName(u"signedIn"_s);
    auto* signedIn = column(signedInRows_, signInRowSpacing);
    signedIn->addWidget(new Divider(Qt::Horizontal, signedInRows_));
    // Without settings the row gets a null ticker.
    lastFetch_ =
        new LastFetchRow(SourceName::github, std::nullopt, settings ? settings->ticker() : nullptr,
                         environment, signedInRows_);
    signedIn->addWidget(lastFetch_);
    signedIn->addWidget(new Divider(Qt::Horizontal, signedInRows_));
    disconnect_ = new QPushButton(u"Disconnect"_s);
    disconnect_->setObjectName(u"disconnect"_s);
    disconnect_->setAccessibleName(u"Disconnect GitHub"_s);
    disconnectRow_ = new SettingRow(u"Disconnect"_s, u"Removes the token from this computer."_s,
                                    disconnect_, environment, signedInRows_);
    signedIn->addWidget(disconnectRow_);
    layout->addWidget(signedInRows_);
    connect(disconnect_, &QPushButton::clicked, this, &GitHubSettings::disconnectAccount);

    // Until signed in: a pasted token instead of the device flow.
    tokenRows_ = new QWidget(this);
    tokenRows_->setObjectName(u"tokenRows"_s);
    auto* tokenRows = column(tokenRows_, signInRowSpacing);
    tokenRows->addWidget(new Divider(Qt::Horizontal, tokenRows_));
    tokens_ = new KeySection(
        {
            .disclosure = u"Use a personal access token instead"_s,
            .title = u"Personal access token"_s,
            // Fine-grained tokens cannot read notifications.
            .explanation = u"Paste a classic token with the notifications and repo scopes."_s,
            .prompt = u"ghp_\u2026"_s,
            .submit = u"Sign In"_s,
            .link = u"Create a token on GitHub"_s,
        },
        environment, tokenRows_);
    tokens_->setObjectName(u"tokenSection"_s);
    tokenRows->addWidget(tokens_);
    layout->addWidget(tokenRows_);
    // Both Return in the field and the Sign In button land in signInWithToken, which rejects blank
    // tokens and a second attempt.
    connect(tokens_, &KeySection::submitRequested, this, &GitHubSettings::signInWithToken);
    connect(tokens_, &KeySection::linkClicked, this, &GitHubSettings::openTokenPage);

    // Auto-default is off for every button here, as for the sign-in button above, so none takes
    // the default-button role when it gains focus.
    for (QPushButton* button : {openGitHub_, copyCode_, cancel_, disconnect_})
        button->setAutoDefault(false);

    // The code label uses the code role font and takes it again on each environment change; the
    // lambda reads the guarded environment_, not the constructor's argument.
    const auto restyle = [this] { code_->setFont(roleFont(environment_, TypeScale::Role::code)); };
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, restyle);
    if (settings) {
        connect(settings, &AccountSettings::changed, this, &GitHubSettings::showValues);
        if (settings->clipboard())
            connect(settings->clipboard(), &TextClipboard::changed, this,
                    &GitHubSettings::showCopied);
    }
    // The first fill from the current values, so the page is right before any change signal
    // arrives.
    showValues();
}

// The note is updated before the settings check; the flow itself runs detached, and its progress
// reaches the page only through AccountSettings::changed and showValues.
void GitHubSettings::beginSignIn() {
    // The sign-in puts the code on the clipboard itself before it opens GitHub's page.
    copied_ = true;
    showCopied();
    if (!settings_)
        return;
    startDetached(settings_->startGitHubSignIn(), lcSettings(), u"The GitHub sign-in"_s);
}

// Does nothing until showValues has stored a verification URL; the button is hidden in that case.
void GitHubSettings::openVerificationPage() {
    if (settings_ && verificationPage_)
        settings_->openUrl(*verificationPage_);
}

// With no clipboard or no waiting code it returns early and copied_ keeps its earlier value.
void GitHubSettings::copyCode() {
    TextClipboard* clipboard = settings_ ? settings_->clipboard() : nullptr;
    const QString code = waitingCode();
    if (!clipboard || code.isEmpty())
        return;
    clipboard->setText(code);
    // Copied only if the clipboard took it: read it back.
    copied_ = clipboard->text() == code;
    showCopied();
}

// The waiting rows disappear only when the resulting change signal reaches showValues.
void GitHubSettings::cancelWaiting() {
    if (settings_)
        startDetached(settings_->run(AppCommand::cancelSignIn()), lcSettings(),
                      u"Cancelling the GitHub sign-in"_s);
}

void GitHubSettings::disconnectAccount() {
    if (settings_)
        startDetached(settings_->run(AppCommand::signOut()), lcSettings(),
                      u"Signing out of GitHub"_s);
}

void GitHubSettings::signInWithToken() {
    // Whitespace-only counts as blank (hasKey trims). Return in the field can reach here while the
    // submit button is disabled, so the check is repeated here.
    if (!tokens_->hasKey() || signingIn_)
        return;
    // Marked busy before the task starts, so KeySection disables its submit button at once.
    setSigningIn(true);
    // The token goes as typed: the command trims it.
    AppCommand command = AppCommand::signInWithToken(tokens_->key());
    // A guarded pointer, so runTokenSignIn can tell whether the page still exists before calling
    // back.
    QPointer<GitHubSettings> page(this);
    startDetached(runTokenSignIn(page, settings_, std::move(command),
                                 [page] {
                                     // content_ is as showValues last set it. When signed in, the
                                     // field is emptied; any other content keeps the token as
                                     // typed so it can be corrected.
                                     if (page->content_ == Content::signedIn)
                                         page->tokens_->forgetKey();
                                     page->setSigningIn(false);
                                 }),
                  lcSettings(), u"Signing in to GitHub with a token"_s);
}

// The only place the busy state changes, so the page's flag and the section's busy state stay in
// step.
void GitHubSettings::setSigningIn(bool signingIn) {
    signingIn_ = signingIn;
    tokens_->setBusy(signingIn);
}

void GitHubSettings::openTokenPage() {
    if (settings_)
        settings_->openUrl(newTokenURL());
}

void GitHubSettings::setTokenSectionShown(bool shown) {
    tokens_->setKeyShown(shown);
}

QString GitHubSettings::token() const {
    return tokens_->key();
}

std::optional<bool> GitHubSettings::tokenShown() const {
    return tokens_->keyShown();
}

bool GitHubSettings::tokenSectionExpanded() const {
    return tokens_->expanded();
}

// Built once, on first use, and returned by reference for the life of the program.
const QUrl& GitHubSettings::newTokenURL() {
    static const QUrl url(
        u"https://github.com/settings/tokens/new?scopes=notifications,repo&description=Pellans"_s);
    return url;
}

bool GitHubSettings::copied() const {
    // A user gesture wins. Otherwise, for example, with waiting code "AB12" and a clipboard
    // holding "AB12" it is true; with other clipboard text or no waiting code it is false.
    if (copied_)
        return *copied_;
    const QString code = waitingCode();
    TextClipboard* clipboard = settings_ ? settings_->clipboard() : nullptr;
    return clipboard && !code.isEmpty() && clipboard->text() == code;
}

QString GitHubSettings::waitingCode() const {
    if (!settings_)
        return QString();
    // Only a waiting status carries a code; any other status yields an empty string.
    const DeviceCode* code = settings_->values().signInState.status.waitingCode();
    return code ? code->userCode : QString();
}

QString GitHubSettings::errorText(SignInError error) {
    switch (error) {
    case SignInError::notConfigured:
        return u"GitHub sign-in isn’t set up in this build. Paste a personal access token "
               u"instead."_s;
    case SignInError::expired:
        return u"The code expired before it was entered. Sign in again for a new one."_s;
    case SignInError::denied:
        return u"Sign-in was cancelled on GitHub."_s;
    case SignInError::tokenRejected:
        return u"GitHub rejected that token."_s;
    case SignInError::offline:
        return u"GitHub is unreachable. Check your connection and try again."_s;
    case SignInError::other:
        return u"GitHub refused the sign-in. Try again later."_s;
    }
    // Reached only for a value outside the listed enumerators, and gives the same sentence as
    // other.
    return u"GitHub refused the sign-in. Try again later."_s;
}

// Splits at grapheme boundaries, so a character made of several code units stays whole. For
// example, "AB-12" has boundaries at 1, 2, 3, 4 and 5 and gives "Code A B - 1 2".
QString GitHubSettings::spokenCode(const QString& code) {
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, code);
    qsizetype start = 0;
    // Each boundary after the start closes one grapheme, running from start up to that boundary.
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        characters.append(code.mid(start, end - start));
        start = end;
    }
    return u"Code "_s + characters.join(u' ');
}

void GitHubSettings::showValues() {
    const AccountSettings::Values values =
        settings_ ? settings_->values() : AccountSettings::Values{};
    const SignInState& signIn = values.signInState;
    content_ = contentOf(signIn.status);
    header_->setCard(values.github);

    // True only when GitHub's source status reports that it needs a new sign-in.
    const bool needsSignIn =
        values.status(SourceName::github).problem == SourceFailure::needsSignIn;
    // Signed out, the button shows. Signed in, it shows again only when the source needs a
    // sign-in, and then it is tinted orange. While a code waits, it is hidden.
    signInButton_->setVisible(content_ == Content::signedOut ||
                              (content_ == Content::signedIn && needsSignIn));
    // An invalid QColor is passed for every state other than signed in.
    signInButton_->setTint(content_ == Content::signedIn ? systemOrange() : QColor());

    // An error kept while signed in belongs to an earlier attempt: not shown here. While a
    // code waits, the flow started without an error, so one now is a token's refusal.
    const bool showsError = content_ != Content::signedIn && signIn.error.has_value();
    errorLine_->setText(showsError ? errorText(*signIn.error) : QString());
    signedOutRows_->setVisible(showsError);

    waitingRows_->setVisible(content_ == Content::waiting);
    // Set even when not waiting: the code is then empty and its rows are hidden.
    const QString code = waitingCode();
    code_->setText(code);
    code_->setAccessibleName(spokenCode(code));
    // Reset first, so a URL from an earlier flow does not linger when the values carry none.
    verificationPage_.reset();
    if (values.deviceVerificationURL)
        verificationPage_ = values.deviceVerificationURL->toQUrl();
    openGitHub_->setVisible(verificationPage_.has_value());
    // The code may have changed, so the note is worked out again.
    showCopied();

    signedInRows_->setVisible(content_ == Content::signedIn);
    // Passed on even while the signed-in rows are hidden, so the row is current when they appear.
    lastFetch_->setLastRefreshAt(values.status(SourceName::github).lastRefreshAt);

    // Signed in, the token is no longer needed here.
    tokenRows_->setVisible(content_ != Content::signedIn);
    if (content_ == Content::signedIn)
        tokens_->forgetKey();
    // Without settings the page counts as having a client id, so missing settings alone does not
    // open the token section.
    const bool hasClientID = !settings_ || settings_->hasGitHubClientID();
    // Comparing the optional error with an enumerator is false when there is no error. For
    // example, a tokenRejected error opens the section unless the user has opened or closed it.
    tokens_->setPointsToKey(!hasClientID || signIn.error == SignInError::notConfigured ||
                            signIn.error == SignInError::tokenRejected);
}

void GitHubSettings::showCopied() {
    // Called after every gesture and every showValues, so the note follows both the flag and the
    // clipboard.
    copyNote_->setText(copied() ? u"Copied ✓"_s : u"Copy the code, then enter it on GitHub."_s);
}

} // namespace pellans
