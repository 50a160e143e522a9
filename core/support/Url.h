#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <compare>
#include <optional>

namespace pellans {

// An absolute URL that keeps the exact text it was made from. QUrl normalises (it
// lower-cases the scheme and host and decodes some escapes), which would change item
// identities, map keys and prefix checks; a Url compares, hashes and prints as its text.
class Url {
public:
    // An empty, invalid URL.
    Url() = default;
    // Keeps the text whatever it holds; isValid() tells whether it is an absolute URL.
    explicit Url(QString text);

    // The URL of a text, or nothing when the text is not an absolute URL.
    static std::optional<Url> parse(const QString& text);

    const QString& text() const noexcept { return text_; }
    bool isValid() const noexcept { return valid_; }
    bool isEmpty() const noexcept { return text_.isEmpty(); }
    // The parsed form, for reading its parts (scheme, host, path, query).
    QUrl toQUrl() const { return QUrl(text_, QUrl::StrictMode); }

    friend bool operator==(const Url& a, const Url& b) noexcept { return a.text_ == b.text_; }
    friend std::strong_ordering operator<=>(const Url& a, const Url& b) noexcept {
        const int c = QString::compare(a.text_, b.text_);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    friend size_t qHash(const Url& url, size_t seed = 0) noexcept { return qHash(url.text_, seed); }

private:
    QString text_;
    bool valid_ = false;
};

} // namespace pellans
