/*
 * Reads the user's Linear inbox over GraphQL and archives or marks read its notifications in bulk.
 * The public LinearSource methods pass one shared, immutable Fields (authorization, reauthorize,
 * transport, clock) to static LinearSourceParts functions, which do the work. Every request goes
 * through send: it asks for an Authorization value, posts, lets outcome classify the answer, and
 * after a rejection asks reauthorize once for a new value and tries once more. Inbox reading
 * follows cursors up to a page limit and folds notifications into one item per issue. Bulk
 * operations list every notification, choose some with a rule, then send aliased mutations in
 * batches.
 */
#include "core/linear/LinearSource.h"

#include "core/linear/LinearSourceParts.h"
#include "core/support/Logging.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

// How one answer type is read out of the "data" member, and the test it must pass.
template <typename T>
struct LinearSourceParts::AnswerCheck {
    // Turns the "data" value into T. A decoding failure thrown here is caught in outcome and makes
    // the answer unreadable rather than escaping.
    std::function<T(const QJsonValue&, const JsonPath&)> decode;
    // Consulted only after a 2xx answer that carried data; false turns the whole answer into
    // SourceFailure::other.
    std::function<bool(const T&)> passes;
};

namespace {

// "nodes" must be present and be an array. Null elements stay in the list as nullopt, so the
// counter also advances past them and element 3 is still reported at nodes[3] when it fails to
// decode.
template <typename T>
QList<std::optional<T>> decodeNodes(const JsonObjectReader& reader) {
    const QJsonValue json = reader.requiredValue("nodes"_L1);
    const JsonPath path = reader.pathOf(u"nodes");
    if (!json.isArray())
        throwTypeMismatch(path, u"an array"_s, json);
    QList<std::optional<T>> nodes;
    qsizetype i = 0;
    for (const QJsonValue& element : json.toArray()) {
        if (element.isNull())
            nodes.append(std::nullopt);
        else
            nodes.append(T::decode(element, path.index(i)));
        ++i;
    }
    return nodes;
}

// An absent key gives nullopt instead of a decoding failure; a present key is decoded with a path
// pointing at it.
template <typename T>
std::optional<T> decodeOptional(const JsonObjectReader& reader, QLatin1StringView key) {
    if (!reader.has(key))
        return std::nullopt;
    return T::decode(reader.value(key), reader.pathOf(key));
}

// The name is required, the avatar URL optional.
LinearSourceParts::Notification::Actor decodeActor(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return {reader.required<QString>("name"_L1), reader.optional<Url>("avatarUrl"_L1)};
}

std::optional<LinearSourceParts::Notification::Actor> optionalActor(const JsonObjectReader& reader,
                                                                    QLatin1StringView key) {
    if (!reader.has(key))
        return std::nullopt;
    return decodeActor(reader.value(key), reader.pathOf(key));
}

// Only the id is optional. A missing identifier, number, title, url, team key or state name, color
// or type fails the decoding of the whole answer, not just this notification.
LinearSourceParts::Notification::Issue decodeIssue(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    LinearSourceParts::Notification::Issue issue;
    issue.id = reader.optional<QString>("id"_L1);
    issue.identifier = reader.required<QString>("identifier"_L1);
    issue.number = reader.required<qint64>("number"_L1);
    issue.title = reader.required<QString>("title"_L1);
    issue.url = reader.required<Url>("url"_L1);
    const JsonObjectReader team(reader.requiredValue("team"_L1), reader.pathOf(u"team"));
    issue.team.key = team.required<QString>("key"_L1);
    const JsonObjectReader state(reader.requiredValue("state"_L1), reader.pathOf(u"state"));
    issue.state.name = state.required<QString>("name"_L1);
    issue.state.color = state.required<QString>("color"_L1);
    issue.state.type = state.required<QString>("type"_L1);
    return issue;
}

// Gives "i0", "i1", and so on. The same names build the mutation text and its variables, and
// allSucceeded looks them up in the answer, so all three must come from this function.
QString alias(qsizetype index) {
    return u"i"_s + QString::number(index);
}

// True only while the snooze still runs: a date strictly after now. An absent date is never a
// snooze.
bool isSnoozedPast(const std::optional<QDateTime>& snoozedUntilAt, const QDateTime& now) {
    // A snooze that ends exactly now no longer hides the notification.
    return snoozedUntilAt && *snoozedUntilAt > now;
}

} // namespace

// Everything is stored once in a shared const Fields, which each LinearSourceParts function
// receives instead of the source itself.
LinearSource::LinearSource(Authorization authorization, Reauthorize reauthorize,
                           std::shared_ptr<HTTPTransport> transport, Clock now)
    : fields_(
          std::make_shared<const Fields>(Fields{std::move(authorization), std::move(reauthorize),
                                                std::move(transport), std::move(now)})) {}

