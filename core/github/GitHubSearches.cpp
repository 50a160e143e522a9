// The search Pellans: every query of every Pellan is one paged search, and the searches
// of all Pellans share one GraphQL request per pass.

#include "core/github/GitHubSourceParts.h"
#include "core/support/Logging.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Ends every search text: newest first, the order the lists show.
const QString sortSuffix = u" sort:updated-desc"_s;

// The key names a search within one request. The first query of the Pellan at position 2 gets "2"
// and its third query gets "2_2". searchQuery and apply add the prefixes f, q and a, so keys must
// stay distinct within one request.
QString searchKey(qsizetype pellan, qsizetype query) {
    if (query == 0)
        return QString::number(pellan);
    return QString::number(pellan) + u'_' + QString::number(query);
}

// Keeps node order, and skips null nodes and nodes from which item() gives nothing.
QList<Item> itemsOf(const QList<std::optional<Node>>& nodes) {
    QList<Item> items;
    for (const auto& node : nodes) {
        if (!node)
            continue;
        if (auto item = node->item())
            items.append(std::move(*item));
    }
    return items;
}

// Applies one answer to the searches of its pass. `pellan` names the search's Pellan in
// the log.
void apply(const GraphQLBody<Search>& body, GitHubSourceParts::PagedSearch& search,
           const QString& pellan) {
    // The field for this search is f plus its key, as searchQuery named it in the request.
    const Search* answer = body.value(u"f"_s + search.key);
    if (!answer) {
        qCWarning(pellansGitHubLog).noquote().nospace()
            << "Searching GitHub for the Pellan \"" << pellan << "\" failed ("
            << enumText(SourceFailure::other) << "): the answer holds no result for its search "
            << search.key;
        // Marking the search done takes it out of every later pass. Its failure then fails its
        // whole Pellan when the results are built.
        search.done = true;
        search.failure = SourceFailure::other;
        return;
    }
    // Nodes pile up over the pages. issueCount is GitHub's total, which search later compares with
    // the nodes held to tell whether more exist.
    search.nodes.append(answer->nodes);
    search.issueCount = answer->issueCount.value_or(0);
    // The cursor is cleared first so that a page without a next page leaves none. An empty page
    // also ends the search, even when a cursor came back.
    search.after.reset();
    if (answer->pageInfo && answer->pageInfo->hasNextPage)
        search.after = answer->pageInfo->endCursor;
    search.done = !search.after || answer->nodes.isEmpty();
}

} // namespace

// Fewer than one page counts as one. More than searchCeiling / perPellan pages counts as that
// many, and the product is capped at searchCeiling again. For example, if perPellan were 30 and
// searchCeiling 1000, 0 pages would give 30 and 40 pages would clamp to 33, giving 990.
qint64 GitHubSourceParts::wantedCount(qint64 pages) {
    // Limited before multiplying, so that no page count can overflow.
    const qint64 ceilingPages = searchCeiling / Item::perPellan;
    return std::min(std::clamp<qint64>(pages, 1, ceilingPages) * Item::perPellan, searchCeiling);
}

// For example, the issues kind with "  author:me  " gives "is:issue author:me sort:updated-desc".
QString GitHubSourceParts::searchText(PellanKind kind, const QString& queryText) {
    const QString prefix = kind == PellanKind::issues ? u"is:issue"_s : u"is:pr"_s;
    return prefix + u' ' + queryText.trimmed() + sortSuffix;
}

// Every search becomes its own aliased field with its own declared variables, so searches of many
// Pellans share one request. first is the number of nodes still wanted, capped at nodesPerRequest:
// wanted 75 with 50 held asks for 25. after is declared only for a search that holds a cursor, so
// a first page sends none.
GitHubSourceParts::Query<QString>
GitHubSourceParts::searchQuery(const QList<PagedSearch>& searches) {
    QStringList declarations;
    QStringList fields;
    Query<QString> query;
    for (const PagedSearch& search : searches) {
        const QString& key = search.key;
        declarations.append(u"$q"_s + key + u": String!"_s);
        query.variables.insert(u"q"_s + key, search.query);
        const qint64 first = std::min(search.wanted - qint64(search.nodes.size()), nodesPerRequest);
        QString field = u"f"_s + key + u": search(query: $q"_s + key + u", type: ISSUE, first: "_s +
                        QString::number(first);
        if (search.after) {
            declarations.append(u"$a"_s + key + u": String!"_s);
            query.variables.insert(u"a"_s + key, *search.after);
            field += u", after: $a"_s + key;
        }
        field +=
            u") { issueCount nodes { ...item ...issue } pageInfo { hasNextPage endCursor } }"_s;
        fields.append(field);
    }
    // The spreads ...item and ...issue used in each field are defined by the fragments appended
    // after the query body.
    query.text = u"query("_s + declarations.join(u", "_s) + u") { "_s + fields.join(u' ') +
                 u" }\n"_s + itemFragments();
    return query;
}

