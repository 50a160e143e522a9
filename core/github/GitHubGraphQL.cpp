/*
 * Decodes GitHub GraphQL answers into Node, Search and SubjectFound values and turns a Node into
 * an Item. Each decode wraps its JSON in a JsonObjectReader at a path, reads required and optional
 * members, and nests member decoders through optionalMember and optionalElements. Node::item
 * chooses by __typename between discussion, issue and pull request. It checks the common fields
 * before commonItem dereferences them. Lookup tables map GitHub's enum strings to CiStatus,
 * ReviewDecision and CloseReason. The fragment functions hold the query text that asks for the
 * fields these decoders read.
 */
#include "core/github/GitHubGraphQL.h"

#include <QHash>
#include <QStringList>
#include <QtNumeric>

using namespace Qt::StringLiterals;

namespace pellans {

using GraphQLJson::optionalElements;
using GraphQLJson::optionalMember;

// No member is required here, so an error object of any shape yields a GraphQLError with whatever
// type and alias it carries.
GraphQLError GraphQLError::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    GraphQLError error;
    error.type = reader.optional<QString>("type"_L1);
    // GitHub puts the alias first in the path; anything else there only means no alias.
    const QJsonValue errorPath = reader.value("path"_L1);
    if (errorPath.isArray()) {
        const QJsonArray elements = errorPath.toArray();
        if (!elements.isEmpty() && elements.first().isString())
            error.field = elements.first().toString();
    }
    return error;
}

Node::Repository Node::Repository::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Repository{reader.required<QString>("nameWithOwner"_L1)};
}

Node::NodeAuthor Node::NodeAuthor::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return NodeAuthor{reader.required<QString>("login"_L1), reader.required<Url>("avatarUrl"_L1)};
}

Node::Contexts::CountByState Node::Contexts::CountByState::decode(const QJsonValue& json,
                                                                  const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return CountByState{reader.required<QString>("state"_L1), reader.required<qint64>("count"_L1)};
}

Node::Contexts Node::Contexts::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    Contexts contexts;
    contexts.checkRunCount = reader.required<qint64>("checkRunCount"_L1);
    // The by-state lists are read only when present and otherwise stay empty, while both totals
    // are required.
    if (reader.has("checkRunCountsByState"_L1))
        contexts.checkRunCountsByState = GraphQLJson::elements<CountByState>(
            reader.value("checkRunCountsByState"_L1), reader.pathOf(u"checkRunCountsByState"));
    contexts.statusContextCount = reader.required<qint64>("statusContextCount"_L1);
    if (reader.has("statusContextCountsByState"_L1))
        contexts.statusContextCountsByState =
            GraphQLJson::elements<CountByState>(reader.value("statusContextCountsByState"_L1),
                                                reader.pathOf(u"statusContextCountsByState"));
    return contexts;
}

std::optional<Checks> Node::Contexts::checks(const std::optional<Contexts>& contexts) {
    if (!contexts)
        return std::nullopt;
    // The counts are GitHub's numbers: sums beyond 64 bits are no counts at all.
    qint64 total = 0;
    // The total adds check runs and status contexts. Zero, a negative total or an overflowing sum
    // gives no Checks at all, rather than a zero-of-zero count.
    if (qAddOverflow(contexts->checkRunCount, contexts->statusContextCount, &total) || total <= 0)
        return std::nullopt;
    qint64 passed = 0;
    for (const CountByState& entry :
         contexts->checkRunCountsByState.value_or(QList<CountByState>())) {
        // A check run passes when it succeeded, was neutral or was skipped, while a status context
        // passes only on SUCCESS. Three runs (SUCCESS 2, SKIPPED 1) and two contexts (SUCCESS 1)
        // give Checks{4, 5}.
        if (entry.state == u"SUCCESS"_s || entry.state == u"NEUTRAL"_s ||
            entry.state == u"SKIPPED"_s) {
            if (qAddOverflow(passed, entry.count, &passed))
                return std::nullopt;
        }
    }
    for (const CountByState& entry :
         contexts->statusContextCountsByState.value_or(QList<CountByState>())) {
        // && short-circuits, so only SUCCESS entries are added, and an overflow there still gives
        // no Checks.
        if (entry.state == u"SUCCESS"_s && qAddOverflow(passed, entry.count, &passed))
            return std::nullopt;
    }
    return Checks{passed, total};
}

