#include "app/appmodel/AppModel.h"

#include "core/engine/SourceStatusesOf.h"
#include "core/github/GitHubHosts.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The host of GitHub's web site, which serves the device-login page.
QString gitHubWebHost() {
    return GitHubHosts().web.toQUrl().host(QUrl::FullyEncoded);
}

// GitHub's own device-login page, for a flow that names no trustworthy page.
const Url& deviceLoginPage() {
    static const Url page(u"https://"_s + gitHubWebHost() + u"/login/device"_s);
    return page;
}

// The scheme as written: QUrl would lower-case it.
QString writtenScheme(const Url& url) {
    const qsizetype colon = url.text().indexOf(u':');
    return colon < 0 ? QString() : url.text().left(colon);
}

} // namespace

QCoro::Task<void> AppModel::startGitHubSignIn() {
    return startGitHubSignInIn(QPointer(this));
}

QCoro::Task<void> AppModel::startGitHubSignInIn(QPointer<AppModel> self) {
    const std::shared_ptr<CommandActor> core = self->core_;
    if (!core)
        co_return;
    co_await core->run(AppCommand::startSignIn());
    if (!self)
        co_return;
    const DeviceCode* code = self->state_.signInState.status.waitingCode();
    if (!code)
        co_return; // the start failed, or there is nothing to enter
    const std::optional<Url> page = self->deviceVerificationURL();
    if (!page)
        co_return;
    // The code is on the clipboard by the time the page asks for it.
    const QString userCode = code->userCode;
    if (self->effects_.copy)
        self->effects_.copy(userCode);
    if (self->effects_.open)
        self->effects_.open(*page);
    co_await core->run(AppCommand::resumeSignIn());
}

std::optional<Url> AppModel::deviceVerificationURL() const {
    const DeviceCode* code = state_.signInState.status.waitingCode();
    if (!code)
        return std::nullopt;
    // Only a page on GitHub's own site over https is opened as named; anything else could
    // send the user's code elsewhere.
    const Url& named = code->verificationURL;
    if (named.isValid() && writtenScheme(named) == "https"_L1 &&
        named.toQUrl().host(QUrl::FullyEncoded) == gitHubWebHost())
        return named;
    return deviceLoginPage();
}

QCoro::Task<void> AppModel::connect(SourceName source) {
    return connectIn(QPointer(this), source);
}

QCoro::Task<void> AppModel::connectIn(QPointer<AppModel> self, SourceName source) {
    self->closeNotch();
    if (source == SourceName::github) {
        if (self->effects_.openSettings)
            self->effects_.openSettings(SettingsPage::github);
        co_await self->startGitHubSignIn();
        co_return;
    }
    const std::shared_ptr<CommandActor> core = self->core_;
    if (!core)
        co_return;
    co_await core->run(AppCommand::connectLinear());
    if (!self)
        co_return;
    // A user who closed the sign-in page needs no explanation; any other failure is shown on
    // the Linear page.
    const std::optional<LinearSignInError> error = self->state_.linearSignInState.error;
    if (error && *error != LinearSignInError::cancelled && self->effects_.openSettings)
        self->effects_.openSettings(SettingsPage::linear);
}

SourceCard::State AppModel::accountSummary(SourceName source) const {
    const SignInState::Status& gitHub = state_.signInState.status;
    if (source == SourceName::github && gitHub.waitingCode())
        return SourceCard::State::signingIn();
    std::optional<QString> account = state_.accounts.shownName(source);
    if (!account)
        return SourceCard::State::notConnected();
    if (source == SourceName::github) {
        const auto* signedIn = gitHub.asSignedIn();
        if (signedIn && signedIn->login)
            account = u"@"_s + *signedIn->login;
    }
    if (statusOf(state_.sourceStatuses, source).problem == SourceFailure::needsSignIn)
        return SourceCard::State::needsSignIn(*account);
    return SourceCard::State::connected(*account);
}

SourceCard AppModel::sourceCard(SourceName source) const {
    return SourceCard{source, accountSummary(source), state_.accounts.avatar(source)};
}

void AppModel::openRefreshWarning() {
    const std::optional<RefreshWarning>& warning = state_.refreshWarning;
    if (!warning || !warning->url)
        return;
    // A newer open replaces the handle without cancelling the older one.
    const Url url = *warning->url;
    PendingTask::startIn(markingRead_,
                         [this, url](std::stop_token) { return openLink(url, std::nullopt); });
}

void AppModel::removeLegacyKeys(QSettings& defaults) {
    for (const QString& key : {u"showUnconnectedSources"_s, u"hidesUnconnectedSources"_s}) {
        if (defaults.contains(key))
            defaults.remove(key);
    }
}

} // namespace pellans