// ---- Texts ----

QString LinearSourceParts::inboxQuery(bool withCursor) {
    // With a cursor the query declares $after and passes it on. The first page is sent without
    // either, and without variables.
    const QString cursorDeclaration = withCursor ? u"($after: String!)"_s : QString();
    const QString cursorArgument = withCursor ? u", after: $after"_s : QString();
    // Only IssueNotification carries an issue. Other kinds decode without one and are dropped
    // later in items.
    const QList<QString> lines{
        u"query"_s + cursorDeclaration + u" {"_s,
        u"  notifications(first: "_s + QString::number(pageSize) + cursorArgument +
            u", includeArchived: false, orderBy: createdAt) {"_s,
        u"    nodes {"_s,
        u"      __typename type createdAt readAt snoozedUntilAt"_s,
        u"      actor { name avatarUrl }"_s,
        u"      botActor { name avatarUrl userDisplayName }"_s,
        u"      externalUserActor { name avatarUrl }"_s,
        u"      ... on IssueNotification {"_s,
        u"        issue { id identifier number title url team { key } state { name color type } }"_s,
        u"      }"_s,
        u"    }"_s,
        u"    pageInfo { hasNextPage endCursor }"_s,
        u"  }"_s,
        u"}"_s,
    };
    // The lines are joined with newlines and no trailing newline.
    return lines.join(u'\n');
}

// Pages like the inbox query but asks only for what the deletion rules and mark-read need: the id,
// the read and snooze dates, and the issue's id and state type. No order is requested.
QString LinearSourceParts::everyNotificationQuery(bool withCursor) {
    return u"query"_s + (withCursor ? u"($after: String!)"_s : QString()) +
           u" {\n  notifications(first: "_s + QString::number(pageSize) +
           (withCursor ? u", after: $after"_s : QString()) +
           u", includeArchived: false) {\n"
           u"    nodes { id readAt snoozedUntilAt ... on IssueNotification { issue { id state { "
           u"type } } } }\n"
           u"    pageInfo { hasNextPage endCursor }\n"
           u"  }\n"
           u"}"_s;
}

QList<QString> LinearSourceParts::aliases(qsizetype count) {
    QList<QString> names;
    names.reserve(count);
    for (qsizetype k = 0; k < count; ++k)
        names.append(alias(k));
    return names;
}

namespace {

// For example ["i0", "i1"] gives "$i0: String!, $i1: String!".
QString declarations(const QList<QString>& aliases) {
    QList<QString> parts;
    for (const QString& a : aliases)
        parts.append(u"$"_s + a + u": String!"_s);
    return parts.join(u", "_s);
}

} // namespace

// For count 2 this gives "mutation($i0: String!, $i1: String!) {" followed by "  i0:
// notificationArchive(id: $i0) { success }", the same line for i1, and "}". Each alias answers
// under its own name in "data".
QString LinearSourceParts::archiveMutation(qsizetype count) {
    const QList<QString> names = aliases(count);
    QList<QString> lines;
    for (const QString& a : names)
        lines.append(u"  "_s + a + u": notificationArchive(id: $"_s + a + u") { success }"_s);
    return u"mutation("_s + declarations(names) + u") {\n"_s + lines.join(u'\n') + u"\n}"_s;
}

// $readAt is declared ahead of the ids, so the variables sent with this text must also hold
// "readAt". markRead adds it through its base variables.
QString LinearSourceParts::readMutation(qsizetype count) {
    const QList<QString> names = aliases(count);
    QList<QString> lines;
    for (const QString& a : names)
        lines.append(u"  "_s + a + u": notificationUpdate(id: $"_s + a +
                     u", input: { readAt: $readAt }) { success }"_s);
    return u"mutation($readAt: DateTime!, "_s + declarations(names) + u") {\n"_s +
           lines.join(u'\n') + u"\n}"_s;
}

// ---- Answers ----

LinearSourceParts::PageInfo LinearSourceParts::PageInfo::decode(const QJsonValue& json,
                                                                const JsonPath& path) {
    // hasNextPage is required; endCursor may be absent.
    const JsonObjectReader reader(json, path);
    return {reader.required<bool>("hasNextPage"_L1), reader.optional<QString>("endCursor"_L1)};
}