Node::Rollup Node::Rollup::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Rollup{reader.required<QString>("state"_L1),
                  optionalMember<Contexts>(reader, "contexts"_L1)};
}

Node::Viewer Node::Viewer::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return Viewer{reader.optional<bool>("isViewer"_L1)};
}

Node::ReviewRequest Node::ReviewRequest::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return ReviewRequest{optionalMember<Viewer>(reader, "requestedReviewer"_L1)};
}

Node::NodeLabel Node::NodeLabel::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return NodeLabel{reader.required<QString>("name"_L1), reader.required<QString>("color"_L1)};
}

// Every member is optional because one decoder serves pull requests, issues and discussions, whose
// fragments ask for different fields; Node::item decides which of them it needs.
Node Node::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    Node node;
    node.typeName = reader.optional<QString>("__typename"_L1);
    node.url = reader.optional<Url>("url"_L1);
    node.number = reader.optional<qint64>("number"_L1);
    node.title = reader.optional<QString>("title"_L1);
    node.repository = optionalMember<Repository>(reader, "repository"_L1);
    node.state = reader.optional<QString>("state"_L1);
    node.isDraft = reader.optional<bool>("isDraft"_L1);
    node.updatedAt = reader.optional<QDateTime>("updatedAt"_L1);
    node.mergedAt = reader.optional<QDateTime>("mergedAt"_L1);
    node.closedAt = reader.optional<QDateTime>("closedAt"_L1);
    node.headRefOid = reader.optional<QString>("headRefOid"_L1);
    node.reviewDecision = reader.optional<QString>("reviewDecision"_L1);
    node.statusCheckRollup = optionalMember<Rollup>(reader, "statusCheckRollup"_L1);
    node.reviewRequests = optionalMember<Connection<ReviewRequest>>(reader, "reviewRequests"_L1);
    node.author = optionalMember<NodeAuthor>(reader, "author"_L1);
    node.viewerDidAuthor = reader.optional<bool>("viewerDidAuthor"_L1);
    node.stateReason = reader.optional<QString>("stateReason"_L1);
    node.labels = optionalMember<Connection<NodeLabel>>(reader, "labels"_L1);
    node.assignees = optionalMember<Connection<Viewer>>(reader, "assignees"_L1);
    node.closed = reader.optional<bool>("closed"_L1);
    node.isAnswered = reader.optional<bool>("isAnswered"_L1);
    return node;
}

