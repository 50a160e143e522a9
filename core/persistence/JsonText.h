#pragma once

// Direct reading and writing of JSON text, for the stored file's fast paths.
//
// The writer produces exactly the bytes of QJsonDocument::toJson(QJsonDocument::Indented) for
// the same document (members in the order QJsonObject keeps them: sorted by their UTF-16
// code units), without building the document first. The reader is a strict pull parser of
// the documents that writer makes; whatever it does not expect (an unusual number, a
// repeated key, bad UTF-8, …) it refuses with JsonTextRefused, and the caller then reads the
// bytes the ordinary way, which decides what they mean and reports any error.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <exception>

namespace pellans {

class JsonTextWriter {
public:
    // Starts a document: the top-level object's "{".
    JsonTextWriter();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member's key; its value follows.
    void key(QStringView key);
    void key(QLatin1StringView key);

    void string(QStringView text);
    void integer(qint64 value);
    void boolean(bool value);
    void null();
    // Any value, written as toJson writes it.
    void value(const QJsonValue& value);

    // Ends the top-level object and answers the document.
    QByteArray finish();

private:
    // A container's opening bracket on its own line, and its closing one.
    void open(const char* bracket);
    void close(char bracket);
    void beforeValue();
    void indent();
    void escaped(QStringView text);

    QByteArray out_;
    int depth_ = 1;
    // The innermost container has no member or element yet.
    bool empty_ = true;
    // A key was written and its value is next.
    bool afterKey_ = false;
};

// The reader met something it does not read itself.
class JsonTextRefused : public std::exception {
public:
    const char* what() const noexcept override { return "not read by the fast JSON reader"; }
};

class JsonTextReader {
public:
    explicit JsonTextReader(QByteArrayView text);

    // Objects: beginObject(), then nextKey() until it answers false, reading each value.
    void beginObject();
    bool nextKey(QByteArrayView& key);
    // Arrays: beginArray(), then nextElement() until it answers false, reading each value.
    void beginArray();
    bool nextElement();

    // Consumes a null and answers true when the next value is null.
    bool skipNull();
    QString string();
    qint64 integer();
    bool boolean();
    // Any value, as QJsonDocument would read it.
    QJsonValue value();
    void skipValue();
    // Only whitespace is left.
    void finish();

private:
    char peek();
    void skipSpace();
    void expect(char c);
    [[noreturn]] static void refuse();
    QByteArrayView rawString(bool& plain);

    const char* at_;
    const char* end_;
    // After beginObject/beginArray: no member or element read yet.
    bool first_ = false;
    // How deep value() and skipValue() are inside containers they opened themselves.
    int nesting_ = 0;
};

} // namespace pellans
