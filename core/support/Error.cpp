/*
 * Builds the project's exceptions; each keeps its message as a QString and as UTF-8 bytes, so
 * what() can return a pointer that lives as long as the exception.
 */
#include "core/support/Error.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace pellans {

// utf8_ is built from message_, which works only because message_ is declared before it.
Error::Error(QString message)
    : message_(std::move(message))
    , utf8_(message_.toUtf8()) {}

namespace {

QString decodeMessage(DecodeError::Kind kind, const QString& path, const QString& description) {
    QString kindText;
    switch (kind) {
    case DecodeError::Kind::keyNotFound:
        kindText = u"key not found"_s;
        break;
    case DecodeError::Kind::valueNotFound:
        kindText = u"value not found"_s;
        break;
    case DecodeError::Kind::typeMismatch:
        kindText = u"type mismatch"_s;
        break;
    case DecodeError::Kind::dataCorrupted:
        kindText = u"data corrupted"_s;
        break;
    }
    // An empty path names the document itself, as in "type mismatch at top level: ...".
    const QString where = path.isEmpty() ? u"top level"_s : path;
    return kindText % u" at "_s % where % u": "_s % description;
}

} // namespace

DecodeError::DecodeError(Kind kind, QString path, QString description)
    : Error(decodeMessage(kind, path, description))
    , kind_(kind)
    , path_(std::move(path))
    , description_(std::move(description)) {}

TransportError::TransportError(Kind kind, QString message)
    : Error(std::move(message))
    , kind_(kind) {}

Cancelled::Cancelled()
    : Error(u"Cancelled"_s) {}

} // namespace pellans