LinearSourceParts::Notification LinearSourceParts::Notification::decode(const QJsonValue& json,
                                                                        const JsonPath& path) {
    // createdAt is required, while the read and snooze dates and every actor are optional.
    const JsonObjectReader reader(json, path);
    Notification notification;
    notification.type = reader.required<QString>("type"_L1);
    notification.createdAt = LinearAPI::requiredDate(reader, "createdAt"_L1);
    notification.readAt = LinearAPI::optionalDate(reader, "readAt"_L1);
    notification.snoozedUntilAt = LinearAPI::optionalDate(reader, "snoozedUntilAt"_L1);
    notification.actor = optionalActor(reader, "actor"_L1);
    // Every bot field is optional, so a bot without a name is still recorded. notifier ignores
    // such a bot.
    if (reader.has("botActor"_L1)) {
        const JsonObjectReader bot(reader.value("botActor"_L1), reader.pathOf(u"botActor"));
        notification.botActor =
            BotActor{bot.optional<QString>("name"_L1), bot.optional<Url>("avatarUrl"_L1),
                     bot.optional<QString>("userDisplayName"_L1)};
    }
    notification.externalUserActor = optionalActor(reader, "externalUserActor"_L1);
    if (reader.has("issue"_L1))
        notification.issue = decodeIssue(reader.value("issue"_L1), reader.pathOf(u"issue"));
    return notification;
}

// Picks the first that applies: a user actor, then an external user, then a bot with a non-empty
// name. For a bot with name "B" and display name "D" the notifier is "D via B". Without a display
// name it is just "B". If none applies, the result is nothing.
std::optional<Notifier> LinearSourceParts::Notification::notifier() const {
    if (actor)
        return Notifier{actor->name, actor->avatarUrl};
    if (externalUserActor)
        return Notifier{externalUserActor->name, externalUserActor->avatarUrl};
    if (botActor && botActor->name && !botActor->name->isEmpty()) {
        const bool hasDisplayName =
            botActor->userDisplayName && !botActor->userDisplayName->isEmpty();
        const QString name = hasDisplayName
                                 ? *botActor->userDisplayName + u" via "_s + *botActor->name
                                 : *botActor->name;
        return Notifier{name, botActor->avatarUrl};
    }
    return std::nullopt;
}

// pageInfo may be absent. Readers treat that as the last page.
LinearSourceParts::Notifications LinearSourceParts::Notifications::decode(const QJsonValue& json,
                                                                          const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return {decodeNodes<Notification>(reader), decodeOptional<PageInfo>(reader, "pageInfo"_L1)};
}

// notifications may be absent here. The checks in inboxPage and everyNotification turn that case
// into a failure.
LinearSourceParts::NotificationsField
LinearSourceParts::NotificationsField::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return {decodeOptional<Notifications>(reader, "notifications"_L1)};
}

// The id is required, and so is the issue's id once an issue is present. The state is optional,
// and a notification without one never matches the completed rule.
LinearSourceParts::EveryNotification
LinearSourceParts::EveryNotification::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    EveryNotification notification;
    notification.id = reader.required<QString>("id"_L1);
    notification.readAt = LinearAPI::optionalDate(reader, "readAt"_L1);
    notification.snoozedUntilAt = LinearAPI::optionalDate(reader, "snoozedUntilAt"_L1);
    if (reader.has("issue"_L1)) {
        const JsonObjectReader issue(reader.value("issue"_L1), reader.pathOf(u"issue"));
        Issue value;
        value.id = issue.required<QString>("id"_L1);
        if (issue.has("state"_L1)) {
            const JsonObjectReader state(issue.value("state"_L1), issue.pathOf(u"state"));
            value.state = Issue::State{state.required<QString>("type"_L1)};
        }
        notification.issue = std::move(value);
    }
    return notification;
}

LinearSourceParts::EveryNotification::Page
LinearSourceParts::EveryNotification::Page::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return {decodeNodes<EveryNotification>(reader),
            decodeOptional<PageInfo>(reader, "pageInfo"_L1)};
}

LinearSourceParts::EveryNotificationField
LinearSourceParts::EveryNotificationField::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    return {decodeOptional<EveryNotification::Page>(reader, "notifications"_L1)};
}

// Each member of "data" is taken as one alias's answer. A null member is recorded as nullopt,
// meaning that mutation did not happen. Any other member must be an object with a boolean
// "success", or the whole answer fails to decode.
LinearSourceParts::MutationAnswer LinearSourceParts::decodeMutationAnswer(const QJsonValue& json,
                                                                          const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    MutationAnswer answer;
    for (auto it = reader.object().constBegin(); it != reader.object().constEnd(); ++it) {
        if (it.value().isNull()) {
            answer.insert(it.key(), std::nullopt);
            continue;
        }
        const JsonObjectReader entity(it.value(), reader.pathOf(it.key()));
        answer.insert(it.key(), EntityAnswer{entity.required<bool>("success"_L1)});
    }
    return answer;
}

// Checks only aliases i0 to i(count-1). A missing alias, a null one or a false success fails the
// whole batch, even if the others succeeded.
bool LinearSourceParts::allSucceeded(const MutationAnswer& answer, qsizetype count) {
    for (qsizetype k = 0; k < count; ++k) {
        const auto it = answer.constFind(alias(k));
        if (it == answer.constEnd() || !it.value() || !it.value()->success)
            return false;
    }
    return true;
}

