/*
 * Scripts a GitHub that answers the REST notifications list and the GraphQL endpoint, plus
 * builders for the JSON nodes tests load into it. Tests register nodes by URL with add, search
 * results with setSearch and raw thread JSON in threads; answer then routes each request by method
 * and path to notificationsPage or graphQL. Each of those appends a Kind to log, and a non-empty
 * queue in overrides for that Kind is served first, so a test can put one unusual response ahead
 * of the normal ones. graphQL runs no real query: it finds search, resource and repository fields
 * in the query text with regular expressions and answers each alias from the registered data.
 */
#include "tests/github/FakeGitHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pellans::test {

namespace {

// Every built node shares this author and the single repository o/r.
QJsonObject author() {
    return QJsonObject{{u"login"_s, u"mona"_s},
                       {u"avatarUrl"_s, u"https://avatars.githubusercontent.com/u/1?s=40"_s}};
}

QJsonObject repository() {
    return QJsonObject{{u"nameWithOwner"_s, u"o/r"_s}};
}

// One entry of a counts-by-state list inside a rollup's contexts.
QJsonObject countOf(const char* state, qint64 count) {
    return QJsonObject{{u"state"_s, QString::fromLatin1(state)}, {u"count"_s, count}};
}

// Appends a JSON content type to any given headers and writes the object compactly.
HTTPResponse jsonResponse(int status, const QJsonObject& object, HTTPHeaders headers = {}) {
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return HTTPResponse{status, std::move(headers),
                        QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// The GraphQL error entry for an alias whose URL names no registered node, with the alias as its
// path.
QJsonObject notFound(const QString& alias) {
    return QJsonObject{{u"type"_s, u"NOT_FOUND"_s},
                       {u"path"_s, QJsonArray{alias}},
                       {u"message"_s, u"Could not resolve to a node."_s}};
}

} // namespace

// Builds an open pull request that the viewer wrote and that still needs review; unlike issue and
// discussion nodes it has no __typename, which graphQL uses to tell them apart.
QJsonObject pullRequestNode(const QString& url, qint64 number, const char* updatedAt,
                            const char* rollupState) {
    QJsonObject node{
        {u"url"_s, url},
        {u"number"_s, number},
        {u"title"_s, QString(u"Pull request "_s + QString::number(number))},
        {u"repository"_s, repository()},
        {u"state"_s, u"OPEN"_s},
        {u"isDraft"_s, false},
        {u"updatedAt"_s, QString::fromLatin1(updatedAt)},
        {u"mergedAt"_s, QJsonValue::Null},
        {u"closedAt"_s, QJsonValue::Null},
        {u"headRefOid"_s, u"abc123"_s},
        {u"reviewDecision"_s, u"REVIEW_REQUIRED"_s},
        {u"viewerDidAuthor"_s, true},
        {u"author"_s, author()},
        {u"reviewRequests"_s, QJsonObject{{u"nodes"_s, QJsonArray()}}},
    };
    // Both nullptr and an empty string give a null rollup; any other text gives a rollup with just
    // that state.
    if (QByteArrayView(rollupState).isEmpty())
        node.insert(u"statusCheckRollup"_s, QJsonValue::Null);
    else
        node.insert(u"statusCheckRollup"_s,
                    QJsonObject{{u"state"_s, QString::fromLatin1(rollupState)}});
    return node;
}

// An issue node that lists the viewer among its assignees.
QJsonObject issueNode(const QString& url, qint64 number, const char* updatedAt) {
    return QJsonObject{
        {u"__typename"_s, u"Issue"_s},
        {u"url"_s, url},
        {u"number"_s, number},
        {u"title"_s, QString(u"Issue "_s + QString::number(number))},
        {u"repository"_s, repository()},
        {u"state"_s, u"OPEN"_s},
        {u"stateReason"_s, QJsonValue::Null},
        {u"updatedAt"_s, QString::fromLatin1(updatedAt)},
        {u"closedAt"_s, QJsonValue::Null},
        {u"author"_s, author()},
        {u"labels"_s, QJsonObject{{u"nodes"_s, QJsonArray()}}},
        {u"assignees"_s, QJsonObject{{u"nodes"_s, QJsonArray{QJsonObject{{u"isViewer"_s, true}}}}}},
    };
}

// graphQL answers resource lookups for a discussion with an empty object; the full node comes only
// through the repository field.
QJsonObject discussionNode(const QString& url, qint64 number, const QString& title,
                           const char* updatedAt) {
    return QJsonObject{
        {u"__typename"_s, u"Discussion"_s},
        {u"url"_s, url},
        {u"number"_s, number},
        {u"title"_s, title},
        {u"repository"_s, repository()},
        {u"updatedAt"_s, QString::fromLatin1(updatedAt)},
        {u"closed"_s, false},
        {u"closedAt"_s, QJsonValue::Null},
        {u"isAnswered"_s, false},
        {u"author"_s, author()},
    };
}

// Totals are the sums of the per-state counts; for example 3 passed and 1 failed runs give
// checkRunCount 4.
QJsonObject rollupWithCounts(const char* state, qint64 passedRuns, qint64 failedRuns,
                             qint64 passedContexts, qint64 pendingContexts) {
    return QJsonObject{
        {u"state"_s, QString::fromLatin1(state)},
        {u"contexts"_s,
         QJsonObject{
             {u"checkRunCount"_s, passedRuns + failedRuns},
             {u"checkRunCountsByState"_s,
              QJsonArray{countOf("SUCCESS", passedRuns), countOf("FAILURE", failedRuns)}},
             {u"statusContextCount"_s, passedContexts + pendingContexts},
             {u"statusContextCountsByState"_s,
              QJsonArray{countOf("SUCCESS", passedContexts), countOf("PENDING", pendingContexts)}},
         }},
    };
}

// Kept character for character, so any comparison with it is sensitive to spacing and field order.
QString expectedItemFragments() {
    return uR"(fragment item on PullRequest {
  url number title repository { nameWithOwner }
  state isDraft updatedAt mergedAt closedAt headRefOid reviewDecision
  statusCheckRollup { state }
  viewerDidAuthor
  author { login avatarUrl(size: 40) }
  reviewRequests(first: 100) { nodes { requestedReviewer { ... on User { isViewer } } } }
}
fragment issue on Issue {
  __typename url number title repository { nameWithOwner }
  state stateReason updatedAt closedAt
  author { login avatarUrl(size: 40) }
  labels(first: 3) { nodes { name color } }
  assignees(first: 10) { nodes { isViewer } }
})"_s;
}

