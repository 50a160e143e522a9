#pragma once

#include "core/github/GitHubSource.h"
#include "core/github/GitHubSourceParts.h"
#include "core/persistence/MemoryTokenStore.h"
#include "tests/github/FakeGitHub.h"
#include "tests/github/GitHubFixtures.h"
#include "tests/testsupport/Fakes.h"

#include <memory>

namespace pellans::test {

// A token store that fails every read.
class BrokenTokenStore : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> token() override {
        throw StorageError(QStringLiteral("locked"));
        co_return std::nullopt;
    }
    QCoro::Task<void> setToken(std::optional<QString>) override { co_return; }
};

template <typename T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

// A GitHub source over a fake transport, with everything it reads at hand. By default the
// fake GitHub model answers every request the test has not queued an answer for.
struct SourceRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<TokenStore> tokens = std::make_shared<MemoryTokenStore>(QStringLiteral("tok"));
    std::shared_ptr<RecordingNotificationsStore> notifications =
        std::make_shared<RecordingNotificationsStore>();
    DoneThreads done;
    std::optional<QDateTime> allDoneThrough;
    FakeClock clock{date("2024-05-01T12:00:00Z")};
    FakeSleeper sleeper;
    FakeGitHub github;

    SourceRig() {
        transport->setHandler([this](const HTTPRequest& request) -> FakeTransport::Answer {
            return github.answer(request);
        });
    }

    GitHubSource source() const {
        return GitHubSource(
            tokens, transport, notifications, [done = done] { return ready(done); },
            [date = allDoneThrough] { return ready(date); }, clock.function(),
            const_cast<FakeSleeper&>(sleeper).throwing());
    }

    // The source's parts, driven one by one.
    GitHubSourceParts parts() const { return GitHubSourceParts(source()); }

    // The GraphQL documents sent, in order.
    QList<QString> documents() const {
        QList<QString> texts;
        for (const QJsonObject& body : github.graphQLBodies)
            texts.append(body.value(QStringLiteral("query")).toString());
        return texts;
    }
};

} // namespace pellans::test