// Only these two workflow state types count as finished.
bool LinearSourceParts::isFinishedStateType(const QString& type) {
    return type == u"completed"_s || type == u"canceled"_s;
}

// ---- The authorized send ----

QCoro::Task<std::optional<HTTPResponse>>
LinearSourceParts::post(FieldsRef fields, QString authorization, LinearAPI::Body body,
                        std::stop_token stop, QString* why) {
    // The response is returned whatever its status, and outcome judges it. Any exception from the
    // transport becomes nothing plus a `why` text, so `why` must point at a string.
    HTTPRequest request = LinearAPI::request(authorization, body);
    std::exception_ptr error;
    try {
        HTTPResponse response = co_await fields->transport->send(std::move(request), stop);
        co_return response;
    } catch (...) {
        // No network, a time-out, a cancellation: every request that got no answer.
        error = std::current_exception();
    }
    *why = u"got no answer: "_s + failureText(error);
    co_return std::nullopt;
}

// The order of the checks decides which failure wins. No response means offline. An unreadable
// body means rejected on a 401, otherwise other. Next come 401 or an authentication error, which
// mean rejected, then FORBIDDEN and RATELIMITED codes, then a non-2xx status, missing data and a
// failed check. A 200 answer with data and a RATELIMITED code is rate-limited, and its data is
// dropped.
template <typename T>
LinearSourceParts::Outcome<T>
LinearSourceParts::outcome(const std::optional<HTTPResponse>& response, const AnswerCheck<T>& check,
                           QString& why) {
    if (!response)
        return SourceFailure::offline;
    const int status = response->statusCode;
    // Assigned rather than appended, so each call starts `why` afresh. A retry's outcome replaces
    // the first attempt's text.
    why = u"answered "_s + QString::number(status);
    std::optional<T> data;
    QList<QString> codes;
    bool authenticationError = false;
    try {
        // The envelope parse and the data decoding share one try. If the data fails to decode, the
        // errors are not read at all.
        const JsonObjectReader envelope(LinearAPI::parse(response->body), JsonPath());
        if (envelope.has("data"_L1))
            data = check.decode(envelope.value("data"_L1), envelope.pathOf(u"data"));
        if (envelope.has("errors"_L1)) {
            const QJsonValue errors = envelope.value("errors"_L1);
            const JsonPath errorsPath = envelope.pathOf(u"errors");
            if (!errors.isArray())
                throwTypeMismatch(errorsPath, u"an array"_s, errors);
            qsizetype i = 0;
            for (const QJsonValue& error : errors.toArray()) {
                // Errors without "extensions" are skipped. Every code found is kept in order,
                // duplicates included, and joined into `why`.
                const JsonObjectReader reader(error, errorsPath.index(i++));
                if (!reader.has("extensions"_L1))
                    continue;
                const JsonObjectReader extensions(reader.value("extensions"_L1),
                                                  reader.pathOf(u"extensions"));
                if (auto code = extensions.optional<QString>("code"_L1))
                    codes.append(*code);
                if (LinearAPI::isAuthenticationError(reader.value("extensions"_L1)))
                    authenticationError = true;
            }
        }
    } catch (const DecodeError& error) {
        // A 401 is a rejection whatever its body holds (often an HTML page).
        if (status == 401)
            return Rejected{};
        why += u" with what cannot be read: "_s + error.message();
        return SourceFailure::other;
    }
    // Error codes are named in `why` even when the answer is otherwise accepted with its data.
    if (!codes.isEmpty())
        why += u" with the errors "_s + codes.join(u", "_s);
    // Linear answers an unknown API key with 400 and an authentication error: a rejection,
    // like a 401, whatever the status.
    if (status == 401 || authenticationError) {
        if (authenticationError && codes.isEmpty())
            why += u" with an authentication error"_s;
        return Rejected{};
    }
    // These codes are checked before the status, so they decide the failure even on a 2xx answer.
    if (codes.contains(u"FORBIDDEN"_s))
        return SourceFailure::needsSignIn;
    if (codes.contains(u"RATELIMITED"_s))
        return SourceFailure::rateLimited;
    if (status < 200 || status > 299)
        return SourceFailure::other;
    if (!data) {
        why += u" without data"_s;
        return SourceFailure::other;
    }
    if (!check.passes(*data)) {
        why += u" with data that does not hold what was asked for"_s;
        return SourceFailure::other;
    }
    return std::move(*data);
}

