// The subjects of notification threads: what each pull request, issue or discussion a
// thread is about looks like now, and the item shown for the thread.

#include "core/github/GitHubSourceParts.h"
#include "core/support/Logging.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Looks up, through GitHub's GraphQL API, what each notification thread is about as it stands now,
// and builds the item shown for a thread. subjects drops threads of kind other, cuts the rest into
// chunks of subjectChunkSize and sends one query per chunk, built by subjectQuery. Each aliased
// answer is matched back to its thread by position through subjectItem, and the results are
// collected by thread id. Chunks run one after another, and the first failed request ends the
// whole lookup. threadItem then lays the thread's own notification fields over a found item, or
// over one made from the thread alone.
struct OwnerAndName {
    QString owner;
    QString name;
};

// "owner/name": leading slashes are skipped, and the name is everything after the slash
// that ends the owner.
OwnerAndName ownerAndName(const QString& repository) {
    // Every leading slash is skipped first. For example, "//a/b/c" gives start 2 and the slash at
    // 3, so the owner is "a" and the name is "b/c".
    qsizetype start = 0;
    while (start < repository.size() && repository.at(start) == u'/')
        ++start;
    const qsizetype slash = repository.indexOf(u'/', start);
    // Without a second slash the rest is all owner: "octo" gives owner "octo" and an empty name.
    if (slash < 0)
        return {repository.mid(start), QString()};
    return {repository.mid(start, slash - start), repository.mid(slash + 1)};
}

// Quotes inside the title would end the quoted phrase of the search early.
QString titleSearch(const NotificationThread& thread) {
    QString title = thread.title;
    title.replace(u'"', u' ');
    // For example, the title Fix "x" in a/b becomes: repo:a/b in:title "Fix  x ". Each quote
    // becomes a space, so the phrase stays one quoted run.
    return u"repo:"_s + thread.repository + u" in:title \""_s + title + u'"';
}

// The item for one alias's answer, or none. A missing answer gives none. A non-discussion thread
// takes the resource answer. A numbered discussion takes the repository's discussion. A discussion
// without a number takes the best of the title search.
std::optional<Item> subjectItem(const NotificationThread& thread, const SubjectFound* found) {
    if (!found)
        return std::nullopt;
    // A non-discussion thread refuses an answer that reads as a discussion, so such a thread never
    // gets a discussion item.
    if (thread.kind != ItemKind::discussion) {
        std::optional<Item> item = found->node.item();
        if (item && item->kind == ItemKind::discussion)
            return std::nullopt;
        return item;
    }
    if (thread.number) {
        if (!found->discussion)
            return std::nullopt;
        return found->discussion->item();
    }
    // Found by title: the discussion with exactly the thread's title that changed last.
    std::optional<Item> best;
    // Absent nodes read as an empty list, and null entries in the list are skipped.
    for (const auto& node : found->nodes.value_or(QList<std::optional<Node>>())) {
        if (!node)
            continue;
        std::optional<Item> item = node->item();
        if (!item || item->kind != ItemKind::discussion || item->title != thread.title)
            continue;
        // Only a strictly later updatedAt replaces best, so on a tie the earlier node in the
        // search order wins.
        if (!best || item->updatedAt > best->updatedAt)
            best = std::move(item);
    }
    return best;
}

} // namespace

// Thread i of the chunk answers under alias l<i>, and each variable it needs ends in i. For
// example, [an issue, discussion 5 of a/b] gives u0 with l0: resource(...), and o1, n1, d1 with
// l1: repository(...). The chunk position is all that ties an answer back to its thread.
GitHubSourceParts::Query<GraphQLVariable>
GitHubSourceParts::subjectQuery(const QList<NotificationThread>& chunk) {
    Query<GraphQLVariable> query;
    QStringList declarations;
    QStringList fields;
    bool hasItems = false;
    bool hasDiscussions = false;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const NotificationThread& thread = chunk.at(i);
        const QString n = QString::number(i);
        const QString alias = u"l"_s + n;
        // Pull requests and issues are found by their web address through resource. Their
        // selection spreads both the item and the issue fragments.
        if (thread.kind != ItemKind::discussion) {
            hasItems = true;
            query.variables.insert(u"u"_s + n, GraphQLVariable::string(thread.url.text()));
            declarations.append(u"$u"_s + n + u": URI!"_s);
            fields.append(alias + u": resource(url: $u"_s + n + u") { ...item ...issue }"_s);
            continue;
        }
        hasDiscussions = true;
        // A numbered discussion is fetched directly. Without a number, a title search of at most
        // titleSearchSize results is made, and subjectItem then keeps only exact title matches.
        if (thread.number) {
            const OwnerAndName repository = ownerAndName(thread.repository);
            query.variables.insert(u"o"_s + n, GraphQLVariable::string(repository.owner));
            query.variables.insert(u"n"_s + n, GraphQLVariable::string(repository.name));
            query.variables.insert(u"d"_s + n, GraphQLVariable::integer(*thread.number));
            declarations.append(u"$o"_s + n + u": String!"_s);
            declarations.append(u"$n"_s + n + u": String!"_s);
            declarations.append(u"$d"_s + n + u": Int!"_s);
            fields.append(alias + u": repository(owner: $o"_s + n + u", name: $n"_s + n +
                          u") { discussion(number: $d"_s + n + u") { ...discussion } }"_s);
        } else {
            query.variables.insert(u"t"_s + n, GraphQLVariable::string(titleSearch(thread)));
            declarations.append(u"$t"_s + n + u": String!"_s);
            fields.append(alias + u": search(query: $t"_s + n + u", type: DISCUSSION, first: "_s +
                          QString::number(titleSearchSize) + u") { nodes { ...discussion } }"_s);
        }
    }
    // A fragment is only appended when some field spreads it, because GraphQL rejects a document
    // that defines a fragment it never uses.
    QStringList fragments;
    if (hasItems)
        fragments.append(itemFragments());
    if (hasDiscussions)
        fragments.append(discussionFragment());
    query.text = u"query("_s + declarations.join(u", "_s) + u") { "_s + fields.join(u' ') +
                 u" }\n"_s + fragments.join(u'\n');
    return query;
}

