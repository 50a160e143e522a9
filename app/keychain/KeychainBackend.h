#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace pellans {

// What the secret store answered: its error code (QKeychain::Error; 0 is success), its
// message, and the secret that was read.
struct KeychainAnswer {
    int error = 0;
    QString errorString;
    QByteArray data;
    friend bool operator==(const KeychainAnswer&, const KeychainAnswer&) = default;
};

// The three calls the token store makes to the desktop's secret store; one item is found by
// its service and key. Tests answer them with fakes.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    virtual QCoro::Task<KeychainAnswer> read(QString service, QString key) = 0;
    virtual QCoro::Task<KeychainAnswer> write(QString service, QString key, QByteArray data) = 0;
    virtual QCoro::Task<KeychainAnswer> remove(QString service, QString key) = 0;
};

} // namespace pellans
