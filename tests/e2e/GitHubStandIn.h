#pragma once

// A stand-in for GitHub on 127.0.0.1, answering for its API and avatar hosts: the source
// tests' FakeGitHub (notification threads, searches, lookups and pull-request details over
// GraphQL) with what the application needs beyond them: the account query of a token, the
// thread actions (done, read, unsubscribe) and avatar images. Its model speaks of GitHub's
// own addresses, as GitHub does; the application reaches it through LocalHosts.

#include "tests/github/FakeGitHub.h"
#include "tests/testsupport/HttpServer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>
#include <memory>

namespace pellans::test {

class GitHubStandIn {
public:
    GitHubStandIn();

    static QString apiOrigin() { return QStringLiteral("https://api.github.com"); }
    static QString avatarOrigin() {
        return QStringLiteral("https://avatars.githubusercontent.com");
    }
    static QString webOrigin() { return QStringLiteral("https://github.com"); }

    // The search texts of the GitHub Pellans that the stand-in fills.
    static QString authoredSearch();
    static QString assignedIssuesSearch();

    // The token it accepts, and the account it belongs to.
    QString token = QStringLiteral("ghp_e2eStandInToken");
    QString login = QStringLiteral("mona");

    // `count` items for each GitHub Pellan, newest first and a minute apart before `newest`:
    // notification threads about pull requests, pull requests the user opened, and issues
    // assigned to the user.
    void fill(int count, const QDateTime& newest);
    // In GitHub's order: the thread ids, and the web addresses each Pellan lists.
    QList<QString> threadIds;
    QList<QString> threadUrls;
    QList<QString> pullUrls;
    QList<QString> issueUrls;

    // The statuses of the next thread actions (DELETE of a thread), before the usual 204; 0
    // keeps the request waiting until the test answers it through the server.
    std::deque<int> doneAnswers;
    // The threads GitHub marked done. They stay listed, as GitHub may list a thread done
    // elsewhere for a while: the application's own marks keep them hidden.
    QList<QString> done;

    FakeGitHub model{webOrigin(), apiOrigin()};
    HttpServer& server() { return *server_; }
    QString origin() const { return server_->origin(); }

    // The requests of one method whose path begins with `prefix`.
    qsizetype count(const QByteArray& method, const QByteArray& prefix) const;

private:
    ServerReply answer(const ReceivedRequest& request);
    ServerReply threadAction(const ReceivedRequest& request);

    std::unique_ptr<HttpServer> server_;
};

} // namespace pellans::test
