/*
 * Tests the single-instance hand-over: the first SingleInstance to start for a data folder listens
 * on a local socket whose name lies under the runtime folder, and each later start for that folder
 * connects to it and reports handedOver. Every instance in the fixture shares one temporary
 * runtime folder, so two instances with the same data folder meet at the same name. The first
 * instance announces what it receives through callbackReceived and startedAgain. Those signals
 * arrive only while the event loop runs, so the tests read them through QSignalSpy waits.
 */
#include "app/shell/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pellans::shell::SingleInstance;
using Role = SingleInstance::Role;

namespace singleinstancetest {

// The callback argument used throughout. The mixed-case test shows that an argument with this
// scheme followed by "://" is passed on, while the bare scheme alone is not.
constexpr auto callback = "org.pellans.pellans://linear?code=x&state=y"_L1;

// Two instances in one process, each with the runtime folder of the test.
class OneInstance : public ::testing::Test {
protected:
    // Every instance's socket name lies in runtime_, so without a valid folder the instances would
    // have nowhere to meet.
    void SetUp() override { ASSERT_TRUE(runtime_.isValid()); }

    // Instances made with the same data folder (the default here) get the same server name, which
    // is why a second start finds the first.
    std::unique_ptr<SingleInstance> instance(const QString& dataFolder = u"/data/Pellans"_s) {
        return std::make_unique<SingleInstance>(dataFolder, runtime_.path());
    }

    // The addresses the first instance reports, after the event loop has passed them on.
    static QStringList delivered(QSignalSpy& spy, int expected) {
        // Each spy.wait runs the event loop for up to five seconds, and that is when the first
        // instance reads a hand-over. The loop ends once `expected` emissions have arrived or a
        // wait times out. Whatever arrived is returned either way, so a missing address or an
        // extra one shows up in the comparison.
        while (spy.size() < expected && spy.wait(5000)) {
        }
        QStringList urls;
        // The first argument of each emission is the received address.
        for (const QList<QVariant>& call : std::as_const(spy))
            urls.append(call.at(0).toString());
        return urls;
    }

    QTemporaryDir runtime_;
};

TEST_F(OneInstance, ASecondStartHandsItsCallbackToTheFirst) {
    const auto first = instance();
    // A start with no arguments has nothing to hand over. Being alone, it becomes the first
    // instance.
    ASSERT_EQ(first->start({}), Role::first);
    // The spy is created before any other start; delivery needs the event loop, so no emission can
    // slip past it.
    QSignalSpy spy(first.get(), &SingleInstance::callbackReceived);

    const auto second = instance();
    EXPECT_EQ(second->start({QString(callback)}), Role::handedOver);

    EXPECT_EQ(delivered(spy, 1), QStringList{QString(callback)});
}

TEST_F(OneInstance, OnlyCallbackAddressesArePassedOnWithTheirTextKept) {
    const auto first = instance();
    ASSERT_EQ(first->start({}), Role::first);
    QSignalSpy spy(first.get(), &SingleInstance::callbackReceived);

    // The scheme is in mixed case and the query holds an escape. The address must arrive exactly
    // as written, neither lowercased nor decoded.
    const QString mixedCase = u"Org.Pellans.Pellans://linear?code=%7E1&state=y"_s;
    // Of these four arguments only mixedCase is expected to arrive. The option, the web address
    // and the scheme without "://" are not passed on.
    EXPECT_EQ(instance()->start(
                  {u"--verbose"_s, u"https://example.com/"_s, mixedCase, u"org.pellans.pellans"_s}),
              Role::handedOver);
    // A start without arguments hands over no callback.
    EXPECT_EQ(instance()->start({}), Role::handedOver);
    EXPECT_EQ(instance()->start({QString(callback)}), Role::handedOver);

    // Two of the three hand-overs carried a callback, and they arrive in the order of the starts.
    EXPECT_EQ(delivered(spy, 2), (QStringList{mixedCase, QString(callback)}));
}

// A start from the desktop's menu carries no arguments: the running instance hears that it
// was started again. A start with arguments is never taken for one, callback or not.
TEST_F(OneInstance, OnlyAStartWithoutArgumentsIsAStartAgain) {
    const auto first = instance();
    ASSERT_EQ(first->start({}), Role::first);
    QSignalSpy callbacks(first.get(), &SingleInstance::callbackReceived);
    QSignalSpy again(first.get(), &SingleInstance::startedAgain);

    EXPECT_EQ(instance()->start({u"--verbose"_s}), Role::handedOver);
    // An empty string is still an argument, so this start does not count as a start again.
    EXPECT_EQ(instance()->start({u""_s}), Role::handedOver);
    EXPECT_EQ(instance()->start({QString(callback)}), Role::handedOver);
    EXPECT_EQ(delivered(callbacks, 1), QStringList{QString(callback)});
    // This is read after delivered() has run the event loop for the callback hand-over that
    // followed these starts.
    EXPECT_EQ(again.size(), 0);

    EXPECT_EQ(instance()->start({}), Role::handedOver);
    // If startedAgain was already emitted, the check short-circuits; otherwise it waits up to five
    // seconds.
    EXPECT_TRUE(again.size() == 1 || again.wait(5000));
    EXPECT_EQ(again.size(), 1);
    // The start without arguments added no callback.
    EXPECT_EQ(callbacks.size(), 1);
}

TEST_F(OneInstance, EachDataFolderHasAnInstanceOfItsOwn) {
    const auto normal = instance(u"/home/someone/.local/share/Pellans"_s);
    const auto isolated = instance(u"/tmp/run"_s);
    EXPECT_EQ(normal->start({}), Role::first);
    EXPECT_EQ(isolated->start({}), Role::first);
    // Different data folders give different server names, which is why both of these instances are
    // first.
    EXPECT_NE(normal->serverName(), isolated->serverName());
    // The name is built from the runtime folder and a fixed prefix, followed by a part that
    // depends on the data folder.
    EXPECT_TRUE(normal->serverName().startsWith(runtime_.path() + u"/org.pellans.Pellans."_s));
}

TEST_F(OneInstance, TheSocketIsTheUsersAlone) {
    const auto first = instance();
    ASSERT_EQ(first->start({}), Role::first);
    // Every group bit and every other-user bit. The socket's permissions masked with these must be
    // empty, which leaves access to the owner only.
    const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The server name is a full filesystem path here, so QFileInfo can inspect the socket file.
    const QFileInfo socket(first->serverName());
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.permissions() & others, QFile::Permissions());
}