// Returns data or a SourceFailure, never a rejection. A rejection leads to at most one renewed
// value and one retry of the identical body. Each failure is logged once with the purpose, the
// failure's name and `why`, never the answer's body.
template <typename T>
QCoro::Task<LinearSourceParts::Sent<T>>
LinearSourceParts::send(FieldsRef fields, QString purpose, QString query,
                        std::optional<Variables> variables, AnswerCheck<T> check,
                        std::stop_token stop) {
    LinearAPI::Body body;
    body.query = std::move(query);
    body.variables = std::move(variables);
    const Url& url = LinearAPI::endpoint();
    const auto failed = [&](SourceFailure failure, const QString& what) {
        logFailedRequest(pellansLinearLog(), purpose, enumText(failure), "POST", url, what);
    };

    // Without a value nothing is sent, and the result is needsSignIn.
    const std::optional<QString> header = co_await fields->authorization();
    if (!header) {
        failed(SourceFailure::needsSignIn, u"was not sent: no usable Linear connection"_s);
        co_return Sent<T>(SourceFailure::needsSignIn);
    }
    QString why;
    const std::optional<HTTPResponse> first = co_await post(fields, *header, body, stop, &why);
    Outcome<T> answer = outcome<T>(first, check, why);
    if (auto* data = std::get_if<T>(&answer))
        co_return Sent<T>(std::move(*data));
    if (auto* failure = std::get_if<SourceFailure>(&answer)) {
        failed(*failure, why);
        co_return Sent<T>(*failure);
    }

    // Rejected: one new value, one more try with the same request.
    const std::optional<QString> renewed = co_await fields->reauthorize(*header);
    if (!renewed) {
        failed(SourceFailure::needsSignIn, why + u"; Linear rejected the authorization and no "
                                                 u"other is at hand"_s);
        co_return Sent<T>(SourceFailure::needsSignIn);
    }
    // Same body, new header. The second outcome's data or failure is final.
    const std::optional<HTTPResponse> second = co_await post(fields, *renewed, body, stop, &why);
    answer = outcome<T>(second, check, why);
    if (auto* data = std::get_if<T>(&answer))
        co_return Sent<T>(std::move(*data));
    if (auto* failure = std::get_if<SourceFailure>(&answer)) {
        failed(*failure, why);
        co_return Sent<T>(*failure);
    }
    // A second rejection is not retried again and also means the user must sign in.
    failed(SourceFailure::needsSignIn, why + u"; Linear rejected the renewed authorization too"_s);
    co_return Sent<T>(SourceFailure::needsSignIn);
}

// ---- Inbox reading ----

QCoro::Task<QMap<QString, SourceResult>>
LinearSource::fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) {
    return LinearSourceParts::fetch(fields_, std::move(pellans), std::move(pages), std::move(stop));
}

// Reads the inbox once and gives every pellan the same result, failure included. The page count
// comes only from the first pellan's entry: a missing entry or 0 reads 1 page, and 3 reads up to
// 3.
QCoro::Task<QMap<QString, SourceResult>> LinearSourceParts::fetch(FieldsRef fields,
                                                                  QList<Pellan> pellans,
                                                                  QMap<QString, qint64> pages,
                                                                  std::stop_token stop) {
    QMap<QString, SourceResult> results;
    if (pellans.isEmpty())
        co_return results;
    const qint64 count = std::max<qint64>(1, pages.value(pellans.first().id, 1));
    const SourceResult result = co_await readInbox(fields, count, stop);
    for (const Pellan& pellan : pellans)
        results.insert(pellan.id, result);
    co_return results;
}

QCoro::Task<LookupResult> LinearSource::lookUpItems(QList<Url>, std::stop_token) {
    // Linear items are never looked up.
    co_return LookupResult(QList<Item>());
}

// Reads pages until a page has no pageInfo, no next page, no cursor, or the limit is reached. Any
// failed page fails the whole read, and pages already read are dropped. With pages 2 and more
// always available: page 1 (requested 1 < 2) continues, page 2 (requested 2) stops, and cutOff is
// set to loadMore.
QCoro::Task<SourceResult> LinearSourceParts::readInbox(FieldsRef fields, qint64 pages,
                                                       std::stop_token stop) {
    QList<Notification> collected;
    std::optional<QString> cursor;
    qint64 requested = 1;
    std::optional<qsizetype> firstPageCount;
    std::optional<CutOff> cutOff;
    for (;;) {
        Sent<Notifications> page = co_await inboxPage(fields, cursor, stop);
        if (const auto* failure = std::get_if<SourceFailure>(&page))
            co_return SourceResult::failed(*failure);
        const Notifications& notifications = std::get<Notifications>(page);
        for (const auto& node : notifications.nodes) {
            if (node)
                collected.append(*node);
        }
        // The number of non-null notifications the first page added, used below to mark what lies
        // beyond it.
        if (!firstPageCount)
            firstPageCount = collected.size();

        if (!notifications.pageInfo)
            break;
        const PageInfo& info = *notifications.pageInfo;
        if (info.endCursor && info.hasNextPage && requested < pages) {
            ++requested;
            cursor = info.endCursor;
            continue;
        }
        // Also reached when a next page exists but no cursor came, so the caller is still told
        // more exists.
        if (info.hasNextPage)
            cutOff = CutOff::loadMore();
        break;
    }

    // Items are built twice: from the first page alone and from everything. An issue with
    // notifications on both pages has a first-page URL, so it is not marked beyond.
    QSet<Url> firstPageUrls;
    for (const Item& item : items(collected.mid(0, *firstPageCount), fields->now()))
        firstPageUrls.insert(item.url);
    QList<Item> all = items(collected, fields->now());
    for (Item& item : all) {
        if (!firstPageUrls.contains(item.url))
            item.beyondFirstPage = true;
    }
    co_return SourceResult::items(std::move(all), std::move(cutOff));
}