namespace {

std::optional<Author> authorOf(const Node& node) {
    if (!node.author)
        return std::nullopt;
    return Author{node.author->login, node.author->avatarUrl};
}

// What every kind takes from the node; the caller has checked that they are there.
Item commonItem(const Node& node, ItemKind kind) {
    Item item;
    item.kind = kind;
    item.url = *node.url;
    item.number = *node.number;
    item.title = *node.title;
    item.repository = node.repository->nameWithOwner;
    item.updatedAt = *node.updatedAt;
    item.author = authorOf(node);
    return item;
}

std::optional<Item> discussionItem(const Node& node) {
    if (!node.url || !node.number || !node.title || !node.repository || !node.updatedAt)
        return std::nullopt;
    Item item = commonItem(node, ItemKind::discussion);
    // A missing closed counts as open, since only an explicit true closes; finishedAt is set only
    // then, and stays empty if closedAt was not sent.
    const bool closed = node.closed == true;
    item.state = closed ? ItemState::closed : ItemState::open;
    if (closed)
        item.finishedAt = node.closedAt;
    // answered is only ever set to true; a false or missing isAnswered leaves the Item's default.
    if (node.isAnswered == true)
        item.answered = true;
    return item;
}

void setPullRequestFields(const Node& node, Item& item) {
    // Node::item has already checked that state is present.
    const QString& state = *node.state;
    if (state == u"MERGED"_s) {
        item.state = ItemState::merged;
        item.finishedAt = node.mergedAt;
    } else if (state == u"CLOSED"_s) {
        item.state = ItemState::closed;
        item.finishedAt = node.closedAt;
    } else {
        // Any state other than MERGED or CLOSED, OPEN included, is open, or draft when isDraft is
        // true.
        item.state = node.isDraft == true ? ItemState::draft : ItemState::open;
    }
    item.headCommitId = node.headRefOid;
    if (node.statusCheckRollup) {
        item.ciStatus = ciStatusFor(node.statusCheckRollup->state);
        // contexts is not in itemFragments' rollup selection, so nodes fetched with that fragment
        // carry no Checks.
        item.checks = Node::Contexts::checks(node.statusCheckRollup->contexts);
    }
    if (node.reviewDecision)
        item.reviewDecision = reviewDecisionFor(*node.reviewDecision);
    bool askedPersonally = false;
    if (node.reviewRequests && node.reviewRequests->nodes) {
        // Only a request naming the signed-in user counts; a reviewer that is not a User decodes
        // without isViewer and is passed over.
        for (const auto& request : *node.reviewRequests->nodes) {
            if (request && request->requestedReviewer &&
                request->requestedReviewer->isViewer == true)
                askedPersonally = true;
        }
    }
    item.reviewRequestedFromViewer = askedPersonally;
    item.authoredByViewer = node.viewerDidAuthor;
}

void setIssueFields(const Node& node, Item& item) {
    // Any state but CLOSED is open.
    const bool closed = *node.state == u"CLOSED"_s;
    item.state = closed ? ItemState::closed : ItemState::open;
    if (closed) {
        item.finishedAt = node.closedAt;
        std::optional<CloseReason> reason;
        if (node.stateReason)
            reason = closeReasonFor(*node.stateReason);
        // A closed issue always gets a reason: a missing or unrecognised stateReason counts as
        // completed.
        item.closeReason = reason.value_or(CloseReason::completed);
    }
    if (node.labels && node.labels->nodes) {
        QList<Label> labels;
        for (const auto& label : *node.labels->nodes) {
            // Null entries are skipped, and an issue without any non-null label keeps labels unset
            // rather than holding an empty list.
            if (label)
                labels.append(Label{label->name, label->color});
        }
        if (!labels.isEmpty())
            item.labels = std::move(labels);
    }
    bool assigned = false;
    if (node.assignees && node.assignees->nodes) {
        for (const auto& assignee : *node.assignees->nodes) {
            // One entry with isViewer true is enough; null entries and a missing connection leave
            // assigned false.
            if (assignee && assignee->isViewer == true)
                assigned = true;
        }
    }
    item.assignedToViewer = assigned;
}

} // namespace

std::optional<Item> Node::item() const {
    // Discussions go first because their fragment asks for no state, which the check below
    // requires.
    if (typeName == u"Discussion"_s)
        return discussionItem(*this);
    if (!url || !number || !title || !repository || !state || !updatedAt)
        return std::nullopt;
    // Any other or missing __typename is taken as a pull request, whose fragment does not ask for
    // __typename.
    const bool isIssue = typeName == u"Issue"_s;
    Item item = commonItem(*this, isIssue ? ItemKind::issue : ItemKind::pullRequest);
    if (isIssue)
        setIssueFields(*this, item);
    else
        setPullRequestFields(*this, item);
    return item;
}

Search::PageInfo Search::PageInfo::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    // hasNextPage is required; endCursor may be missing.
    return PageInfo{reader.required<bool>("hasNextPage"_L1),
                    reader.optional<QString>("endCursor"_L1)};
}

Search Search::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    Search search;
    search.issueCount = reader.optional<qint64>("issueCount"_L1);
    // nodes must be present, but each element decodes to an optional Node, so a null entry keeps
    // its slot empty instead of failing the page.
    search.nodes =
        optionalElements<Node>(reader.requiredValue("nodes"_L1), reader.pathOf(u"nodes"));
    search.pageInfo = optionalMember<PageInfo>(reader, "pageInfo"_L1);
    return search;
}

