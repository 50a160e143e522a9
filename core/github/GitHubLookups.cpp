// Looking items up by their web pages, and the check counts of pull requests.

#include "core/github/GitHubSourceParts.h"
#include "core/support/Logging.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The counts of every state without listing a single context.
const QString rollupSelection =
    QStringList{
        u"statusCheckRollup { state contexts(first: 0) {"_s,
        u"  checkRunCount checkRunCountsByState { state count }"_s,
        u"  statusContextCount statusContextCountsByState { state count }"_s,
        u"} }"_s,
    }
        .join(u'\n');

// Splits the values into runs of at most size elements in their order, with the last run shorter
// and no runs at all for an empty list; for example, five values with size 2 give [0,1], [2,3] and
// [4]. It expects a size above 0.
template <typename T>
QList<QList<T>> chunked(const QList<T>& values, qsizetype size) {
    QList<QList<T>> chunks;
    for (qsizetype start = 0; start < values.size(); start += size)
        chunks.append(values.mid(start, size));
    return chunks;
}

// "query($u0: URI!, …) { <fields> }" for a chunk of URLs, with one field per URL.
GitHubSourceParts::Query<QString> urlQuery(const QList<Url>& chunk,
                                           const std::function<QString(const QString&)>& field) {
    GitHubSourceParts::Query<QString> query;
    QStringList declarations;
    QStringList fields;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const QString position = QString::number(i);
        declarations.append(u"$u"_s + position + u": URI!"_s);
        query.variables.insert(u"u"_s + position, chunk.at(i).text());
        fields.append(field(position));
    }
    query.text = u"query("_s + declarations.join(u", "_s) + u") { "_s + fields.join(u' ') + u" }"_s;
    return query;
}

// Only a pull request that has a CI status but no check counts needs the second query for its
// counts.
bool wantsDetails(const Item& item) {
    return item.kind == ItemKind::pullRequest && item.ciStatus && !item.checks;
}

} // namespace

// Each URL becomes the alias l<position>. The fragment texts are appended after the query because
// its spreads name them.
GitHubSourceParts::Query<QString> GitHubSourceParts::lookupQuery(const QList<Url>& chunk) {
    Query<QString> query = urlQuery(chunk, [](const QString& position) -> QString {
        return u"l"_s + position + u": resource(url: $u"_s + position + u") { ...item ...issue }"_s;
    });
    query.text += u'\n' + itemFragments();
    return query;
}

// Each URL becomes the alias c<position>. Only a pull request answers with its url and rollup; any
// other kind of resource arrives as an empty node.
GitHubSourceParts::Query<QString> GitHubSourceParts::detailsQuery(const QList<Url>& chunk) {
    return urlQuery(chunk, [](const QString& position) -> QString {
        return u"c"_s + position + u": resource(url: $u"_s + position +
               u") { ... on PullRequest { url "_s + rollupSelection + u" } }"_s;
    });
}

// Looks the URLs up in chunks of lookupChunkSize. The first chunk that fails ends the whole lookup
// with that failure, and items from earlier chunks are dropped. After that, the pull requests
// found get their check counts from details.
QCoro::Task<LookupResult> GitHubSourceParts::lookUp(FieldsRef fields, QList<Url> urls,
                                                    std::stop_token stop) {
    QList<Item> found;
    const QList<QList<Url>> chunks = chunked(urls, lookupChunkSize);
    for (const QList<Url>& chunk : chunks) {
        const Query<QString> query = lookupQuery(chunk);
        const QString purpose =
            u"Looking up "_s + QString::number(chunk.size()) + u" items on GitHub"_s;
        const GraphQLResult<Node> answer =
            co_await graphQL<Node>(fields, purpose, query.text, fromText(query.variables), stop);
        if (const auto* failure = std::get_if<SourceFailure>(&answer))
            co_return SourceFailure(*failure);
        const auto& body = std::get<GraphQLBody<Node>>(answer);
        if (!body.data) {
            qCWarning(pellansGitHubLog).noquote().nospace()
                << purpose << " failed (" << enumText(SourceFailure::other)
                << "): the answer holds no data";
            co_return SourceFailure::other;
        }
        // Errors beside the data (a deleted item, a commit) only mean that nothing is found.
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // Alias l<i> belongs to chunk.at(i). An alias that is missing or null is skipped, and
            // so is a node that item() cannot turn into an item.
            const Node* node = body.value(u"l"_s + QString::number(i));
            if (!node)
                continue;
            if (auto item = node->item())
                found.append(std::move(*item));
        }
    }

    const PullRequestDetails checked = co_await details(fields, found, std::move(stop));
    // A details failure for any found item fails the whole lookup, rather than giving items
    // without counts.
    for (const Item& item : std::as_const(found)) {
        const auto failed = checked.failures.constFind(item.url);
        if (failed != checked.failures.cend())
            co_return SourceFailure(failed.value());
    }
    co_return applyChecks(checked.rollups, std::move(found));
}

