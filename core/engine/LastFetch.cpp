#include "core/engine/LastFetch.h"

#include "core/model/AgeText.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString lastFetchAge(const std::optional<QDateTime>& lastRefresh, const QDateTime& now) {
    if (!lastRefresh)
        return u"not yet"_s;
    const QString age = ageText(double(lastRefresh->msecsTo(now)) / 1000.0);
    // A refresh dated after now (the clock went back) also reads "now".
    if (age == u"now"_s)
        return u"just now"_s;
    return age + u" ago"_s;
}

QString lastFetchText(const std::optional<QDateTime>& lastRefresh, const QDateTime& now) {
    return u"Last fetch: "_s + lastFetchAge(lastRefresh, now);
}

} // namespace pellans
