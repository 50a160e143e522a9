/*
 * Stands in for the GitHub API behind a local HTTP server, with every request passing through
 * answer. answer serves avatar images without a token, rejects requests whose bearer token differs
 * from token, sends notification-thread calls to threadAction, answers the viewer GraphQL query
 * itself and passes everything else to model. fill seeds model with matching threads, pull
 * requests and issues, and keeps their ids and URLs so tests can check them. Tests queue statuses
 * in doneAnswers to steer thread deletions, and done collects the ids that were accepted.
 */
#include "tests/e2e/GitHubStandIn.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

QByteArray gitHubDateText(const QDateTime& date) {
    // Converting to UTC first makes Qt::ISODate end the text in Z.
    return date.toUTC().toString(Qt::ISODate).toLatin1();
}

// A small square image, as GitHub's avatar host sends one.
QByteArray avatarImage() {
    // The static lambda encodes the PNG only once; every later call returns those same bytes.
    static const QByteArray png = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(0x6e, 0x76, 0x81));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

ServerReply fromResponse(const HTTPResponse& response) {
    return ServerReply(response.statusCode, response.headers, response.body);
}

} // namespace

GitHubStandIn::GitHubStandIn()
    : server_(std::make_unique<HttpServer>()) {
    // The handler captures this, so every request the server receives is answered on this object.
    server_->setHandler([this](const ReceivedRequest& request) { return answer(request); });
}

QString GitHubStandIn::authoredSearch() {
    return u"is:pr is:open author:@me archived:false sort:updated-desc"_s;
}

QString GitHubStandIn::assignedIssuesSearch() {
    return u"is:issue is:open assignee:@me archived:false sort:updated-desc"_s;
}

void GitHubStandIn::fill(int count, const QDateTime& newest) {
    QList<QJsonObject> pulls;
    QList<QJsonObject> issues;
    for (int i = 0; i < count; ++i) {
        // Each item is one minute older than the one before, so with i = 2 the time is newest
        // minus 120 s, which keeps the order that sort:updated-desc expects.
        const QByteArray updated = gitHubDateText(newest.addSecs(-60 * qint64(i)));
        // Notification threads about pull requests 1000, 1001, …
        const qint64 threadNumber = 1000 + i;
        // Thread ids start at 9000 and thread pull requests at 1000, authored pull requests at
        // 2000 and issues at 3000, so the number ranges stay apart while count is at most 1000.
        const QString id = QString::number(9000 + i);
        threadIds.append(id);
        threadUrls.append(model.pullUrl(threadNumber));
        model.threads.append(
            model.thread(id, "PullRequest", threadNumber, updated.constData(),
                         u"Thread about pull request "_s + QString::number(threadNumber)));
        // The pull request each thread points at is registered in the model too.
        model.add(pullRequestNode(model.pullUrl(threadNumber), threadNumber, updated.constData()),
                  rollupWithCounts("SUCCESS", 3, 0));

        const qint64 pullNumber = 2000 + i;
        pullUrls.append(model.pullUrl(pullNumber));
        QJsonObject pull =
            pullRequestNode(model.pullUrl(pullNumber), pullNumber, updated.constData());
        model.add(pull, rollupWithCounts("SUCCESS", 2, 0));
        pulls.append(pull);

        const qint64 issueNumber = 3000 + i;
        issueUrls.append(model.issueUrl(issueNumber));
        QJsonObject issue =
            issueNode(model.issueUrl(issueNumber), issueNumber, updated.constData());
        model.add(issue);
        issues.append(issue);
    }
    // Both searches are set after the loop, so each one lists every item, newest first.
    model.setSearch(authoredSearch(), pulls);
    model.setSearch(assignedIssuesSearch(), issues);
}

qsizetype GitHubStandIn::count(const QByteArray& method, const QByteArray& prefix) const {
    qsizetype n = 0;
    for (const ReceivedRequest& request : server_->requests())
        n += request.method == method && request.path().startsWith(prefix) ? 1 : 0;
    return n;
}

ServerReply GitHubStandIn::answer(const ReceivedRequest& request) {
    const QByteArray path = request.path();
    // Avatars are public; everything else needs the token.
    if (request.method == "GET" && path.startsWith("/u/"))
        return ServerReply(200,
                           {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("image/png")}},
                           avatarImage());
    // A missing header becomes empty and fails the check below; scheme and token are compared
    // case-insensitively.
    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    if (authorization.toLower() != "bearer " + token.toUtf8().toLower())
        return ServerReply::json(401, R"({"message":"Bad credentials"})");

    if (path.startsWith("/notifications/threads/"))
        return threadAction(request);
    if (request.method == "POST" && path == "/graphql") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Only the viewer query is answered here; other GraphQL bodies fall through to the model.
        if (body.value(u"query"_s).toString().startsWith(u"query { viewer {"_s)) {
            const QJsonObject viewer{{u"login"_s, login},
                                     {u"avatarUrl"_s, QString(avatarOrigin() + u"/u/1?s=128"_s)}};
            return ServerReply::json(
                200, QJsonDocument(QJsonObject{{u"data"_s, QJsonObject{{u"viewer"_s, viewer}}}})
                         .toJson(QJsonDocument::Compact));
        }
    }
    return fromResponse(
        model.answer(request.method, QString::fromUtf8(request.target), request.body));
}

ServerReply GitHubStandIn::threadAction(const ReceivedRequest& request) {
    // sizeof counts the literal's terminating NUL, hence the minus one; rest is, for example,
    // "9001/subscription".
    const QByteArray rest = request.path().mid(qsizetype(sizeof "/notifications/threads/") - 1);
    // The id runs up to the first slash, so "9001/subscription" gives "9001" and a bare "9001" is
    // used whole.
    const QString id =
        QString::fromUtf8(rest.left(rest.indexOf('/') < 0 ? rest.size() : rest.indexOf('/')));
    if (request.method == "PATCH")
        return ServerReply(205);
    if (request.method == "PUT" && rest.endsWith("/subscription"))
        return ServerReply::json(200, R"({"subscribed":false,"ignored":true})");
    if (request.method == "DELETE" && !rest.contains('/')) {
        int status = 204;
        // Each DELETE consumes the next queued status, and an empty queue means 204.
        if (!doneAnswers.empty()) {
            status = doneAnswers.front();
            doneAnswers.pop_front();
        }
        // A status of 0 gives a held reply, but the id is still recorded as done.
        if (status == 0) {
            done.append(id);
            return ServerReply::held();
        }
        // Any other status returns an error and leaves the id out of done.
        if (status != 204)
            return ServerReply::json(status, R"({"message":"Validation Failed"})");
        done.append(id);
        return ServerReply(204);
    }
    // An unexpected call fails the test but still gets a 404, so the client can carry on.
    ADD_FAILURE() << "GitHub was not asked for " << request.method.constData() << ' '
                  << request.target.constData();
    return ServerReply::json(404, R"({"message":"Not Found"})");
}

} // namespace pellans::test
