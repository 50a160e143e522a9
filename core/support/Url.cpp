#include "core/support/Url.h"

#include <utility>

namespace pellans {

namespace {

bool isAbsoluteUrl(const QString& text) {
    if (text.isEmpty())
        return false;
    // QUrl accepts leading and trailing blanks and control characters in tolerant
    // places; an address with them is not one we would send anywhere.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty();
}

} // namespace

Url::Url(QString text)
    : text_(std::move(text))
    , valid_(isAbsoluteUrl(text_)) {}

std::optional<Url> Url::parse(const QString& text) {
    Url url(text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace pellans
