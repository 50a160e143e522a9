/*
 * Parses release numbers, validates an HTTP answer into an UpdateFeed and words a check's result
 * for the user. readUpdateFeed tests from cheapest to dearest: status, then body size, then JSON
 * shape, then each field. The first failure throws UpdateError with a full sentence as its
 * message.
 */
#include "app/platform/UpdateFeed.h"

#include "app/platform/UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

std::optional<AppVersion> AppVersion::parse(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    AppVersion version;
    for (qsizetype i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        // Nine digits at most keep each part below 1,000,000,000, which fits in quint32, so toUInt
        // cannot overflow. "0" passes, but "02" is refused as a leading zero.
        if (part.isEmpty() || part.size() > 9 || (part.size() > 1 && part.front() == u'0'))
            return std::nullopt;
        // Only ASCII digits pass, so "+1", " 1" and "1a" all give none before toUInt sees them.
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        version.parts[size_t(i)] = part.toUInt();
    }
    return version;
}

QString AppVersion::text() const {
    return u"%1.%2.%3"_s.arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

UpdateFeed readUpdateFeed(const HTTPResponse& response) {
    // Redirects are tested before the general status test so that their message names them.
    if (response.statusCode >= 300 && response.statusCode < 400)
        throw UpdateError(
            u"The update feed answered with a redirect (HTTP %1), which is not followed."_s.arg(
                response.statusCode));
    if (response.statusCode != 200)
        throw UpdateError(
            u"The update feed answered with HTTP status %1."_s.arg(response.statusCode));
    // The size limit is enforced on the raw body before any JSON parsing starts.
    if (response.body.size() > UpdateFeed::maximumSize)
        throw UpdateError(u"The update feed is larger than 64 KiB."_s);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw UpdateError(u"The update feed is not a JSON object."_s);
    const QJsonObject object = document.object();

    const QJsonValue versionValue = object.value("version"_L1);
    if (!versionValue.isString())
        throw UpdateError(u"The update feed names no version."_s);
    const std::optional<AppVersion> version = AppVersion::parse(versionValue.toString());
    if (!version)
        throw UpdateError(
            u"The update feed's version \u201C%1\u201D is not of the form major.minor.patch."_s.arg(
                versionValue.toString()));

    const QJsonValue pageValue = object.value("page"_L1);
    const std::optional<Url> page =
        pageValue.isString() ? Url::parse(pageValue.toString()) : std::nullopt;
    // A page is refused when it does not parse, when its scheme is not https, or when it has no
    // host.
    if (!page || page->toQUrl().scheme() != u"https"_s || page->toQUrl().host().isEmpty())
        throw UpdateError(u"The update feed's download page is not an https address."_s);

    return UpdateFeed{*version, *page};
}

QString updateCheckText(const UpdateCheckResult& result) {
    if (const auto* available = std::get_if<UpdateAvailable>(&result))
        return u"Pellans %1 is available. You have %2."_s.arg(available->latest.text(),
                                                              available->current.text());
    if (const auto* upToDate = std::get_if<UpToDate>(&result))
        return u"Pellans %1 is up to date."_s.arg(upToDate->current.text());
    // Reaching here means the result holds neither of the other two alternatives, so std::get
    // selects the failure, and its reason follows the fixed opening sentence.
    return u"Pellans could not check for updates. "_s + std::get<UpdateCheckFailed>(result).reason;
}

} // namespace pellans