QCoro::Task<GitHubSourceParts::PullRequestDetails>
GitHubSourceParts::pullRequestDetails(QList<Item> items, std::stop_token stop) const {
    return details(fields_, std::move(items), std::move(stop));
}

// Collects each URL that wants details once. Every URL ends up with a rollup, a failure, or
// neither; neither happens when GitHub gave no rollup or answered NOT_FOUND.
QCoro::Task<GitHubSourceParts::PullRequestDetails>
GitHubSourceParts::details(FieldsRef fields, QList<Item> items, std::stop_token stop) {
    QList<Url> urls;
    QSet<Url> seen;
    for (const Item& item : std::as_const(items)) {
        if (!wantsDetails(item) || seen.contains(item.url))
            continue;
        seen.insert(item.url);
        urls.append(item.url);
    }
    // Sorting makes the chunks, and so the queries, the same for any order of the items.
    std::sort(urls.begin(), urls.end());

    PullRequestDetails result;
    const QList<QList<Url>> chunks = chunked(urls, detailsChunkSize);
    for (const QList<Url>& chunk : chunks) {
        const Query<QString> query = detailsQuery(chunk);
        const QString purpose = u"Asking GitHub for the checks of "_s +
                                QString::number(chunk.size()) + u" pull requests"_s;
        const GraphQLResult<Node> answer =
            co_await graphQL<Node>(fields, purpose, query.text, fromText(query.variables), stop);
        if (const auto* failure = std::get_if<SourceFailure>(&answer)) {
            for (const Url& url : chunk)
                result.failures.insert(url, *failure);
            // A failure of kind other touches only this chunk, so the loop goes on with the next
            // one.
            if (*failure == SourceFailure::other)
                continue;
            // Signed out, rate-limited or offline: the later chunks would fail alike.
            for (const Url& url : std::as_const(urls)) {
                if (!result.rollups.contains(url))
                    result.failures.insert(url, *failure);
            }
            break;
        }
        const auto& body = std::get<GraphQLBody<Node>>(answer);
        if (!body.data) {
            qCWarning(pellansGitHubLog).noquote().nospace()
                << purpose << " failed (" << enumText(SourceFailure::other)
                << "): the answer holds no data";
            for (const Url& url : chunk)
                result.failures.insert(url, SourceFailure::other);
            continue;
        }
        // A NOT_FOUND error only leaves that URL without a rollup. An error without a field fails
        // every URL of the chunk. An error on field "c2" fails only chunk.at(2).
        for (const GraphQLError& error : body.errors.value_or(QList<GraphQLError>())) {
            if (error.type == u"NOT_FOUND"_s)
                continue;
            QStringList failed;
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                if (!error.field || *error.field == u"c"_s + QString::number(i)) {
                    result.failures.insert(chunk.at(i), SourceFailure::other);
                    failed.append(loggedUrl(chunk.at(i)));
                }
            }
            qCWarning(pellansGitHubLog).noquote().nospace()
                << purpose << " failed (" << enumText(SourceFailure::other)
                << "): GitHub answered the error " << error.type.value_or(u"without a type"_s)
                << " for " << failed.join(u", "_s);
        }
        // A URL whose alias also had an error can end up both in rollups and in failures.
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const Node* node = body.value(u"c"_s + QString::number(i));
            if (node && node->statusCheckRollup)
                result.rollups.insert(chunk.at(i), *node->statusCheckRollup);
        }
    }
    co_return result;
}

// Each item whose URL has a rollup gets its CI status and counts replaced, and items that share a
// URL all get them. An unknown rollup state clears the CI status, and contexts without a total
// above 0 clear the counts. Items without a rollup are left as they are.
QList<Item> GitHubSourceParts::applyChecks(const QMap<Url, Node::Rollup>& rollups,
                                           QList<Item> items) {
    for (Item& item : items) {
        const auto rollup = rollups.constFind(item.url);
        if (rollup == rollups.cend())
            continue;
        item.ciStatus = ciStatusFor(rollup->state);
        item.checks = Node::Contexts::checks(rollup->contexts);
    }
    return items;
}

} // namespace pellans
