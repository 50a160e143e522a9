#pragma once

#include "app/platform/UpdateChecker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellans {

// The Settings window's view of the updater: starts it once at launch, mirrors its two
// flags, keeps the reason when it cannot start, and checks on request. Signals fire only
// on real changes.
class Updates : public QObject {
    Q_OBJECT

public:
    using MakeChecker = std::function<std::unique_ptr<UpdateChecker>()>;

    // The updater that `makeChecker` builds is created only by start().
    explicit Updates(MakeChecker makeChecker, QObject* parent = nullptr);
    ~Updates() override;

    // The text before the reason why the updater could not start.
    static QString failurePrefix();

    bool isAvailable() const { return isAvailable_; }
    bool canCheck() const { return canCheck_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    const std::optional<QString>& failure() const { return failure_; }
    // The started updater, or null. The Settings switch for automatic checks writes to it;
    // automaticallyChecks() follows.
    UpdateChecker* controller() const { return controller_.get(); }

    // Starts the updater; once started, does nothing. When it cannot start, failure() says
    // why and a later start tries again.
    void start();
    // Checks now, when a check can start.
    void checkForUpdates();

Q_SIGNALS:
    void isAvailableChanged();
    void canCheckChanged();
    void automaticallyChecksChanged();
    void failureChanged();

private:
    void setIsAvailable(bool value);
    void setCanCheck(bool value);
    void setAutomaticallyChecks(bool value);
    void setFailure(std::optional<QString> value);

    MakeChecker makeChecker_;
    bool isAvailable_ = false;
    bool canCheck_ = false;
    bool automaticallyChecks_ = false;
    std::optional<QString> failure_;
    std::unique_ptr<UpdateChecker> controller_;
};

} // namespace pellans
