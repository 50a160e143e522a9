#pragma once

#include "core/model/Pellan.h"
#include "core/support/Url.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace pellans {

// What an account picture shows: the image to load, if one may be shown, and the letters
// to show while it is missing or loading.
struct AccountAvatar {
    std::optional<Url> url;
    QString initials;
    friend bool operator==(const AccountAvatar&, const AccountAvatar&) = default;
};

// The connected accounts: at most one per source.
class Accounts {
public:
    // One source's signed-in account.
    struct Account {
        // The login (GitHub) or name (Linear), when known.
        std::optional<QString> name;
        // The avatar image, when known.
        std::optional<Url> avatarUrl;
        friend bool operator==(const Account&, const Account&) = default;
    };

    // No account.
    Accounts() = default;
    // An entry for each account given.
    Accounts(std::optional<Account> github, std::optional<Account> linear);

    static Accounts empty() { return {}; }

    std::optional<Account> account(SourceName source) const;
    // Adds or replaces the source's account; absent removes it.
    void setAccount(SourceName source, std::optional<Account> account);
    bool isSignedIn(SourceName to) const { return bySource_.contains(to); }
    // The sources that have an account.
    QSet<SourceName> sources() const;
    // True when no source has an account.
    bool showsFirstScreen() const { return bySource_.isEmpty(); }
    // The text naming the source's account: its name, or the profile's name for an
    // account without one; none without an account.
    std::optional<QString> shownName(SourceName source) const;
    // The source's picture; none without an account.
    std::optional<AccountAvatar> avatar(SourceName source) const;

    // The Pellans, in order, whose source has an account.
    static QList<Pellan> pellansWithAccount(const QList<Pellan>& pellans, const Accounts& accounts);

    friend bool operator==(const Accounts&, const Accounts&) = default;

private:
    QMap<SourceName, Account> bySource_;
};

// The initials of a name: the first character of its first and last words, upper-cased.
QString initials(const QString& name);

// The GitHub avatar image of a login, when a URL can be made of it.
std::optional<Url> githubAvatarURL(const QString& login);

// The message for a Notch with nothing to show because every Pellan of the connected
// sources is switched off; none otherwise.
std::optional<QString> emptyListMessage(const QList<Pellan>& pellans, const Accounts& accounts);

} // namespace pellans
