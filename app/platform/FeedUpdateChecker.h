#pragma once

#include "app/platform/UpdateChecker.h"
#include "app/platform/UpdateFeed.h"

#include "core/support/Clock.h"
#include "core/support/Http.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stop_token>

class QSettings;

namespace pellans {

// The application's own updater. It only reads a small feed over https and tells the user
// what it found; it never downloads or runs anything. A check fetches the feed (no
// redirect, at most 64 KiB), compares the version with this build's, and shows the result
// in a plain-text dialog, which offers to open the https download page in the browser when
// a newer version exists. Automatic checks are off until the user switches them on; then
// one check runs a day, and shows a dialog only when there is an update.
class FeedUpdateChecker final : public UpdateChecker {
    Q_OBJECT

public:
    // Shows a result to the user and calls `done` once the user has answered, with true
    // when the user asked for the download page.
    using Present =
        std::function<void(const UpdateCheckResult& result, std::function<void(bool)> done)>;
    using OpenUrl = std::function<bool(const QUrl&)>;

    struct Setup {
        QString feedURL;
        QString currentVersion;
        // Both must outlive the checker.
        HTTPTransport* transport = nullptr;
        QSettings* defaults = nullptr;
        Clock now = systemNow;
        Sleep sleep = sleepOrReturn;
        Present present;
        OpenUrl openUrl;
    };

    // Where the choice of automatic checks and the time of the last check are kept.
    static constexpr char automaticChecksKey[] = "automaticallyChecksForUpdates";
    static constexpr char lastCheckKey[] = "lastUpdateCheck";
    // How often automatic checks run.
    static constexpr Duration checkInterval = std::chrono::hours(24);

    explicit FeedUpdateChecker(Setup setup, QObject* parent = nullptr);
    ~FeedUpdateChecker() override;

    // The checker of this build's feed and version, telling the user through dialogs.
    static std::unique_ptr<FeedUpdateChecker> make(HTTPTransport* transport, QSettings* defaults);

    // Fails when this build has no feed, or its address is not https.
    void start() override;

    bool canCheckForUpdates() const override { return started_ && !checking_; }
    bool automaticallyChecksForUpdates() const override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override;
    QString feedDomain() const override;

private:
    void beginCheck();
    void endCheck();
    QCoro::Task<void> runCheck(bool userAsked, std::stop_token lifetime);
    QCoro::Task<void> automaticChecks(std::stop_token loop, std::stop_token lifetime);
    void finish(const UpdateCheckResult& result, bool userAsked);
    void startAutomaticChecks();
    void stopAutomaticChecks();
    Duration waitForNextCheck() const;

    Setup setup_;
    std::optional<Url> feed_;
    std::optional<AppVersion> current_;
    bool started_ = false;
    bool checking_ = false;
    bool automatic_ = false;
    std::unique_ptr<std::stop_source> loop_;
    std::stop_source lifetime_;
};

} // namespace pellans
