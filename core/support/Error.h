#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace pellans {

// The root of every exception the project throws. The message is meant for the log;
// it never holds a secret.
class Error : public std::exception {
public:
    explicit Error(QString message);
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A stored or received document did not have the expected form.
class DecodeError : public Error {
public:
    enum class Kind {
        keyNotFound,   // a required key is missing
        valueNotFound, // a required key holds null
        typeMismatch,  // a value has the wrong JSON type or shape
        dataCorrupted, // a value has the right type but an unusable content
    };

    DecodeError(Kind kind, QString path, QString description);

    Kind kind() const noexcept { return kind_; }
    // Where the failing value sits, as "key.key[index]"; empty for the top level.
    const QString& path() const noexcept { return path_; }
    const QString& description() const noexcept { return description_; }

private:
    Kind kind_;
    QString path_;
    QString description_;
};

// Reading or writing kept data failed.
class StorageError : public Error {
public:
    using Error::Error;
};

// A request got no HTTP answer at all.
class TransportError : public Error {
public:
    enum class Kind {
        notConnected,      // no network, host not found, connection refused
        timedOut,          // the request did not finish in time
        badServerResponse, // what came back was not an HTTP answer
        other,
    };

    TransportError(Kind kind, QString message);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The operation was cancelled through its stop token.
class Cancelled : public Error {
public:
    Cancelled();
};

} // namespace pellans
