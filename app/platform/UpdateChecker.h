#pragma once

#include "core/support/Error.h"

#include <QObject>
#include <QString>

namespace pellans {

// An update checker that could not start; the message says why, as a sentence.
class UpdateError : public Error {
public:
    using Error::Error;
};

// What the application asks of its updater: made without starting, started once (which may
// fail), two flags it reports on change (whether a check can start now; whether it checks
// on its own, which the user may switch), and a check on request that tells the user what
// it found.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the updater; throws UpdateError when it cannot.
    virtual void start() = 0;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;

    // Checks now and shows the user the result; does nothing while a check runs.
    virtual void checkForUpdates() = 0;

    // The domain name of the site that serves the update feed, for the Settings window.
    virtual QString feedDomain() const = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);
};

} // namespace pellans