// Runs the static search with this object's fields.
QCoro::Task<QMap<QString, SourceResult>>
GitHubSourceParts::searchResults(QList<Pellan> pellans, QMap<QString, qint64> pages,
                                 std::stop_token stop) const {
    return search(fields_, std::move(pellans), std::move(pages), std::move(stop));
}

// Pages every search of every Pellan together. Each pass sends one request holding the searches
// still short of their wanted count, then applies each answer. A failed request fails every search
// of that pass and ends the paging. Afterwards each Pellan's searches are merged into one
// SourceResult.
QCoro::Task<QMap<QString, SourceResult>> GitHubSourceParts::search(FieldsRef fields,
                                                                   QList<Pellan> pellans,
                                                                   QMap<QString, qint64> pages,
                                                                   std::stop_token stop) {
    // The searches of all Pellans in one list; each Pellan's are found by their positions.
    QList<PagedSearch> searches;
    // The id of each search's Pellan, for the log.
    QList<QString> pellanOf;
    // For each Pellan, the positions of its searches in searches.
    QList<QList<qsizetype>> searchesOf;
    // Each Pellan has one wanted count, shared by all its searches. A Pellan missing from pages
    // gets one page's worth.
    QList<qint64> wanted;
    for (qsizetype p = 0; p < pellans.size(); ++p) {
        const Pellan& pellan = pellans.at(p);
        wanted.append(wantedCount(pages.value(pellan.id, 1)));
        QList<qsizetype> positions;
        for (qsizetype q = 0; q < pellan.queries.size(); ++q) {
            PagedSearch paged;
            paged.key = searchKey(p, q);
            paged.query = searchText(pellan.kind, pellan.queries.at(q).text);
            paged.wanted = wanted.last();
            positions.append(searches.size());
            searches.append(std::move(paged));
            pellanOf.append(pellan.id);
        }
        searchesOf.append(positions);
    }

    // The first pass holds every search.
    QList<qsizetype> pass;
    for (qsizetype i = 0; i < searches.size(); ++i)
        pass.append(i);
    while (!pass.isEmpty()) {
        QList<PagedSearch> passSearches;
        for (const qsizetype i : pass)
            passSearches.append(searches.at(i));
        // The query is built from copies of only this pass's searches, so the request asks nothing
        // of searches that have finished.
        const Query<QString> query = searchQuery(passSearches);
        // The log purpose names each Pellan in the pass once, even when several of its queries are
        // in it.
        QList<QString> searched;
        for (const qsizetype i : pass) {
            const QString named = u'"' + pellanOf.at(i) + u'"';
            if (!searched.contains(named))
                searched.append(named);
        }
        const QString purpose = u"Searching GitHub for the Pellans "_s + searched.join(u", "_s);
        const GraphQLResult<Search> answer =
            co_await graphQL<Search>(fields, purpose, query.text, fromText(query.variables), stop);
        // The failure goes only to searches in this pass. Searches that finished earlier keep
        // their nodes, but any failed search fails its Pellan below.
        if (const auto* failure = std::get_if<SourceFailure>(&answer)) {
            for (const qsizetype i : pass)
                searches[i].failure = *failure;
            break;
        }
        const auto& body = std::get<GraphQLBody<Search>>(answer);
        QList<qsizetype> next;
        // A search goes on to the next pass only if apply left it not done and it holds fewer
        // nodes than wanted.
        for (const qsizetype i : pass) {
            apply(body, searches[i], pellanOf.at(i));
            if (!searches.at(i).done && searches.at(i).nodes.size() < searches.at(i).wanted)
                next.append(i);
        }
        pass = std::move(next);
    }

    QMap<QString, SourceResult> results;
    // A Pellan fails with the failure of its first failed search, in query order. Otherwise its
    // searches are merged.
    for (qsizetype p = 0; p < pellans.size(); ++p) {
        const Pellan& pellan = pellans.at(p);
        QList<PagedSearch> own;
        for (const qsizetype i : searchesOf.at(p))
            own.append(searches.at(i));
        std::optional<SourceFailure> failure;
        for (const PagedSearch& search : own) {
            if (search.failure) {
                failure = search.failure;
                break;
            }
        }
        if (failure) {
            results.insert(pellan.id, SourceResult::failed(*failure));
            continue;
        }
        QList<QList<Item>> lists;
        // This is set when any search holds fewer nodes than GitHub's issueCount, so more items
        // exist beyond those fetched even if the merge cut nothing.
        bool holdsFewerThanExist = false;
        for (const PagedSearch& search : own) {
            lists.append(itemsOf(search.nodes));
            if (search.nodes.size() < search.issueCount)
                holdsFewerThanExist = true;
        }
        // For example, two searches of 30 items each with wanted 50: if 55 of them are distinct,
        // the merge keeps the 50 newest and reports a cut.
        Merged merged = mergeSearchItems(pellan.queries, lists, wanted.at(p));
        const bool moreExist = merged.cut || holdsFewerThanExist;
        // With a single page wanted, no item can lie beyond the first page, so the marking is
        // skipped.
        if (wanted.at(p) > Item::perPellan)
            merged.items = markBeyondFirstPage(std::move(merged.items), pellan.queries, own);
        std::optional<CutOff> cutOff;
        // wantedCount never goes past searchCeiling, so at the ceiling more pages cannot widen the
        // list and the cut-off is stops. Below it, the cut-off is loadMore.
        if (moreExist)
            cutOff = wanted.at(p) >= searchCeiling ? CutOff::stops(wanted.at(p))
                                                   : CutOff::loadMore(wanted.at(p));
        results.insert(pellan.id, SourceResult::items(std::move(merged.items), cutOff));
    }
    co_return results;
}