SubjectFound SubjectFound::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    SubjectFound found;
    // The same object is decoded as a Node, for a subject found directly, and also searched for
    // nested discussion and nodes members; the members the query did not ask for stay empty.
    found.node = Node::decode(json, path);
    found.discussion = optionalMember<Node>(reader, "discussion"_L1);
    if (reader.has("nodes"_L1))
        found.nodes = optionalElements<Node>(reader.value("nodes"_L1), reader.pathOf(u"nodes"));
    return found;
}

namespace {

// An unknown string gives nothing rather than a default. closeReasonFor's caller falls back to
// completed, while ciStatus and reviewDecision stay empty.
template <typename E>
std::optional<E> lookUp(const QHash<QString, E>& table, const QString& value) {
    const auto it = table.constFind(value);
    if (it == table.cend())
        return std::nullopt;
    return it.value();
}

} // namespace

std::optional<CiStatus> ciStatusFor(const QString& rollupState) {
    // ERROR counts as failing and EXPECTED as pending, so five rollup states map onto three
    // statuses.
    static const QHash<QString, CiStatus> table{
        {u"SUCCESS"_s, CiStatus::passing},  {u"FAILURE"_s, CiStatus::failing},
        {u"ERROR"_s, CiStatus::failing},    {u"PENDING"_s, CiStatus::pending},
        {u"EXPECTED"_s, CiStatus::pending},
    };
    return lookUp(table, rollupState);
}

std::optional<ReviewDecision> reviewDecisionFor(const QString& reviewDecision) {
    static const QHash<QString, ReviewDecision> table{
        {u"APPROVED"_s, ReviewDecision::approved},
        {u"CHANGES_REQUESTED"_s, ReviewDecision::changesRequested},
        {u"REVIEW_REQUIRED"_s, ReviewDecision::reviewRequired},
    };
    return lookUp(table, reviewDecision);
}

std::optional<CloseReason> closeReasonFor(const QString& stateReason) {
    static const QHash<QString, CloseReason> table{
        {u"COMPLETED"_s, CloseReason::completed},
        {u"NOT_PLANNED"_s, CloseReason::notPlanned},
        {u"DUPLICATE"_s, CloseReason::duplicate},
    };
    return lookUp(table, stateReason);
}

// Built on the first call and reused afterwards; the label count comes from Item::labelsPerIssue,
// so the query asks for as many labels per issue as Item allows.
const QString& itemFragments() {
    static const QString text =
        QStringList{
            u"fragment item on PullRequest {"_s,
            u"  url number title repository { nameWithOwner }"_s,
            u"  state isDraft updatedAt mergedAt closedAt headRefOid reviewDecision"_s,
            u"  statusCheckRollup { state }"_s,
            u"  viewerDidAuthor"_s,
            u"  author { login avatarUrl(size: 40) }"_s,
            u"  reviewRequests(first: 100) { nodes { requestedReviewer { ... on User { isViewer } } } }"_s,
            u"}"_s,
            u"fragment issue on Issue {"_s,
            u"  __typename url number title repository { nameWithOwner }"_s,
            u"  state stateReason updatedAt closedAt"_s,
            u"  author { login avatarUrl(size: 40) }"_s,
            u"  labels(first: "_s + QString::number(Item::labelsPerIssue) +
                u") { nodes { name color } }"_s,
            u"  assignees(first: 10) { nodes { isViewer } }"_s,
            u"}"_s,
        }
            .join(u'\n');
    return text;
}

// This fragment and the issue fragment ask for __typename, which Node::item routes on; it has
// closed and isAnswered in place of a state.
const QString& discussionFragment() {
    static const QString text =
        QStringList{
            u"fragment discussion on Discussion {"_s,
            u"  __typename url number title repository { nameWithOwner }"_s,
            u"  updatedAt closed closedAt isAnswered"_s,
            u"  author { login avatarUrl(size: 40) }"_s,
            u"}"_s,
        }
            .join(u'\n');
    return text;
}

} // namespace pellans