TEST_F(OneInstance, TheNextStartAfterTheFirstEndsIsTheFirst) {
    {
        const auto first = instance();
        ASSERT_EQ(first->start({}), Role::first);
    }
    const auto next = instance();
    EXPECT_EQ(next->start({}), Role::first);
    QSignalSpy spy(next.get(), &SingleInstance::callbackReceived);
    EXPECT_EQ(instance()->start({QString(callback)}), Role::handedOver);
    EXPECT_EQ(delivered(spy, 1).size(), 1);
}

TEST_F(OneInstance, ASocketLeftByACrashDoesNotStopTheNextStart) {
    // This instance never starts; it is used only to learn the name that a start would claim.
    const QString name = instance()->serverName();
    // A plain file is left at the socket's path, as after a crash. The next start must still
    // become first and serve on that path.
    QFile leftover(name);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    const auto first = instance();
    ASSERT_EQ(first->start({}), Role::first);
    QSignalSpy spy(first.get(), &SingleInstance::callbackReceived);
    EXPECT_EQ(instance()->start({QString(callback)}), Role::handedOver);
    EXPECT_EQ(delivered(spy, 1).size(), 1);
}

TEST_F(OneInstance, AnOversizedHandOverIsDropped) {
    const auto first = instance();
    ASSERT_EQ(first->start({}), Role::first);
    QSignalSpy spy(first.get(), &SingleInstance::callbackReceived);

    // A raw client speaks to the server directly, without SingleInstance, so it can send one
    // message that is longer than any real hand-over.
    QLocalSocket flood;
    flood.connectToServer(first->serverName());
    ASSERT_TRUE(flood.waitForConnected(5000));
    // The bytes are a callback, a NUL, 70000 bytes of filler and a final NUL. The first instance
    // is expected to reject the whole message and close the connection.
    flood.write(QByteArray(callback.data(), callback.size()) + '\0' + QByteArray(70000, 'x') +
                '\0');
    QSignalSpy gone(&flood, &QLocalSocket::disconnected);
    EXPECT_TRUE(gone.wait(5000)); // the first instance hangs up

    // After the flood, the server still serves a normal hand-over. Exactly one address is
    // expected, so the callback that opened the flood was never delivered.
    EXPECT_EQ(instance()->start({QString(callback)}), Role::handedOver);
    EXPECT_EQ(delivered(spy, 1), QStringList{QString(callback)});
}

} // namespace singleinstancetest
