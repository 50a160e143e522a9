/*
 * Tests the keychain-backed token store against FakeKeychain, an in-memory backend holding one
 * item. Each backend call logs itself, answers on a later turn of the event loop, and first hands
 * back any queued failure; reads can also be held at a gate. The tests check that the store reads
 * the secret once and keeps a copy, and that it writes and deletes through the backend. They also
 * check that backend errors become KeychainError with a fixed text, and that a slow read cannot
 * replace a newer write.
 */
#include "app/keychain/KeychainTokenStore.h"
#include "app/keychain/KeychainError.h"

#include "tests/testsupport/Async.h"
#include "tests/testsupport/Fakes.h"

#include <qt6keychain/keychain.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace pellans;
using pellans::test::run;

namespace keychaintokenstoretest {

using pellans::test::PrintTo;

// A secret store of one item that answers on a later turn of the event loop.
class FakeKeychain : public KeychainBackend {
public:
    // The single stored secret. Absent means no entry, which read and remove report as
    // EntryNotFound.
    std::optional<QByteArray> item;
    // Answers for the next calls, in order, before the item is looked at.
    std::deque<KeychainAnswer> failures;
    // Each call is logged as verb, service and key, so tests can count how often the backend was
    // reached.
    QStringList calls;
    // Holds every read until the gate opens.
    test::Gate* readGate = nullptr;

    QCoro::Task<KeychainAnswer> read(QString service, QString key) override {
        calls.append(u"read "_s + service + u" "_s + key);
        // The item as it was when the read began.
        const std::optional<QByteArray> seen = item;
        // The gate pointer is checked when the read starts, so clearing readGate later does not
        // free a read that is already waiting.
        if (readGate)
            co_await readGate->wait();
        // Every call suspends at least once, so the store never gets a backend answer in the same
        // turn it asked.
        co_await later();
        if (auto failure = nextFailure())
            co_return KeychainAnswer(*failure);
        // The answer comes from the snapshot, so a write that lands while this read waits does not
        // change what it returns.
        if (!seen)
            co_return notFound();
        co_return KeychainAnswer{0, QString(), *seen};
    }

    QCoro::Task<KeychainAnswer> write(QString service, QString key, QByteArray data) override {
        calls.append(u"write "_s + service + u" "_s + key);
        co_await later();
        if (auto failure = nextFailure())
            co_return KeychainAnswer(*failure);
        item = data;
        co_return KeychainAnswer{};
    }

    QCoro::Task<KeychainAnswer> remove(QString service, QString key) override {
        calls.append(u"remove "_s + service + u" "_s + key);
        co_await later();
        if (auto failure = nextFailure())
            co_return KeychainAnswer(*failure);
        if (!item)
            co_return notFound();
        item.reset();
        co_return KeychainAnswer{};
    }

private:
    // The backend's not-found answer, which the store must read as no token and not as a failure.
    static KeychainAnswer notFound() {
        return KeychainAnswer{QKeychain::EntryNotFound, u"Entry not found"_s, {}};
    }
    // Failures are used first in, first out, and each one answers exactly one call of any kind.
    std::optional<KeychainAnswer> nextFailure() {
        if (failures.empty())
            return std::nullopt;
        KeychainAnswer failure = failures.front();
        failures.pop_front();
        return failure;
    }
    // Resumes only after the event loop runs the queued call, which is what makes each answer
    // asynchronous.
    static QCoro::Task<void> later() {
        test::Gate gate;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [gate]() mutable { gate.open(); }, Qt::QueuedConnection);
        co_await gate.wait();
    }
};

// A store on a fixed service, account and label that shares the fake with the test, so its item,
// failure queue and log can be set and checked.
struct Fixture {
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    KeychainTokenStore store{u"org.pellans.Pellans.github"_s, u"github"_s, u"Pellans: GitHub"_s,
                             keychain};
};

// Reading a missing entry gives no token, and clearing with nothing stored ends without throwing;
// the log shows one read and one remove.
TEST(KeychainTokenStore, AMissingItemReadsAsNoTokenAndDeletesFine) {
    Fixture f;
    EXPECT_EQ(run(f.store.token()), std::nullopt);
    run(f.store.setToken(std::nullopt));
    EXPECT_EQ(f.keychain->calls, (QStringList{u"read org.pellans.Pellans.github github"_s,
                                              u"remove org.pellans.Pellans.github github"_s}));
}

// After the first read, token() answers from the store's copy, and setToken updates both the
// backend and the copy. The check mark shows the token is stored as UTF-8 bytes. Clearing empties
// the copy too, so the final token() gives none without a new read, and the log counts a single
// read.
TEST(KeychainTokenStore, KeepsACopyAfterTheFirstReadAndWritesThroughIt) {
    Fixture f;
    f.keychain->item = "ghp_first";
    EXPECT_EQ(run(f.store.token()), u"ghp_first"_s);
    EXPECT_EQ(run(f.store.token()), u"ghp_first"_s);
    run(f.store.setToken(u"ghp_second ✓"_s));
    EXPECT_EQ(f.keychain->item, QByteArray("ghp_second \xe2\x9c\x93"));
    EXPECT_EQ(run(f.store.token()), u"ghp_second ✓"_s);
    run(f.store.setToken(std::nullopt));
    EXPECT_EQ(run(f.store.token()), std::nullopt);
    EXPECT_EQ(f.keychain->calls.count(u"read org.pellans.Pellans.github github"_s), 1);
}

