/*
 * Runs update checks as detached coroutines that fetch the feed, compare versions, and then either
 * present the result or stay quiet. start() validates the feed address and this build's version,
 * and it must succeed before any check runs. checking_ prevents overlapping checks and drives
 * canCheckForUpdatesChanged. lifetime_ stops all running work when the checker is destroyed, and
 * loop_ exists only while the automatic loop runs. The time of the last attempt is kept in
 * settings, so the daily wait survives restarts.
 */
#include "app/platform/FeedUpdateChecker.h"

#include "app/platform/StoredValues.h"
#include "app/platform/UpdateDialog.h"

#include "app/BuildConfig.h"
#include "core/support/Detached.h"
#include "core/support/Logging.h"

#include <QDesktopServices>
#include <QPointer>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcUpdates, "updates")

namespace pellans {

FeedUpdateChecker::FeedUpdateChecker(Setup setup, QObject* parent)
    : UpdateChecker(parent)
    , setup_(std::move(setup)) {
    // Only the switch is read here. The loop itself starts only after start() succeeds.
    automatic_ = storedBool(*setup_.defaults, QString::fromLatin1(automaticChecksKey));
}

FeedUpdateChecker::~FeedUpdateChecker() {
    // Checks and waits still running end without touching this object.
    if (loop_)
        loop_->request_stop();
    lifetime_.request_stop();
}

std::unique_ptr<FeedUpdateChecker> FeedUpdateChecker::make(HTTPTransport* transport,
                                                           QSettings* defaults) {
    return std::make_unique<FeedUpdateChecker>(Setup{
        .feedURL = QString::fromUtf8(buildconfig::updateFeedURL),
        .currentVersion = QString::fromUtf8(buildconfig::version),
        .transport = transport,
        .defaults = defaults,
        .present = presentInDialog,
        .openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    });
}

void FeedUpdateChecker::start() {
    if (started_)
        return;
    // Each failure throws before started_ is set, so checks stay unavailable and start() may be
    // called again.
    if (setup_.feedURL.isEmpty())
        throw UpdateError(u"No update feed is set in this build."_s);
    const std::optional<Url> feed = Url::parse(setup_.feedURL);
    if (!feed || feed->toQUrl().scheme() != u"https"_s || feed->toQUrl().host().isEmpty())
        throw UpdateError(u"The update feed is not an https address: %1"_s.arg(setup_.feedURL));
    const std::optional<AppVersion> current = AppVersion::parse(setup_.currentVersion);
    if (!current)
        throw UpdateError(u"This build's version %1 is not of the form major.minor.patch."_s.arg(
            setup_.currentVersion));
    feed_ = feed;
    current_ = current;
    started_ = true;
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
    if (automatic_)
        startAutomaticChecks();
}

QString FeedUpdateChecker::feedDomain() const {
    return feed_ ? feed_->toQUrl().host() : QString();
}

void FeedUpdateChecker::setAutomaticallyChecksForUpdates(bool on) {
    setup_.defaults->setValue(QString::fromLatin1(automaticChecksKey), on);
    // The setting is written even when unchanged. Starting or stopping the loop waits for a
    // successful start().
    if (on == automatic_)
        return;
    automatic_ = on;
    if (started_) {
        if (on)
            startAutomaticChecks();
        else
            stopAutomaticChecks();
    }
    Q_EMIT automaticallyChecksForUpdatesChanged(on);
}

void FeedUpdateChecker::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    beginCheck();
    // beginCheck() runs before the coroutine starts, so a second request in between already sees
    // canCheckForUpdates() as false.
    startDetached(runCheck(true, lifetime_.get_token()), lcUpdates(), u"Checking for updates"_s);
}

void FeedUpdateChecker::beginCheck() {
    checking_ = true;
    // The attempt counts, whatever it finds: an automatic check offline waits a day.
    setup_.defaults->setValue(QString::fromLatin1(lastCheckKey), setup_.now());
    Q_EMIT canCheckForUpdatesChanged(false);
}

void FeedUpdateChecker::endCheck() {
    checking_ = false;
    Q_EMIT canCheckForUpdatesChanged(canCheckForUpdates());
}

