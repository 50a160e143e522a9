#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalSocket;

namespace pellans::shell {

// Keeps Pellans to one running instance per data folder: two instances would both write
// store.json. The first start holds a lock and listens on a socket in the user's runtime
// folder (private to the user); a later start hands its arguments, such as the Linear
// sign-in's callback address that the browser opens, or none, to the first one and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process is the one instance.
        first,
        // The arguments went to the running instance: this process should exit with 0.
        handedOver,
        // Another instance runs, but the arguments could not be handed to it.
        failed,
    };

    // The scheme of the addresses that come back from the browser, compared without regard
    // to case.
    static constexpr char callbackScheme[] = "org.pellans.pellans";

    // dataFolder: where this run keeps its store (one instance per store). runtimeFolder:
    // where the lock and the socket live; the user's runtime folder when empty.
    explicit SingleInstance(const QString& dataFolder, QString runtimeFolder = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the one instance, or hands the arguments (without the program's name) to the
    // running one. Blocks for at most a few seconds, before the event loop runs.
    Role start(const QStringList& arguments);

    // The socket's path (also the name of the server).
    const QString& serverName() const { return serverName_; }

Q_SIGNALS:
    // A later start handed over an address in the callback scheme.
    void callbackReceived(const QString& url);
    // A later start came without arguments: the user started Pellans again, as from the
    // desktop's menu.
    void startedAgain();

private:
    void acceptConnections();
    void finishConnection(QLocalSocket* socket);
    Role handOver(const QStringList& arguments);

    QString serverName_;
    QLockFile lock_;
    QLocalServer server_;
    QHash<QLocalSocket*, QByteArray> received_;
};

} // namespace pellans::shell
