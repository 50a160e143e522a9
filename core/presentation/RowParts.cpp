/*
 * Builds the small pieces a row view is made of, such as references, times, statuses, CI summaries
 * and avatars, from a model Item. Each piece is hashed by folding its fields through ValueHash in
 * field order. The builders are free functions, and the only state they share is two
 * function-local statics built on first use: the avatar prefix and the release-version pattern.
 * itemReference falls back through releaseVersion to repositoryReference, and both rely on
 * shortRepositoryName. pullRequestStatus and rowChecks read only the item's state, review and CI
 * fields.
 */
#include "core/presentation/RowParts.h"

#include "core/model/WebHosts.h"
#include "core/presentation/ValueHash.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

size_t qHash(const RowReference& value, size_t seed) noexcept {
    return ValueHash(seed)(value.text)(value.title).value();
}

size_t qHash(const RowTime& value, size_t seed) noexcept {
    return ValueHash(seed)(value.at)(value.age)(value.label).value();
}

size_t qHash(const RowStatus& value, size_t seed) noexcept {
    return ValueHash(seed)(value.text)(value.tone)(value.color).value();
}

size_t qHash(const RowChecks& value, size_t seed) noexcept {
    return ValueHash(seed)(value.text)(value.tone)(value.title).value();
}

size_t qHash(const RowAvatar& value, size_t seed) noexcept {
    return ValueHash(seed)(value.name)(value.url).value();
}

size_t qHash(const RowDismiss& value, size_t seed) noexcept {
    return ValueHash(seed)(value.title)(value.label).value();
}

size_t qHash(const RowLabel& value, size_t seed) noexcept {
    return ValueHash(seed)(value.name)(value.color)(value.textColor).value();
}

// Only the exact text "now" gets special wording; any other age text, whatever its form, just has
// " ago" appended.
QString spokenAge(const QString& age) {
    if (age == u"now"_s)
        return u"just now"_s;
    return age + u" ago"_s;
}

// Positive when `at` lies before `now`: an instant 1500 ms in the past gives 1.5. msecsTo compares
// instants, so the two time zones do not matter.
double secondsBetween(const QDateTime& at, const QDateTime& now) {
    return double(at.msecsTo(now)) / 1000.0;
}

RowTime rowTime(const QDateTime& at, const QDateTime& now, QString label) {
    return RowTime{at, ageText(secondsBetween(at, now)), std::move(label)};
}

