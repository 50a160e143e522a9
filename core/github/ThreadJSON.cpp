/*
 * Reads one thread of GitHub's notifications JSON into ThreadJSON and works out which web page the
 * thread opens. decode reads the thread with its subject and repository objects, and reads the
 * repository owner only when present. webPage first tries to turn the subject's API address into a
 * numbered web address for pull requests, issues and discussions. Failing that, discussions fall
 * back to the repository's discussions page, and other subject types to a repository page chosen
 * by otherSubject.
 */
#include "core/github/ThreadJSON.h"

#include "core/github/GitHubAPI.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The parts of a subject address of the form <api>/repos/owner/name/collection/last.
struct SubjectPath {
    QString owner;
    QString name;
    QString collection;
    QString last;
};

// Accepts only addresses on the API host without a query and with exactly five path segments, the
// first being "repos". For example, <api>/repos/o/r/pulls/12 gives owner o, name r, collection
// pulls and last 12.
std::optional<SubjectPath> subjectPath(const std::optional<QString>& address,
                                       const GitHubHosts& hosts) {
    if (!address || !hosts.isOnApi(*address))
        return std::nullopt;
    const QUrl url = Url(*address).toQUrl();
    if (url.hasQuery())
        return std::nullopt;
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    // With the leading "/" these are six path components.
    if (segments.size() != 5 || segments.at(0) != u"repos"_s)
        return std::nullopt;
    return SubjectPath{segments.at(1), segments.at(2), segments.at(3), segments.at(4)};
}

std::optional<ItemKind> kindOf(const QString& subjectType) {
    if (subjectType == u"PullRequest"_s)
        return ItemKind::pullRequest;
    if (subjectType == u"Issue"_s)
        return ItemKind::issue;
    if (subjectType == u"Discussion"_s)
        return ItemKind::discussion;
    return std::nullopt;
}

// Maps the API collection names to the web path names; only pulls changes, to pull.
std::optional<QString> webSegment(const QString& collection) {
    if (collection == u"pulls"_s)
        return u"pull"_s;
    if (collection == u"issues"_s)
        return u"issues"_s;
    if (collection == u"discussions"_s)
        return u"discussions"_s;
    return std::nullopt;
}

// Only non-empty lowercase hexadecimal text passes; any uppercase letter fails.
bool isLowerHex(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

} // namespace

ThreadJSON ThreadJSON::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader thread(json, path);
    // A missing subject or repository fails the whole thread; pathOf keeps error locations nested
    // under the object's key.
    const JsonObjectReader subject(thread.requiredValue("subject"_L1), thread.pathOf("subject"_L1));
    const JsonObjectReader repository(thread.requiredValue("repository"_L1),
                                      thread.pathOf("repository"_L1));
    std::optional<Author> owner;
    // owner may be absent as a whole, but once present, its login and avatar_url are both
    // required.
    if (repository.has("owner"_L1)) {
        const JsonObjectReader reader(repository.value("owner"_L1), repository.pathOf("owner"_L1));
        owner = Author{reader.required<QString>("login"_L1), reader.required<Url>("avatar_url"_L1)};
    }
    return ThreadJSON{
        thread.required<QString>("id"_L1),
        thread.required<QString>("reason"_L1),
        thread.required<QDateTime>("updated_at"_L1),
        thread.optional<bool>("unread"_L1),
        Subject{subject.required<QString>("title"_L1), subject.optional<QString>("url"_L1),
                subject.required<QString>("type"_L1)},
        Repository{repository.required<QString>("full_name"_L1),
                   repository.required<QString>("html_url"_L1), std::move(owner)},
    };
}

std::optional<ThreadJSON::WebPage> ThreadJSON::webPage(const GitHubHosts& hosts) const {
    const QString webRoot = hosts.webRoot();
    const std::optional<ItemKind> kind = kindOf(subject.type);
    const std::optional<SubjectPath> path = subjectPath(subject.url, hosts);

    // A numbered address needs a known kind, a usable subject path, a known collection and a whole
    // number of at least 1. For example, PullRequest with .../repos/o/r/pulls/12 gives the web
    // root followed by o/r/pull/12.
    if (kind && path) {
        const auto segment = webSegment(path->collection);
        const auto number = GitHubAPI::readInteger(path->last.toUtf8());
        if (segment && number && *number >= 1) {
            const Url url(webRoot + path->owner + u'/' + path->name + u'/' + *segment + u'/' +
                          QString::number(*number));
            if (url.isValid())
                return WebPage{*kind, url, *number};
        }
    }

    // A discussion without a usable number still opens the repository's discussions list, without
    // a number.
    if (kind == ItemKind::discussion) {
        const Url url(repository.htmlUrl + u"/discussions"_s);
        if (!url.isValid())
            return std::nullopt;
        return WebPage{ItemKind::discussion, url, std::nullopt};
    }

    // Pull requests and issues whose address could not be used end up here too, and are shown as
    // other items.
    QString address;
    switch (otherSubject(subject.type)) {
    case OtherSubject::commit:
        address = repository.htmlUrl;
        // A commit opens its own page only when the subject address ends in commits/<lowercase
        // hex>; otherwise it opens the repository page.
        if (path && path->collection == u"commits"_s && isLowerHex(path->last)) {
            const QString commit =
                webRoot + path->owner + u'/' + path->name + u"/commit/"_s + path->last;
            if (Url(commit).isValid())
                address = commit;
        }
        break;
    case OtherSubject::release:
        address = repository.htmlUrl + u"/releases"_s;
        break;
    case OtherSubject::ciRun:
        address = repository.htmlUrl + u"/actions"_s;
        break;
    case OtherSubject::securityAlert:
        address = repository.htmlUrl + u"/security"_s;
        break;
    case OtherSubject::other:
        address = repository.htmlUrl;
        break;
    }
    const Url url(address);
    // An invalid fallback gives no page, and readThreads then drops the thread.
    if (!url.isValid())
        return std::nullopt;
    return WebPage{ItemKind::other, url, std::nullopt};
}

} // namespace pellans