QCoro::Task<LinearSourceParts::Sent<LinearSourceParts::Notifications>>
LinearSourceParts::inboxPage(FieldsRef fields, std::optional<QString> cursor,
                             std::stop_token stop) {
    // No cursor means no variables at all, matching the query without $after.
    std::optional<Variables> variables;
    if (cursor) {
        variables.emplace();
        variables->insert(u"after"_s, GraphQLVariable::string(*cursor));
    }
    AnswerCheck<NotificationsField> check;
    check.decode = &NotificationsField::decode;
    check.passes = [](const NotificationsField& field) { return field.notifications.has_value(); };
    Sent<NotificationsField> sent = co_await send<NotificationsField>(
        fields, u"Reading the Linear inbox for the Pellan \"linear-inbox\""_s,
        inboxQuery(cursor.has_value()), std::move(variables), std::move(check), stop);
    if (const auto* failure = std::get_if<SourceFailure>(&sent))
        co_return Sent<Notifications>(*failure);
    auto& field = std::get<NotificationsField>(sent);
    if (!field.notifications)
        co_return Sent<Notifications>(SourceFailure::other);
    co_return Sent<Notifications>(std::move(*field.notifications));
}

// Drops notifications without an issue or still snoozed, then sorts newest first while keeping
// equal dates in order. The first notification of each issue URL gives the item its date, reason
// and notifier. For issue U with a read notification at 10:00 and an unread one at 09:00, the
// result is one item dated 10:00 with the 10:00 reason, and it is unread.
QList<Item> LinearSourceParts::items(const QList<Notification>& notifications,
                                     const QDateTime& now) {
    QList<const Notification*> kept;
    for (const Notification& notification : notifications) {
        if (notification.issue && !isSnoozedPast(notification.snoozedUntilAt, now))
            kept.append(&notification);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Notification* a, const Notification* b) {
        return a->createdAt > b->createdAt;
    });

    QList<Item> items;
    QHash<Url, qsizetype> positions;
    for (const Notification* notification : kept) {
        const Notification::Issue& issue = *notification->issue;
        const bool unread = !notification->readAt;
        if (const auto it = positions.constFind(issue.url); it != positions.constEnd()) {
            // An older notification of the same issue can only make the item unread.
            if (unread)
                items[it.value()].unread = true;
            continue;
        }
        positions.insert(issue.url, items.size());
        Item item;
        item.kind = ItemKind::linearIssue;
        item.url = issue.url;
        item.issueId = issue.id;
        item.repository = issue.team.key;
        item.number = issue.number;
        item.identifier = issue.identifier;
        item.title = issue.title;
        // Every item starts as open; the Linear workflow state is carried separately below.
        item.state = ItemState::open;
        item.updatedAt = notification->createdAt;
        item.reason = notification->type;
        item.notifier = notification->notifier();
        item.unread = unread;
        item.workflowState = WorkflowState{issue.state.name, issue.state.color, issue.state.type};
        items.append(std::move(item));
    }
    return items;
}

// ---- Bulk operations ----