QString expectedDiscussionFragment() {
    return uR"(fragment discussion on Discussion {
  __typename url number title repository { nameWithOwner }
  updatedAt closed closedAt isAnswered
  author { login avatarUrl(size: 40) }
})"_s;
}

FakeGitHub::FakeGitHub(QString webOrigin, QString apiOrigin)
    : webOrigin(std::move(webOrigin))
    , apiOrigin(std::move(apiOrigin)) {}

// Nodes are keyed by their url field, so adding a node with a URL already used replaces it; a
// rollup is stored only when one is given.
void FakeGitHub::add(const QJsonObject& node, std::optional<QJsonObject> rollup) {
    const QString url = node.value(u"url"_s).toString();
    nodes_.insert(url, node);
    if (rollup)
        rollups_.insert(url, *rollup);
}

// issueCount defaults to the number of nodes but can be set apart, to report a total larger than
// the nodes that can be paged.
void FakeGitHub::setSearch(const QString& text, QList<QJsonObject> nodes,
                           std::optional<qint64> issueCount) {
    issueCounts_.insert(text, issueCount.value_or(nodes.size()));
    searches_.insert(text, std::move(nodes));
}

QString FakeGitHub::pullUrl(qint64 number) const {
    return webOrigin + u"/o/r/pull/"_s + QString::number(number);
}

QString FakeGitHub::issueUrl(qint64 number) const {
    return webOrigin + u"/o/r/issues/"_s + QString::number(number);
}

