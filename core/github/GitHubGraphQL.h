#pragma once

// The answers of GitHub's GraphQL API as the GitHub source reads them, the mapping of a
// pull request, issue or discussion to an Item, and the fragment texts the item queries
// embed.
//
// Answers are read strictly: members with other names are ignored and null counts as
// absent, but a required member that is missing, or any member of the wrong JSON type
// (a URL or date that does not parse included), throws DecodeError for the whole answer.

#include "core/model/Item.h"
#include "core/support/Json.h"
#include "core/support/Url.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace pellans {

namespace GraphQLJson {

// The member's value read by T::decode; nothing when missing or null.
template <typename T>
std::optional<T> optionalMember(const JsonObjectReader& reader, QLatin1StringView key) {
    if (!reader.has(key))
        return std::nullopt;
    return T::decode(reader.value(key), reader.pathOf(key));
}

// A JSON array whose null elements stay absent.
template <typename T>
QList<std::optional<T>> optionalElements(const QJsonValue& json, const JsonPath& path) {
    if (!json.isArray())
        throwTypeMismatch(path, QStringLiteral("an array"), json);
    QList<std::optional<T>> values;
    qsizetype i = 0;
    for (const QJsonValue& element : json.toArray()) {
        if (element.isNull())
            values.append(std::nullopt);
        else
            values.append(T::decode(element, path.index(i)));
        ++i;
    }
    return values;
}

// A JSON array of values that must all be there.
template <typename T>
QList<T> elements(const QJsonValue& json, const JsonPath& path) {
    if (!json.isArray())
        throwTypeMismatch(path, QStringLiteral("an array"), json);
    QList<T> values;
    qsizetype i = 0;
    for (const QJsonValue& element : json.toArray()) {
        values.append(T::decode(element, path.index(i)));
        ++i;
    }
    return values;
}

} // namespace GraphQLJson

// One entry of an answer's "errors".
struct GraphQLError {
    std::optional<QString> type;
    // The alias the error belongs to: the first element of its "path" when that is a text.
    // A path of another shape never makes the answer unreadable; it only leaves this out.
    std::optional<QString> field;

    static GraphQLError decode(const QJsonValue& json, const JsonPath& path);

    friend bool operator==(const GraphQLError&, const GraphQLError&) = default;
};

// The envelope of every answer: what each alias of the query gave, and the errors.
template <typename T>
struct GraphQLBody {
    // Alias to value; an alias answered with null is there without a value.
    std::optional<QMap<QString, std::optional<T>>> data;
    std::optional<QList<GraphQLError>> errors;

    // Whether GitHub refused part of the query for its rate limit. GitHub names that error
    // type both "RATE_LIMITED" and "RATE_LIMIT".
    bool isRateLimited() const {
        if (!errors)
            return false;
        for (const GraphQLError& error : *errors) {
            if (error.type == QStringLiteral("RATE_LIMITED") ||
                error.type == QStringLiteral("RATE_LIMIT"))
                return true;
        }
        return false;
    }

    // The value under an alias; null when there is no data, no such alias, or it is null.
    const T* value(const QString& alias) const {
        if (!data)
            return nullptr;
        const auto it = data->constFind(alias);
        if (it == data->cend() || !it.value())
            return nullptr;
        return &*it.value();
    }

    static GraphQLBody decode(const QJsonValue& json, const JsonPath& path) {
        const JsonObjectReader reader(json, path);
        GraphQLBody body;
        if (reader.has(QLatin1StringView("data"))) {
            const JsonPath dataPath = reader.pathOf(u"data");
            const QJsonValue dataJson = reader.value(QLatin1StringView("data"));
            if (!dataJson.isObject())
                throwTypeMismatch(dataPath, QStringLiteral("an object"), dataJson);
            const QJsonObject object = dataJson.toObject();
            QMap<QString, std::optional<T>> data;
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (it.value().isNull())
                    data.insert(it.key(), std::nullopt);
                else
                    data.insert(it.key(), T::decode(it.value(), dataPath.key(it.key())));
            }
            body.data = std::move(data);
        }
        if (reader.has(QLatin1StringView("errors")))
            body.errors = GraphQLJson::elements<GraphQLError>(
                reader.value(QLatin1StringView("errors")), reader.pathOf(u"errors"));
        return body;
    }

    // The answer in the body bytes; throws DecodeError when they are not a readable answer.
    static GraphQLBody parse(const QByteArray& bytes) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throwDataCorrupted(JsonPath(), QStringLiteral("Not JSON: ") + error.errorString());
        if (!document.isObject())
            throwTypeMismatch(JsonPath(), QStringLiteral("an object"),
                              QJsonValue(document.array()));
        return decode(document.object(), JsonPath());
    }

    // The same; nothing when the bytes are not a readable answer.
    static std::optional<GraphQLBody> read(const QByteArray& bytes) {
        try {
            return parse(bytes);
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }

    friend bool operator==(const GraphQLBody&, const GraphQLBody&) = default;
};