QCoro::Task<LinearSourceParts::Sent<QList<LinearSourceParts::EveryNotification>>>
LinearSourceParts::everyNotification(FieldsRef fields, std::stop_token stop) {
    const QString listingPurpose = u"Listing every Linear inbox notification"_s;
    QList<EveryNotification> listed;
    std::optional<QString> cursor;
    // Every cursor sent so far: a page that leads back to any of them would start a cycle.
    QSet<QString> sentCursors;
    for (;;) {
        std::optional<Variables> variables;
        if (cursor) {
            variables.emplace();
            variables->insert(u"after"_s, GraphQLVariable::string(*cursor));
        }
        AnswerCheck<EveryNotificationField> check;
        check.decode = &EveryNotificationField::decode;
        check.passes = [](const EveryNotificationField& field) {
            return field.notifications.has_value();
        };
        Sent<EveryNotificationField> sent = co_await send<EveryNotificationField>(
            fields, listingPurpose, everyNotificationQuery(cursor.has_value()),
            std::move(variables), std::move(check), stop);
        if (const auto* failure = std::get_if<SourceFailure>(&sent))
            co_return Sent<QList<EveryNotification>>(*failure);
        const auto& field = std::get<EveryNotificationField>(sent);
        if (!field.notifications)
            co_return Sent<QList<EveryNotification>>(SourceFailure::other);
        for (const auto& node : field.notifications->nodes) {
            if (node)
                listed.append(*node);
        }

        // A repeated cursor ends the listing quietly with what was gathered, instead of looping.
        const auto& info = field.notifications->pageInfo;
        if (!info || !info->hasNextPage || !info->endCursor ||
            sentCursors.contains(*info->endCursor))
            break;
        cursor = info->endCursor;
        // The first request had no cursor, so only cursors actually sent are recorded.
        sentCursors.insert(*cursor);
        if (stop.stop_requested()) {
            qCWarning(pellansLinearLog).noquote().nospace()
                << listingPurpose << " failed (" << enumText(SourceFailure::other)
                << "): stopped after " << listed.size() << " notifications";
            co_return Sent<QList<EveryNotification>>(SourceFailure::other);
        }
    }
    co_return Sent<QList<EveryNotification>>(std::move(listed));
}

// The clock is read once, before listing, so every snooze is judged against one instant. listed
// keeps all notifications and kept leaves out the snoozed ones.
QCoro::Task<std::variant<LinearSourceParts::Listing, SourceFailure>>
LinearSourceParts::inboxNotifications(FieldsRef fields, std::stop_token stop) {
    const QDateTime now = fields->now();
    Sent<QList<EveryNotification>> sent = co_await everyNotification(fields, stop);
    if (const auto* failure = std::get_if<SourceFailure>(&sent))
        co_return SourceFailure(*failure);
    Listing listing;
    listing.listed = std::move(std::get<QList<EveryNotification>>(sent));
    for (const EveryNotification& notification : listing.listed) {
        if (!isSnoozedPast(notification.snoozedUntilAt, now))
            listing.kept.append(notification);
    }
    co_return listing;
}

// Counts each issue's notifications over all listed, snoozed ones included, and chooses only among
// kept by the rule. An issue counts as handled only when the chosen count equals the listed count.
// Issue A listed 3 times with one snoozed and 2 chosen gives 2 ≠ 3, so A is not handled. Handled
// issue ids follow the order of their first chosen notification.
LinearFound LinearSourceParts::found(const Listing& listing, const Rule& rule) {
    // An issue is wholly handled only when every one of its listed notifications is chosen;
    // a snoozed one is never chosen, so its issue never counts as handled.
    QHash<QString, qsizetype> listedPerIssue;
    for (const EveryNotification& notification : listing.listed) {
        if (notification.issue)
            ++listedPerIssue[notification.issue->id];
    }
    LinearFound result;
    QHash<QString, qsizetype> chosenPerIssue;
    QList<QString> issueOrder;
    for (const EveryNotification& notification : listing.kept) {
        if (!rule(notification))
            continue;
        LinearNotification chosen;
        chosen.id = notification.id;
        // A notification without an issue is still chosen and changed, but it adds to no issue's
        // count.
        if (notification.issue) {
            const QString& issueId = notification.issue->id;
            chosen.issueId = issueId;
            if (!chosenPerIssue.contains(issueId))
                issueOrder.append(issueId);
            ++chosenPerIssue[issueId];
        }
        result.notifications.append(std::move(chosen));
    }
    for (const QString& issueId : issueOrder) {
        if (chosenPerIssue.value(issueId) == listedPerIssue.value(issueId))
            result.issueIds.append(issueId);
    }
    return result;
}

// deleteCompleted, and any value outside the two cases above, ends at the last rule. That rule
// needs an issue with a state whose type is completed or canceled.
LinearSourceParts::Rule LinearSourceParts::deletionRule(LinearDeletion deletion) {
    switch (deletion) {
    case LinearDeletion::deleteAll:
        return [](const EveryNotification&) { return true; };
    case LinearDeletion::deleteRead:
        return [](const EveryNotification& n) { return n.readAt.has_value(); };
    case LinearDeletion::deleteCompleted:
        break;
    }
    return [](const EveryNotification& n) {
        return n.issue && n.issue->state && isFinishedStateType(n.issue->state->type);
    };
}

QCoro::Task<FindResult> LinearSource::findLinearDeletion(LinearDeletion deletion,
                                                         std::stop_token stop) {
    return LinearSourceParts::find(fields_, deletion, std::move(stop));
}

// Only lists and chooses; no mutation is sent, so nothing changes in Linear.
QCoro::Task<FindResult> LinearSourceParts::find(FieldsRef fields, LinearDeletion deletion,
                                                std::stop_token stop) {
    auto listing = co_await inboxNotifications(fields, stop);
    if (const auto* failure = std::get_if<SourceFailure>(&listing))
        co_return FindResult::failed(*failure);
    co_return FindResult::found(found(std::get<Listing>(listing), deletionRule(deletion)));
}