// Bytes that are not valid UTF-8 become U+FFFD instead of failing the read.
TEST(KeychainTokenStore, InvalidUtf8ReadsWithReplacementCharacters) {
    Fixture f;
    f.keychain->item = QByteArray("a\xff"
                                  "b");
    EXPECT_EQ(run(f.store.token()), u"a\uFFFDb"_s);
}

// A backend status and message, and the text that KeychainError must show for them.
struct Failure {
    const char* name;
    int error;
    const char16_t* message;
    const char16_t* text;
};

class KeychainFailures : public ::testing::TestWithParam<Failure> {};

// Each operation runs on a fresh fixture with one queued failure. It must throw KeychainError that
// keeps the status and formats the message. Returning the fake lets the delete case check the item
// after its store is gone.
TEST_P(KeychainFailures, BecomeKeychainErrorsWithAReadableText) {
    const Failure& failure = GetParam();
    const auto check = [&](auto operation) {
        Fixture f;
        f.keychain->item = "ghp_token";
        f.keychain->failures.push_back(
            KeychainAnswer{failure.error, QString::fromUtf16(failure.message), {}});
        try {
            run(operation(f.store));
            ADD_FAILURE() << "no failure";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.status(), failure.error);
            EXPECT_EQ(error.message(), QString::fromUtf16(failure.text));
        }
        return std::move(f.keychain);
    };
    check([](KeychainTokenStore& s) { return s.token(); });
    check([](KeychainTokenStore& s) { return s.setToken(u"new"_s); });
    const auto removed = check([](KeychainTokenStore& s) { return s.setToken(std::nullopt); });
    // A failed delete leaves the item as the secret store left it.
    EXPECT_EQ(removed->item, QByteArray("ghp_token"));
}

// The expected text is Keychain error, the status number, a colon and the backend message, or
// unknown when the message is empty.
INSTANTIATE_TEST_SUITE_P(
    Errors, KeychainFailures,
    ::testing::Values(
        Failure{"accessDenied", QKeychain::AccessDenied, u"The keyring is locked",
                u"Keychain error 4: The keyring is locked"},
        Failure{"deniedByUser", QKeychain::AccessDeniedByUser, u"Dismissed",
                u"Keychain error 3: Dismissed"},
        Failure{"noBackend", QKeychain::NoBackendAvailable, u"No keychain service available",
                u"Keychain error 5: No keychain service available"},
        Failure{"otherWithoutMessage", QKeychain::OtherError, u"", u"Keychain error 7: unknown"},
        Failure{"couldNotDelete", QKeychain::CouldNotDeleteEntry, u"Busy",
                u"Keychain error 2: Busy"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed write throws and drops the cached copy. The next token() therefore reads the backend
// again and finds the unchanged old item, which is why the log shows two reads.
TEST(KeychainTokenStore, AFailedWriteDropsTheCopy) {
    Fixture f;
    f.keychain->item = "old";
    EXPECT_EQ(run(f.store.token()), u"old"_s);
    f.keychain->failures.push_back(KeychainAnswer{QKeychain::OtherError, u"D-Bus error"_s, {}});
    EXPECT_THROW(run(f.store.setToken(u"new"_s)), KeychainError);
    EXPECT_EQ(run(f.store.token()), u"old"_s);
    EXPECT_EQ(f.keychain->calls.count(u"read org.pellans.Pellans.github github"_s), 2);
}

// A read that began before a write and answers after it does not bring the old token back.
TEST(KeychainTokenStore, AReadOvertakenByAWriteKeepsTheWrittenToken) {
    Fixture f;
    f.keychain->item = "old";
    test::Gate gate;
    f.keychain->readGate = &gate;
    // The read snapshots old and waits at the gate while setToken writes new. readGate is cleared
    // before the gate opens so that any later read is not held.
    auto reading = f.store.token();
    run(f.store.setToken(u"new"_s));
    f.keychain->readGate = nullptr;
    gate.open();
    run(std::move(reading));
    EXPECT_EQ(run(f.store.token()), u"new"_s);
}

// Each of the two factory methods gives a store with its own service, account and label.
TEST(KeychainTokenStore, TheApplicationsTwoItems) {
    const auto github = KeychainTokenStore::github();
    EXPECT_EQ(github->service(), u"org.pellans.Pellans.github"_s);
    EXPECT_EQ(github->account(), u"github"_s);
    EXPECT_EQ(github->label(), u"Pellans: GitHub"_s);
    const auto linear = KeychainTokenStore::linear();
    EXPECT_EQ(linear->service(), u"org.pellans.Pellans.linear"_s);
    EXPECT_EQ(linear->account(), u"linear"_s);
    EXPECT_EQ(linear->label(), u"Pellans: Linear"_s);
}

} // namespace keychaintokenstoretest