QCoro::Task<GitHubSourceParts::SubjectsResult>
GitHubSourceParts::threadSubjects(QList<NotificationThread> threads, std::stop_token stop) const {
    return subjects(fields_, std::move(threads), std::move(stop));
}

QCoro::Task<GitHubSourceParts::SubjectsResult>
GitHubSourceParts::subjects(FieldsRef fields, QList<NotificationThread> threads,
                            std::stop_token stop) {
    // Releases, CI runs, alerts and commits have no subject to look up.
    QList<NotificationThread> lookedUp;
    // The lookup list keeps the input order of the threads that remain.
    for (const NotificationThread& thread : std::as_const(threads)) {
        if (thread.kind != ItemKind::other)
            lookedUp.append(thread);
    }
    QList<QList<NotificationThread>> chunks;
    // mid clamps at the end, so the last chunk holds whatever is left over.
    for (qsizetype start = 0; start < lookedUp.size(); start += subjectChunkSize)
        chunks.append(lookedUp.mid(start, subjectChunkSize));

    // Keyed by thread id, so a second thread with the same id overwrites, or through remove
    // erases, what an earlier one found.
    QHash<QString, Item> found;
    for (const QList<NotificationThread>& chunk : std::as_const(chunks)) {
        const Query<GraphQLVariable> query = subjectQuery(chunk);
        const QString purpose = u"Looking up the subjects of "_s + QString::number(chunk.size()) +
                                u" threads for the Pellan \"notifications\""_s;
        const GraphQLResult<SubjectFound> answer =
            co_await graphQL<SubjectFound>(fields, purpose, query.text, query.variables, stop);
        // Any failed request ends the lookup, and the subjects found in earlier chunks are dropped
        // with it.
        if (const auto* failure = std::get_if<SourceFailure>(&answer))
            co_return SourceFailure(*failure);
        const auto& body = std::get<GraphQLBody<SubjectFound>>(answer);
        if (!body.data) {
            qCWarning(pellansGitHubLog).noquote().nospace()
                << purpose << " failed (" << enumText(SourceFailure::other)
                << "): the answer holds no data";
            co_return SourceFailure::other;
        }
        // Errors beside the data (a deleted subject, a moved repository) leave the thread
        // without a subject.
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const NotificationThread& thread = chunk.at(i);
            // A missing alias gives a null answer, which subjectItem reads as no subject.
            std::optional<Item> item = subjectItem(thread, body.value(u"l"_s + QString::number(i)));
            if (item)
                found.insert(thread.id, std::move(*item));
            else
                found.remove(thread.id);
        }
    }

    // The result matches the input one for one. Kind other threads, and threads whose lookup found
    // nothing, get none.
    QList<std::optional<Item>> items;
    items.reserve(threads.size());
    for (const NotificationThread& thread : std::as_const(threads)) {
        const auto it = found.constFind(thread.id);
        if (it == found.cend())
            items.append(std::nullopt);
        else
            items.append(it.value());
    }
    co_return items;
}

// Without a found subject, the item is built from the thread alone and assumed open.
Item GitHubSourceParts::threadItem(const NotificationThread& thread,
                                   const std::optional<Item>& found) {
    Item item;
    if (found) {
        item = *found;
    } else {
        item.kind = thread.kind;
        item.url = thread.url;
        item.repository = thread.repository;
        item.number = thread.number;
        item.title = thread.title;
        item.state = ItemState::open;
    }
    // These fields always come from the thread, even over a found item. So the time, reason and
    // unread flag shown are the notification's, not the subject's.
    item.updatedAt = thread.updatedAt;
    item.reason = thread.reason;
    item.threadId = thread.id;
    item.unread = thread.unread;
    item.subjectType = thread.subjectType;
    item.repositoryOwner = thread.repositoryOwner;
    return item;
}

} // namespace pellans
