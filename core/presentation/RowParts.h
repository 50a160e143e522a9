#pragma once

#include "core/model/AgeText.h"
#include "core/model/Item.h"
#include "core/model/LinearUrl.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace pellans {

// The colour class of a row status, a notification icon and a finished row.
enum class StatusTone { merged, neutral, bad, good, waiting };

// The short reference a row shows ("api#412") and the full one it speaks ("octo/api#412").
struct RowReference {
    QString text;
    QString title;
    friend bool operator==(const RowReference&, const RowReference&) = default;
};

// The instant a row is dated by, its age at the time the row was built, and what the instant
// is ("Updated", "Notified", or a finished row's outcome).
struct RowTime {
    QDateTime at;
    QString age;
    QString label;
    friend bool operator==(const RowTime&, const RowTime&) = default;
};

// A coloured status word or phrase. Only Linear workflow states carry their own colour,
// "#" and six hex digits.
struct RowStatus {
    QString text;
    StatusTone tone = StatusTone::neutral;
    std::optional<QString> color;
    friend bool operator==(const RowStatus&, const RowStatus&) = default;
};

// The CI checks summary ("3/5"), shown only while CI fails or runs.
struct RowChecks {
    QString text;
    CiStatus tone = CiStatus::pending;
    QString title;
    friend bool operator==(const RowChecks&, const RowChecks&) = default;
};

// A person's name and picture; the picture only from an address that passed the trust check.
struct RowAvatar {
    std::optional<QString> name;
    std::optional<Url> url;
    friend bool operator==(const RowAvatar&, const RowAvatar&) = default;
};

// The dismiss button: its tooltip (what brings the item back) and its spoken label.
struct RowDismiss {
    QString title;
    QString label;
    friend bool operator==(const RowDismiss&, const RowDismiss&) = default;
};

// A label chip: its name, background colour and the text colour that reads on it.
struct RowLabel {
    QString name;
    std::optional<QString> color;
    std::optional<QString> textColor;
    friend bool operator==(const RowLabel&, const RowLabel&) = default;
};

size_t qHash(const RowReference& value, size_t seed = 0) noexcept;
size_t qHash(const RowTime& value, size_t seed = 0) noexcept;
size_t qHash(const RowStatus& value, size_t seed = 0) noexcept;
size_t qHash(const RowChecks& value, size_t seed = 0) noexcept;
size_t qHash(const RowAvatar& value, size_t seed = 0) noexcept;
size_t qHash(const RowDismiss& value, size_t seed = 0) noexcept;
size_t qHash(const RowLabel& value, size_t seed = 0) noexcept;

// How a row reads its age aloud: "just now", or the age text and " ago".
QString spokenAge(const QString& age);

// The seconds from `at` to `now`, as the age text takes them.
double secondsBetween(const QDateTime& at, const QDateTime& now);

// A row's time: the instant, its age at `now`, and what it is.
RowTime rowTime(const QDateTime& at, const QDateTime& now, QString label);

// Exactly six ASCII hexadecimal digits: the only colour text a row uses.
bool isHexColorText(QStringView text);

// Whether an address is a GitHub avatar: it starts with "https://", the avatar host and "/",
// compared case-sensitively on the kept text, so other hosts, a port or user information fail.
bool isGitHubAvatar(const Url& url);

// The last non-empty "/"-separated piece of a repository name; the whole text when there is
// none.
QString shortRepositoryName(const QString& repository);
RowReference repositoryReference(const QString& repository, std::optional<qint64> number);
// A Linear issue's identifier; a release's repository and version; else repository#number.
RowReference itemReference(const Item& item);
// The version named in a release notification's title, such as "v1.2.3-rc.1".
std::optional<QString> releaseVersion(const Item& item);
// passed/total while the item's CI fails or runs; none while it passes or has no status.
std::optional<RowChecks> rowChecks(const Item& item);
// How a pull request stands, the first that holds of: merged, closed, review requested from
// the viewer or the team, draft, changes requested, checks failing, approved, awaiting
// approval, checks running, checks passed, open. Carries no colour.
RowStatus pullRequestStatus(const Item& item);
// The author's login and, from GitHub's avatar host only, the picture.
RowAvatar authorAvatar(const std::optional<Author>& author);
// The author of a GitHub item; the notifier (picture from Linear only) of a Linear one.
RowAvatar itemAvatar(const Item& item);

} // namespace pellans
