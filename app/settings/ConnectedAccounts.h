#pragma once

#include "core/model/Pellan.h"

#include <QObject>
#include <QSet>

namespace pellans {

// The sources that have a connected account, as far as the Settings window needs them: the
// sidebar counts them and the Accounts page words its explanation by them. The application
// shell keeps it in step with the application's state.
class ConnectedAccounts : public QObject {
    Q_OBJECT

public:
    explicit ConnectedAccounts(QObject* parent = nullptr)
        : QObject(parent) {}

    const QSet<SourceName>& sources() const { return sources_; }
    int count() const { return int(sources_.size()); }

    // Stores the sources; emits `changed` only when they differ.
    void setSources(const QSet<SourceName>& sources);

Q_SIGNALS:
    void changed();

private:
    QSet<SourceName> sources_;
};

} // namespace pellans