// Checked code unit by code unit, so no sign, prefix, space or non-ASCII digit passes: "0a1B2c"
// passes, while "#0a1b2c" fails on length.
bool isHexColorText(QStringView text) {
    if (text.size() != 6)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

bool isGitHubAvatar(const Url& url) {
    // Built once, on the first call, from the avatar host text.
    static const QString prefix = u"https://"_s + WebHosts::githubAvatars() + u'/';
    return url.isValid() && url.text().startsWith(prefix);
}

QString shortRepositoryName(const QString& repository) {
    // SkipEmptyParts drops the pieces left by leading, trailing or doubled slashes: "octo/api/"
    // gives "api", while "" or "/" gives the input back unchanged.
    const QStringList pieces = repository.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? repository : pieces.last();
}

RowReference repositoryReference(const QString& repository, std::optional<qint64> number) {
    const QString shortName = shortRepositoryName(repository);
    if (!number)
        return RowReference{shortName, repository};
    // Example: "octo/api" and 412 give the text "api#412" and the title "octo/api#412".
    const QString suffix = u'#' + QString::number(*number);
    return RowReference{shortName + suffix, repository + suffix};
}

RowReference itemReference(const Item& item) {
    // An identifier wins outright and is used as both the shown text and the spoken text, with no
    // repository.
    if (item.identifier)
        return RowReference{*item.identifier, *item.identifier};
    // Only release notifications can yield a version here; a release whose title names no version
    // falls through to repository#number.
    if (const std::optional<QString> version = releaseVersion(item)) {
        return RowReference{shortRepositoryName(item.repository) + u' ' + *version,
                            item.repository + u' ' + *version};
    }
    return repositoryReference(item.repository, item.number);
}

std::optional<QString> releaseVersion(const Item& item) {
    if (otherSubject(item.subjectType) != OtherSubject::release)
        return std::nullopt;
    // Compiled once: the rows of a long notifications list all go through here.
    static const QRegularExpression version(
        uR"(\bv?\d+(?:\.\d+)+(?:[-+][0-9A-Za-z.\-]*[0-9A-Za-z])?)"_s);
    // The first match in the title wins: "Release v2.0.1 (from 1.9)" yields "v2.0.1". At least two
    // dotted numbers are needed, so a bare "v2" yields none.
    const QRegularExpressionMatch match = version.match(item.title);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

std::optional<RowChecks> rowChecks(const Item& item) {
    if (!item.checks || !item.ciStatus)
        return std::nullopt;
    // Both the counts and a status must be present, and a passing status shows nothing even when
    // counts exist.
    if (*item.ciStatus != CiStatus::failing && *item.ciStatus != CiStatus::pending)
        return std::nullopt;
    // Example: 3 of 5 passed gives the text "3/5" and the title "3 of 5 checks passed"; the tone
    // is the CI status itself.
    const QString passed = QString::number(item.checks->passed);
    const QString total = QString::number(item.checks->total);
    return RowChecks{passed + u'/' + total, *item.ciStatus,
                     passed + u" of "_s + total + u" checks passed"_s};
}

RowStatus pullRequestStatus(const Item& item) {
    const auto status = [](QString text, StatusTone tone) {
        return RowStatus{std::move(text), tone, std::nullopt};
    };
    // The order of the checks is the precedence. A merged item reads "Merged" whatever its reviews
    // or checks, and a review request outranks draft state. Absent review-request flags count as
    // false.
    if (item.state == ItemState::merged)
        return status(u"Merged"_s, StatusTone::merged);
    if (item.state == ItemState::closed)
        return status(u"Closed"_s, StatusTone::bad);
    if (item.reviewRequestedFromViewer.value_or(false))
        return status(u"Needs your review"_s, StatusTone::waiting);
    if (item.reviewRequestedFromTeam.value_or(false))
        return status(u"Needs your team’s review"_s, StatusTone::waiting);
    if (item.state == ItemState::draft)
        return status(u"Not ready"_s, StatusTone::neutral);
    if (item.reviewDecision == ReviewDecision::changesRequested)
        return status(u"Changes requested"_s, StatusTone::bad);
    // Failing checks outrank approval, so an approved pull request whose CI fails reads "Checks
    // failing".
    if (item.ciStatus == CiStatus::failing)
        return status(u"Checks failing"_s, StatusTone::bad);
    if (item.reviewDecision == ReviewDecision::approved)
        return status(u"Approved"_s, StatusTone::good);
    if (item.reviewDecision == ReviewDecision::reviewRequired)
        return status(u"Awaiting approval"_s, StatusTone::waiting);
    if (item.ciStatus == CiStatus::pending)
        return status(u"Checks running"_s, StatusTone::waiting);
    if (item.ciStatus == CiStatus::passing)
        return status(u"Checks passed"_s, StatusTone::good);
    return status(u"Open"_s, StatusTone::neutral);
}

RowAvatar authorAvatar(const std::optional<Author>& author) {
    if (!author)
        return RowAvatar{};
    std::optional<Url> url;
    // A picture from any other host is dropped, but the login is kept.
    if (isGitHubAvatar(author->avatarUrl))
        url = author->avatarUrl;
    return RowAvatar{author->login, std::move(url)};
}

RowAvatar itemAvatar(const Item& item) {
    // Every kind except Linear issues uses the item's author and the GitHub host check.
    if (item.kind != ItemKind::linearIssue)
        return authorAvatar(item.author);
    if (!item.notifier)
        return RowAvatar{};
    std::optional<Url> url;
    // A Linear notifier keeps its picture only when it has one and isLinearAvatar accepts it; with
    // no notifier at all, the avatar is empty.
    if (item.notifier->avatarUrl && isLinearAvatar(*item.notifier->avatarUrl))
        url = item.notifier->avatarUrl;
    return RowAvatar{item.notifier->name, std::move(url)};
}

} // namespace pellans