// Archives with no base variables. The deleting callback is told how many are done after each
// batch.
QCoro::Task<BatchResult> LinearSource::deleteLinearNotifications(LinearFound found,
                                                                 DeletingCallback deleting,
                                                                 std::stop_token stop) {
    return LinearSourceParts::runBatches(
        fields_, std::move(found), &LinearSourceParts::archiveMutation,
        LinearSourceParts::Variables(), std::move(deleting), std::move(stop));
}

QCoro::Task<BatchResult> LinearSource::markLinearInboxRead(MarkingCallback marking,
                                                           std::stop_token stop) {
    return LinearSourceParts::markRead(fields_, std::move(marking), std::move(stop));
}

// Chooses the unread, unsnoozed notifications and awaits the marking callback before any change is
// sent. No progress callback is passed to the batches.
QCoro::Task<BatchResult> LinearSourceParts::markRead(FieldsRef fields, MarkingCallback marking,
                                                     std::stop_token stop) {
    auto listing = co_await inboxNotifications(fields, stop);
    if (const auto* failure = std::get_if<SourceFailure>(&listing))
        co_return BatchResult::failed(*failure, QList<QString>(), std::nullopt);
    const Rule unread = [](const EveryNotification& n) { return !n.readAt; };
    LinearFound chosen = found(std::get<Listing>(listing), unread);
    if (marking)
        co_await marking(chosen);

    // One read date for every batch, taken once the caller has shown what is marked.
    Variables base;
    base.insert(u"readAt"_s, GraphQLVariable::string(formatIsoDateWithFraction(fields->now())));
    co_return co_await runBatches(fields, std::move(chosen), &LinearSourceParts::readMutation,
                                  std::move(base), DeletingCallback(), stop);
}

// Sends the chosen notifications in slices of batchSize, in order. If batchSize were 50 and 120
// were chosen, the slices would start at 0, 50 and 100 and hold 50, 50 and 20. An empty choice
// sends nothing and succeeds. The first failed or stopped slice ends the run with what is left.
QCoro::Task<BatchResult> LinearSourceParts::runBatches(FieldsRef fields, LinearFound found,
                                                       MutationText mutation, Variables base,
                                                       DeletingCallback progress,
                                                       std::stop_token stop) {
    const QList<LinearNotification>& chosen = found.notifications;
    const qsizetype total = chosen.size();

    // What is left from the batch at `start` on, and the issues wholly handled before it.
    const auto failedAt = [&](qsizetype start, SourceFailure failure) {
        QSet<QString> unhandled;
        for (qsizetype i = start; i < total; ++i) {
            if (chosen[i].issueId)
                unhandled.insert(*chosen[i].issueId);
        }
        QList<QString> done;
        for (const QString& issueId : found.issueIds) {
            if (!unhandled.contains(issueId))
                done.append(issueId);
        }
        return BatchResult::failed(failure, std::move(done), qint64(total - start));
    };

    for (qsizetype start = 0; start < total; start += batchSize) {
        const qsizetype count = std::min<qsizetype>(batchSize, total - start);
        // Each batch starts from a copy of base, so readAt stays the same across batches. The ids
        // always take i0 onward, matching mutation(count).
        Variables variables = base;
        for (qsizetype k = 0; k < count; ++k)
            variables.insert(alias(k), GraphQLVariable::string(chosen[start + k].id));
        // Checked before each batch, so a stop never cuts a batch already sent.
        if (stop.stop_requested()) {
            qCWarning(pellansLinearLog).noquote().nospace()
                << "Changing Linear inbox notifications failed (" << enumText(SourceFailure::other)
                << "): stopped with " << (total - start) << " of " << total << " left";
            co_return failedAt(start, SourceFailure::other);
        }

        AnswerCheck<MutationAnswer> check;
        check.decode = &LinearSourceParts::decodeMutationAnswer;
        // The check needs this batch's count, because the last batch may be shorter.
        check.passes = [count](const MutationAnswer& answer) {
            return allSucceeded(answer, count);
        };
        const QString purpose =
            u"Changing notifications %1 to %2 of %3 in the Linear inbox"_s.arg(start + 1)
                .arg(start + count)
                .arg(total);
        Sent<MutationAnswer> sent = co_await send<MutationAnswer>(
            fields, purpose, mutation(count), std::move(variables), std::move(check), stop);
        if (const auto* failure = std::get_if<SourceFailure>(&sent))
            co_return failedAt(start, *failure);
        // The number done so far, for example 100 after the second of three batches in the example
        // above.
        if (progress)
            co_await progress(qint64(start + count));
    }
    co_return BatchResult::succeeded();
}

} // namespace pellans