// Builds one thread in REST form; the subject URL follows the type, a discussion gets one only for
// a positive number, and any other type gets a null URL.
QByteArray FakeGitHub::thread(const QString& id, const char* type, qint64 number,
                              const char* updatedAt, const QString& title) const {
    const QString subjectType = QString::fromLatin1(type);
    QJsonValue subjectUrl = QJsonValue::Null;
    const QString repos = apiOrigin + u"/repos/o/r/"_s;
    if (subjectType == u"PullRequest"_s)
        subjectUrl = QString(repos + u"pulls/"_s + QString::number(number));
    else if (subjectType == u"Issue"_s)
        subjectUrl = QString(repos + u"issues/"_s + QString::number(number));
    else if (subjectType == u"Discussion"_s && number > 0)
        subjectUrl = QString(repos + u"discussions/"_s + QString::number(number));
    else if (subjectType == u"Release"_s)
        subjectUrl = QString(repos + u"releases/1"_s);
    const QJsonObject object{
        {u"id"_s, id},
        {u"reason"_s, u"review_requested"_s},
        {u"updated_at"_s, QString::fromLatin1(updatedAt)},
        {u"unread"_s, true},
        {u"subject"_s,
         QJsonObject{{u"title"_s, title}, {u"url"_s, subjectUrl}, {u"type"_s, subjectType}}},
        {u"repository"_s,
         QJsonObject{{u"full_name"_s, u"o/r"_s},
                     {u"html_url"_s, QString(webOrigin + u"/o/r"_s)},
                     {u"owner"_s, QJsonObject{{u"login"_s, u"o"_s},
                                              {u"avatar_url"_s,
                                               u"https://avatars.githubusercontent.com/u/2"_s}}}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HTTPResponse FakeGitHub::answer(const HTTPRequest& request) {
    const QString text = request.url.text();
    // A request to another origin is recorded as a test failure but still answered, with the
    // origin cut off by its length.
    EXPECT_TRUE(text.startsWith(apiOrigin)) << text.toStdString();
    return answer(request.method, text.mid(apiOrigin.size()), request.body);
}

HTTPResponse FakeGitHub::answer(const QByteArray& method, const QString& pathAndQuery,
                                const QByteArray& body) {
    if (method == "GET" && pathAndQuery.startsWith(u"/notifications?"_s))
        return notificationsPage(pathAndQuery.mid(pathAndQuery.indexOf(u'?') + 1));
    if (method == "POST" && pathAndQuery == u"/graphql"_s)
        return graphQL(body);
    // Any other request fails the test, is logged as other and gets a 404.
    ADD_FAILURE() << "GitHub was not asked for " << method.constData() << ' '
                  << pathAndQuery.toStdString();
    log.append(Kind::other);
    return HTTPResponse{404, {}, QByteArrayLiteral(R"({"message":"Not Found"})")};
}

HTTPResponse FakeGitHub::notificationsPage(const QString& query) {
    log.append(Kind::notifications);
    // A queued notifications override is served whatever the query says.
    if (auto& queued = overrides[Kind::notifications]; !queued.empty()) {
        HTTPResponse response = queued.front();
        queued.pop_front();
        return response;
    }
    // Only the exact query the counter sends is accepted; without a page number it is page 1.
    static const QRegularExpression pageQuery(u"^all=true&per_page=50(?:&page=(\\d+))?$"_s);
    const auto match = pageQuery.match(query);
    EXPECT_TRUE(match.hasMatch()) << query.toStdString();
    const qsizetype page = match.captured(1).isEmpty() ? 1 : match.captured(1).toLongLong();
    // For example page 3 starts at thread 100; a next link is added only while threads remain past
    // this page, so 120 threads give links on pages 1 and 2 but not on 3.
    const qsizetype start = (page - 1) * 50;
    HTTPHeaders headers{{QByteArrayLiteral("X-Poll-Interval"), QByteArrayLiteral("60")}};
    if (start + 50 < threads.size()) {
        const QString next =
            apiOrigin + u"/notifications?all=true&per_page=50&page="_s + QString::number(page + 1);
        headers.append({QByteArrayLiteral("Link"), "<" + next.toUtf8() + ">; rel=\"next\""});
    }
    // mid past the end gives an empty list, so a page beyond the last one is an empty array.
    QByteArray array = "[" + threads.mid(start, 50).join(',') + "]";
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return HTTPResponse{200, std::move(headers), std::move(array)};
}

HTTPResponse FakeGitHub::graphQL(const QByteArray& body) {
    // Each request body is kept in graphQLBodies for tests to inspect.
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    graphQLBodies.append(request);
    const QString document = request.value(u"query"_s).toString();
    const QJsonObject variables = request.value(u"variables"_s).toObject();

    // The kind comes from the first letter of the first alias on a search, resource or repository
    // field: f means search, l means resources, c means details, and anything else is other.
    static const QRegularExpression firstAlias(
        u"\\b([a-z])\\d\\w*: (?:resource|search|repository)\\("_s);
    const QString prefix = firstAlias.match(document).captured(1);
    const Kind kind = prefix == u"f"_s   ? Kind::search
                      : prefix == u"l"_s ? Kind::resources
                      : prefix == u"c"_s ? Kind::details
                                         : Kind::other;
    log.append(kind);
    // The kind is logged before any override is served, so overridden answers still appear in log.
    if (auto& queued = overrides[kind]; !queued.empty()) {
        HTTPResponse response = queued.front();
        queued.pop_front();
        return response;
    }

    QJsonObject data;
    QJsonArray errors;
    const auto variable = [&](const QString& name) { return variables.value(name); };

    // The query text and the optional cursor come from variables, and the cursor is a plain
    // offset; for example after 20 with first 10 returns nodes 20 to 29 with endCursor 30.
    static const QRegularExpression searchField(
        u"(\\w+): search\\(query: \\$(\\w+), type: (?:ISSUE|DISCUSSION), first: (\\d+)"
        "(?:, after: \\$(\\w+))?\\)"_s);
    for (auto it = searchField.globalMatch(document); it.hasNext();) {
        const auto match = it.next();
        const QString text = variable(match.captured(2)).toString();
        const QList<QJsonObject> found = searches_.value(text);
        const qsizetype start =
            match.captured(4).isEmpty() ? 0 : variable(match.captured(4)).toString().toLongLong();
        const qsizetype first = match.captured(3).toLongLong();
        QJsonArray nodes;
        for (const QJsonObject& node : found.mid(start, first))
            nodes.append(node);
        // end is clamped to the number of results, so the last page's endCursor equals the total
        // and hasNextPage turns false.
        const qsizetype end = std::min(start + first, found.size());
        data.insert(
            match.captured(1),
            QJsonObject{{u"issueCount"_s, issueCounts_.value(text, found.size())},
                        {u"nodes"_s, nodes},
                        {u"pageInfo"_s, QJsonObject{{u"hasNextPage"_s, end < found.size()},
                                                    {u"endCursor"_s, QString::number(end)}}}});
    }

    static const QRegularExpression resourceField(
        u"(\\w+): resource\\(url: \\$(\\w+)\\) \\{ (\\.\\.\\. on PullRequest|\\.\\.\\.item)"_s);
    for (auto it = resourceField.globalMatch(document); it.hasNext();) {
        const auto match = it.next();
        const QString alias = match.captured(1);
        const QString url = variable(match.captured(2)).toString();
        const auto node = nodes_.constFind(url);
        // An unknown URL gives the alias null data plus a NOT_FOUND error, and the remaining
        // aliases are still answered.
        if (node == nodes_.cend()) {
            data.insert(alias, QJsonValue::Null);
            errors.append(notFound(alias));
            continue;
        }
        // A fragment spread gets the whole stored node, except for a discussion.
        if (!match.captured(3).startsWith(u"... on"_s)) {
            // The item and issue fragments select nothing of a discussion.
            const bool discussion = node->value(u"__typename"_s) == u"Discussion"_s;
            data.insert(alias, discussion ? QJsonObject() : *node);
            continue;
        }
        if (node->contains(u"__typename"_s)) { // an issue or discussion: not a pull request
            data.insert(alias, QJsonObject());
            continue;
        }
        // A pull request gets only its url and the rollup passed to add, or null when none was
        // passed.
        const auto rollup = rollups_.constFind(url);
        data.insert(alias, QJsonObject{{u"url"_s, url},
                                       {u"statusCheckRollup"_s, rollup == rollups_.cend()
                                                                    ? QJsonValue(QJsonValue::Null)
                                                                    : QJsonValue(*rollup)}});
    }

    static const QRegularExpression repositoryField(
        u"(\\w+): repository\\(owner: \\$(\\w+), name: \\$(\\w+)\\) \\{ discussion\\(number: "
        "\\$(\\w+)\\)"_s);
    // The discussion is looked up under a web-origin URL built from the owner, name and number
    // variables; when none is found the discussion is null and, unlike resource lookups, no error
    // is added.
    for (auto it = repositoryField.globalMatch(document); it.hasNext();) {
        const auto match = it.next();
        const QString url = webOrigin + u'/' + variable(match.captured(2)).toString() + u'/' +
                            variable(match.captured(3)).toString() + u"/discussions/"_s +
                            QString::number(variable(match.captured(4)).toInteger());
        const auto node = nodes_.constFind(url);
        data.insert(
            match.captured(1),
            QJsonObject{{u"discussion"_s, node == nodes_.cend() ? QJsonValue(QJsonValue::Null)
                                                                : QJsonValue(*node)}});
    }

    // errors is added only when some lookup failed; the status stays 200 either way, since the
    // failures are reported in the body.
    QJsonObject answer{{u"data"_s, data}};
    if (!errors.isEmpty())
        answer.insert(u"errors"_s, errors);
    return jsonResponse(200, answer);
}

} // namespace pellans::test
