/*
 * Keeps at most one signed-in account per source in a map keyed by source, and derives what the
 * interface shows from it: the shown name, the avatar picture with its initials, the Pellans whose
 * source is connected, and the empty-list message. Avatar URLs are accepted only from each
 * source's own hosts. For GitHub, when no acceptable URL is stored, one is built from the login.
 * The free functions initials and githubAvatarURL feed avatar and can also be called on their own.
 */
#include "core/model/Accounts.h"

#include "core/model/LinearUrl.h"
#include "core/model/SourceProfile.h"
#include "core/model/WebHosts.h"

#include <QTextBoundaryFinder>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace pellans {

// Goes through setAccount so that an absent argument leaves no entry at all rather than an empty
// one.
Accounts::Accounts(std::optional<Account> github, std::optional<Account> linear) {
    setAccount(SourceName::github, std::move(github));
    setAccount(SourceName::linear, std::move(linear));
}

std::optional<Accounts::Account> Accounts::account(SourceName source) const {
    const auto it = bySource_.constFind(source);
    if (it == bySource_.cend())
        return std::nullopt;
    return *it;
}

void Accounts::setAccount(SourceName source, std::optional<Account> account) {
    if (account)
        bySource_.insert(source, std::move(*account));
    else
        bySource_.remove(source);
}

QSet<SourceName> Accounts::sources() const {
    QSet<SourceName> sources;
    for (const SourceName source : allSourceNames()) {
        if (bySource_.contains(source))
            sources.insert(source);
    }
    return sources;
}

std::optional<QString> Accounts::shownName(SourceName source) const {
    const auto found = account(source);
    if (!found)
        return std::nullopt;
    if (found->name)
        return found->name;
    // An account without a name falls back to the profile's placeholder text, so a signed-in
    // source never gets none here.
    return profile(source).unnamedAccount;
}

namespace {

bool isGitHubAvatar(const Url& url) {
    // The slash after the host in the prefix stops a host that only begins with the avatar host's
    // name from matching.
    return url.text().startsWith(u"https://"_s + WebHosts::githubAvatars() + u"/"_s);
}

} // namespace

std::optional<Url> githubAvatarURL(const QString& login) {
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(WebHosts::githubAvatars());
    // DecodedMode takes the login as literal text, so a character such as a space or a percent
    // sign is encoded by the FullyEncoded conversion below rather than read as an escape.
    url.setPath(u"/"_s + login, QUrl::DecodedMode);
    url.setQuery(u"s=128"_s);
    if (!url.isValid())
        return std::nullopt;
    return Url::parse(url.toString(QUrl::FullyEncoded));
}

std::optional<AccountAvatar> Accounts::avatar(SourceName source) const {
    const auto found = account(source);
    if (!found)
        return std::nullopt;
    AccountAvatar avatar;
    switch (source) {
    case SourceName::github:
        if (found->avatarUrl && isGitHubAvatar(*found->avatarUrl))
            avatar.url = found->avatarUrl;
        else if (found->name)
            avatar.url = githubAvatarURL(*found->name);
        break;
    case SourceName::linear:
        // Linear pictures come only from Linear's own addresses; none is ever made up.
        if (found->avatarUrl && isLinearURL(*found->avatarUrl))
            avatar.url = found->avatarUrl;
        break;
    }
    // Initials are filled in even when a URL is set, so that they can show while the image loads
    // or if it fails.
    avatar.initials = found->name ? initials(*found->name) : QString();
    return avatar;
}

QList<Pellan> Accounts::pellansWithAccount(const QList<Pellan>& pellans, const Accounts& accounts) {
    QList<Pellan> result;
    for (const Pellan& pellan : pellans) {
        if (accounts.isSignedIn(pellan.source))
            result.append(pellan);
    }
    return result;
}

namespace {

// The first user-perceived character of a word (a letter with its accents, an emoji with
// its modifiers), not its first UTF-16 unit.
QString firstCharacter(const QString& word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary gives -1 when it finds no boundary, and then the whole word is taken.
    return word.left(end > 0 ? end : word.size());
}

} // namespace

QString initials(const QString& name) {
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the end (i == size), which counts as a space, so the last word is closed
    // without a separate check after the loop. Runs of spaces make no empty words: "Ada  King"
    // gives "Ada" and "King".
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool space = i == name.size() || name.at(i).isSpace();
        if (space && start >= 0) {
            words.append(name.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    // Middle words are dropped, so "Mary Ann Smith" gives "MS". An empty or all-space name gives
    // empty text.
    if (words.size() > 2)
        words = {words.first(), words.last()};
    QString result;
    for (const QString& word : words)
        result += firstCharacter(word).toUpper();
    return result;
}

std::optional<QString> emptyListMessage(const QList<Pellan>& pellans, const Accounts& accounts) {
    // With no account at all, the first screen shows instead, so there is no message.
    if (accounts.showsFirstScreen())
        return std::nullopt;
    const QList<Pellan> connected = Accounts::pellansWithAccount(pellans, accounts);
    if (connected.isEmpty())
        return std::nullopt;
    // A single switched-on Pellan among the connected ones cancels the message.
    for (const Pellan& pellan : connected) {
        if (!pellan.switchedOff)
            return std::nullopt;
    }
    return u"Every Pellan is switched off. Switch one on in Settings."_s;
}

} // namespace pellans