// Marks team review requests in every list, joins the lists without duplicate URLs, sorts newest
// first by updatedAt, and cuts the result to wanted. A single list is returned in GitHub's order
// and is never cut.
GitHubSourceParts::Merged GitHubSourceParts::mergeSearchItems(const QList<GitHubQuery>& queries,
                                                              const QList<QList<Item>>& lists,
                                                              qint64 wanted) {
    // A review-request search also finds the pull requests a team of the user was asked
    // to review; those not asked of the user personally are marked as team requests.
    QSet<Url> teamRequests;
    // Only positions present in both queries and lists are checked for review requests.
    for (qsizetype q = 0; q < std::min(queries.size(), lists.size()); ++q) {
        if (!queries.at(q).findsReviewRequests)
            continue;
        for (const Item& item : lists.at(q)) {
            if (item.reviewRequestedFromViewer != true)
                teamRequests.insert(item.url);
        }
    }
    // The mark is applied by URL across all lists, so the same pull request found by another query
    // is marked too.
    QList<QList<Item>> marked = lists;
    for (QList<Item>& list : marked) {
        for (Item& item : list) {
            if (teamRequests.contains(item.url))
                item.reviewRequestedFromTeam = true;
        }
    }

    // One search keeps GitHub's own order.
    if (marked.size() == 1)
        return Merged{marked.first(), false};

    // The first copy of a URL wins, taken in list order. stable_sort then keeps that order among
    // items with equal updatedAt.
    QList<Item> joined;
    QSet<Url> seen;
    for (const QList<Item>& list : std::as_const(marked)) {
        for (const Item& item : list) {
            if (seen.contains(item.url))
                continue;
            seen.insert(item.url);
            joined.append(item);
        }
    }
    std::stable_sort(joined.begin(), joined.end(),
                     [](const Item& a, const Item& b) { return a.updatedAt > b.updatedAt; });
    // For example, wanted 50 with 55 distinct items keeps the 50 newest and sets cut. A negative
    // wanted empties the list.
    const bool cut = joined.size() > wanted;
    if (cut)
        joined.resize(qsizetype(std::max<qint64>(wanted, 0)));
    return Merged{joined, cut};
}

// Rebuilds what a single page would have shown. It merges each search's first perPellan nodes
// exactly as search does for one page, then marks every item not in that result as beyond the
// first page. Items stay in their given order.
QList<Item> GitHubSourceParts::markBeyondFirstPage(QList<Item> items,
                                                   const QList<GitHubQuery>& queries,
                                                   const QList<PagedSearch>& searches) {
    QList<QList<Item>> firstNodes;
    for (const PagedSearch& search : searches)
        firstNodes.append(itemsOf(search.nodes.mid(0, qsizetype(Item::perPellan))));
    QSet<Url> firstPage;
    for (const Item& item : mergeSearchItems(queries, firstNodes, Item::perPellan).items)
        firstPage.insert(item.url);
    for (Item& item : items) {
        if (!firstPage.contains(item.url))
            item.beyondFirstPage = true;
    }
    return items;
}

} // namespace pellans