// One pull request, issue or discussion as the fragments ask for it. Every member may be
// absent: a node of a kind the fragments do not cover arrives as an empty object.
struct Node {
    struct Repository {
        // "owner/name".
        QString nameWithOwner;
        static Repository decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const Repository&, const Repository&) = default;
    };

    struct NodeAuthor {
        QString login;
        Url avatarUrl;
        static NodeAuthor decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const NodeAuthor&, const NodeAuthor&) = default;
    };

    // The counts of a pull request's status checks.
    struct Contexts {
        struct CountByState {
            QString state;
            qint64 count = 0;
            static CountByState decode(const QJsonValue& json, const JsonPath& path);
            friend bool operator==(const CountByState&, const CountByState&) = default;
        };

        qint64 checkRunCount = 0;
        std::optional<QList<CountByState>> checkRunCountsByState;
        qint64 statusContextCount = 0;
        std::optional<QList<CountByState>> statusContextCountsByState;

        // Passed of total: successful, neutral and skipped check runs and successful status
        // contexts pass; every other state only counts toward the total. None without
        // contexts or when the total is not above 0.
        static std::optional<Checks> checks(const std::optional<Contexts>& contexts);

        static Contexts decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const Contexts&, const Contexts&) = default;
    };

    // The combined state of a pull request's status checks.
    struct Rollup {
        QString state;
        std::optional<Contexts> contexts;
        static Rollup decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const Rollup&, const Rollup&) = default;
    };

    template <typename T>
    struct Connection {
        std::optional<QList<std::optional<T>>> nodes;

        static Connection decode(const QJsonValue& json, const JsonPath& path) {
            const JsonObjectReader reader(json, path);
            Connection connection;
            if (reader.has(QLatin1StringView("nodes")))
                connection.nodes = GraphQLJson::optionalElements<T>(
                    reader.value(QLatin1StringView("nodes")), reader.pathOf(u"nodes"));
            return connection;
        }
        friend bool operator==(const Connection&, const Connection&) = default;
    };

    // A user as far as the fragments ask: whether it is the signed-in user.
    struct Viewer {
        std::optional<bool> isViewer;
        static Viewer decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const Viewer&, const Viewer&) = default;
    };

    // A team asked for a review has no isViewer: only users are asked for it.
    struct ReviewRequest {
        std::optional<Viewer> requestedReviewer;
        static ReviewRequest decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const ReviewRequest&, const ReviewRequest&) = default;
    };

    struct NodeLabel {
        QString name;
        QString color;
        static NodeLabel decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const NodeLabel&, const NodeLabel&) = default;
    };

    // GitHub's "__typename": "Issue", "Discussion"; pull requests are not asked for one.
    std::optional<QString> typeName;
    std::optional<Url> url;
    std::optional<qint64> number;
    std::optional<QString> title;
    std::optional<Repository> repository;
    std::optional<QString> state;
    std::optional<bool> isDraft;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> mergedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> headRefOid;
    std::optional<QString> reviewDecision;
    std::optional<Rollup> statusCheckRollup;
    std::optional<Connection<ReviewRequest>> reviewRequests;
    std::optional<NodeAuthor> author;
    std::optional<bool> viewerDidAuthor;
    std::optional<QString> stateReason;
    std::optional<Connection<NodeLabel>> labels;
    std::optional<Connection<Viewer>> assignees;
    std::optional<bool> closed;
    std::optional<bool> isAnswered;

    // The item this node shows; none when it lacks what an item needs (an empty node, a
    // node without a state that is no discussion, …). A node without a type name is a pull
    // request.
    std::optional<Item> item() const;

    static Node decode(const QJsonValue& json, const JsonPath& path);
    friend bool operator==(const Node&, const Node&) = default;
};

// The value of one search alias.
struct Search {
    struct PageInfo {
        bool hasNextPage = false;
        std::optional<QString> endCursor;
        static PageInfo decode(const QJsonValue& json, const JsonPath& path);
        friend bool operator==(const PageInfo&, const PageInfo&) = default;
    };

    std::optional<qint64> issueCount;
    QList<std::optional<Node>> nodes;
    std::optional<PageInfo> pageInfo;

    static Search decode(const QJsonValue& json, const JsonPath& path);
    friend bool operator==(const Search&, const Search&) = default;
};

// The value of one alias of the thread-subject query, read three ways: as the node a
// resource alias gives, as the discussion a repository alias gives, and as the nodes a
// discussion search gives.
struct SubjectFound {
    Node node;
    std::optional<Node> discussion;
    std::optional<QList<std::optional<Node>>> nodes;

    static SubjectFound decode(const QJsonValue& json, const JsonPath& path);
    friend bool operator==(const SubjectFound&, const SubjectFound&) = default;
};

// GitHub's values to ours; none for a value that is not in the table (GitHub adds values
// from time to time, and an unknown one must not break the list).
std::optional<CiStatus> ciStatusFor(const QString& rollupState);
std::optional<ReviewDecision> reviewDecisionFor(const QString& reviewDecision);
std::optional<CloseReason> closeReasonFor(const QString& stateReason);

// The fragments "item" (pull requests) and "issue", in one text.
const QString& itemFragments();
// The fragment "discussion".
const QString& discussionFragment();

} // namespace pellans
