/*
 * Formats an optional count before a noun; a missing count reads "No" and takes the plural, as in
 * "No threads".
 */
#include "core/model/BulkRunTexts.h"

using namespace Qt::StringLiterals;

namespace pellans {

QString countedNoun(std::optional<qint64> count, const QString& noun) {
    const QString number = count ? QString::number(*count) : u"No"_s;
    const bool singular = count && *count == 1;
    return number % u' ' % noun % (singular ? QString() : u"s"_s);
}

} // namespace pellans
