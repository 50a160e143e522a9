/*
 * Owns an updater that makeChecker_ builds only inside start(), and keeps it only when its start
 * succeeds. It then mirrors the updater's two flags through setters that emit only when a value
 * changes.
 */
#include "app/platform/Updates.h"

using namespace Qt::StringLiterals;

namespace pellans {

Updates::Updates(MakeChecker makeChecker, QObject* parent)
    : QObject(parent)
    , makeChecker_(std::move(makeChecker)) {}

Updates::~Updates() = default;

QString Updates::failurePrefix() {
    return u"Update checks could not start. "_s;
}

void Updates::start() {
    // Once an updater is held, start returns at once. A failed start leaves controller_ null, so
    // the next start builds a fresh updater.
    if (controller_)
        return;
    std::unique_ptr<UpdateChecker> checker = makeChecker_();
    try {
        // An Error thrown here, such as UpdateError, becomes the failure text. The unstarted
        // updater is destroyed when checker leaves scope.
        checker->start();
    } catch (const Error& error) {
        setFailure(failurePrefix() + error.message());
        return;
    }
    controller_ = std::move(checker);
    setIsAvailable(true);
    // The change signals are connected before the current values are read, so a change made after
    // this point is not missed.
    connect(controller_.get(), &UpdateChecker::canCheckForUpdatesChanged, this,
            &Updates::setCanCheck);
    connect(controller_.get(), &UpdateChecker::automaticallyChecksForUpdatesChanged, this,
            &Updates::setAutomaticallyChecks);
    setCanCheck(controller_->canCheckForUpdates());
    setAutomaticallyChecks(controller_->automaticallyChecksForUpdates());
}

void Updates::checkForUpdates() {
    // Both conditions are needed: canCheck_ is false until start succeeds, and controller_ is null
    // before that.
    if (!canCheck_ || !controller_)
        return;
    controller_->checkForUpdates();
}

void Updates::setIsAvailable(bool value) {
    if (value == isAvailable_)
        return;
    isAvailable_ = value;
    Q_EMIT isAvailableChanged();
}

void Updates::setCanCheck(bool value) {
    if (value == canCheck_)
        return;
    canCheck_ = value;
    Q_EMIT canCheckChanged();
}

void Updates::setAutomaticallyChecks(bool value) {
    if (value == automaticallyChecks_)
        return;
    automaticallyChecks_ = value;
    Q_EMIT automaticallyChecksChanged();
}

// Comparing optionals treats none and any text as different, so moving between them always emits.
void Updates::setFailure(std::optional<QString> value) {
    if (value == failure_)
        return;
    failure_ = std::move(value);
    Q_EMIT failureChanged();
}

} // namespace pellans