QCoro::Task<void> FeedUpdateChecker::runCheck(bool userAsked, std::stop_token lifetime) {
    HTTPRequest request;
    // feed_ and current_ are dereferenced unchecked. Both callers reach this only after start()
    // has set them.
    request.url = *feed_;
    request.setHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    HTTPTransport* transport = setup_.transport;
    const AppVersion current = *current_;

    // The default is a failure without a reason. Every path that completes replaces it.
    UpdateCheckResult result = UpdateCheckFailed{};
    try {
        const HTTPResponse response = co_await transport->send(std::move(request), lifetime);
        const UpdateFeed feed = readUpdateFeed(response);
        if (feed.version > current)
            result = UpdateAvailable{feed.version, current, feed.page};
        else
            result = UpToDate{current};
    } catch (const Cancelled&) {
        // A cancelled send ends quietly, with no dialog and no call to finish().
        co_return;
    } catch (const Error& error) {
        result = UpdateCheckFailed{error.message()};
    }
    // The checker is gone: nothing is left to tell.
    if (lifetime.stop_requested())
        co_return;
    finish(result, userAsked);
}

void FeedUpdateChecker::finish(const UpdateCheckResult& result, bool userAsked) {
    if (const auto* failed = std::get_if<UpdateCheckFailed>(&result))
        qCWarning(lcUpdates).noquote() << "Update check failed:" << failed->reason;
    // An automatic check speaks up only when there is something to install.
    if (!userAsked && !std::holds_alternative<UpdateAvailable>(result)) {
        endCheck();
        return;
    }
    std::optional<Url> page;
    if (const auto* available = std::get_if<UpdateAvailable>(&result))
        page = available->page;
    // The dialog may answer after the checker is gone. QPointer then reads null and the answer is
    // ignored.
    const QPointer<FeedUpdateChecker> self(this);
    setup_.present(result, [self, page](bool openPage) {
        if (!self)
            return;
        // Only an https page is opened. Any other scheme is passed over without a warning.
        if (openPage && page && page->toQUrl().scheme() == u"https"_s &&
            !self->setup_.openUrl(page->toQUrl()))
            qCWarning(lcUpdates).noquote() << "Opening the download page failed:" << page->text();
        // checking_ clears only after the user answers, so no new check can start while a dialog
        // is open.
        self->endCheck();
    });
}

// A last check 20 hours ago gives 4 hours and no record gives zero. A last check 2 hours in the
// future gives 26 hours, which is clamped to 24.
Duration FeedUpdateChecker::waitForNextCheck() const {
    const QDateTime last = setup_.defaults->value(QString::fromLatin1(lastCheckKey)).toDateTime();
    if (!last.isValid())
        return Duration::zero();
    const Duration since(last.msecsTo(setup_.now()));
    // A clock set back counts from now rather than waiting past a day.
    return std::clamp(checkInterval - since, Duration::zero(), checkInterval);
}

void FeedUpdateChecker::startAutomaticChecks() {
    if (loop_)
        return;
    // A fresh source for each run: stopAutomaticChecks() drops the old one after stopping it, so
    // an old loop still sees its own stopped token.
    loop_ = std::make_unique<std::stop_source>();
    startDetached(automaticChecks(loop_->get_token(), lifetime_.get_token()), lcUpdates(),
                  u"Automatic update checks"_s);
}

void FeedUpdateChecker::stopAutomaticChecks() {
    if (!loop_)
        return;
    loop_->request_stop();
    loop_.reset();
}

QCoro::Task<void> FeedUpdateChecker::automaticChecks(std::stop_token loop,
                                                     std::stop_token lifetime) {
    const Sleep sleep = setup_.sleep;
    for (;;) {
        co_await sleep(waitForNextCheck(), loop);
        if (loop.stop_requested() || lifetime.stop_requested())
            co_return;
        // A check the user ran meanwhile counts as that day's check.
        if (checking_ || waitForNextCheck() > Duration::zero())
            continue;
        beginCheck();
        // The check is awaited, so automatic checks never overlap one another.
        co_await runCheck(false, lifetime);
        if (lifetime.stop_requested())
            co_return;
    }
}

} // namespace pellans
