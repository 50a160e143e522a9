#pragma once

// Direct reading and writing of JSON text, for the stored file's fast paths.
//
// The writer produces exactly the bytes of QJsonDocument::toJson(QJsonDocument::Indented) for
// the same document (members in the order QJsonObject keeps them: sorted by their UTF-16
// code units), without building the document first. Reading goes through simdjson's On
// Demand parser (core/persistence/JsonTextReading.h); whatever it does not expect (a
// fraction, a very long number, a repeated key, bad UTF-8, deep nesting, …) it refuses with
// JsonTextRefused, and the caller then reads the bytes the ordinary way, which decides what
// they mean and reports any error.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <exception>
#include <memory>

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

// Reads a whole document the direct way: its top-level object or array as QJsonDocument would
// read it, or JsonTextRefused.
class JsonTextReader {
public:
    explicit JsonTextReader(QByteArrayView text);
    ~JsonTextReader();

    JsonTextReader(const JsonTextReader&) = delete;
    JsonTextReader& operator=(const JsonTextReader&) = delete;

    // The top-level value; read once.
    QJsonValue value();
    // Only whitespace is left after the top-level value.
    void finish();

private:
    struct Document;
    std::unique_ptr<Document> d_;
};

} // namespace pellans
