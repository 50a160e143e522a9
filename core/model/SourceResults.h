#pragma once

#include "core/model/Item.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace pellans {

// How a source failed. Sources never throw: every failure is one of these.
enum class SourceFailure {
    needsSignIn, // the stored credentials are refused, or there are none
    rateLimited, // the source's rate limit is reached
    offline,     // the source could not be reached
    other,       // anything else, and the answer of an operation a source does not serve
};

template <>
struct EnumTexts<SourceFailure> {
    static constexpr std::array<std::pair<SourceFailure, std::u16string_view>, 4> table{{
        {SourceFailure::needsSignIn, u"needs-sign-in"},
        {SourceFailure::rateLimited, u"rate-limited"},
        {SourceFailure::offline, u"offline"},
        {SourceFailure::other, u"other"},
    }};
};

// Why a Pellan's list holds fewer items than exist.
struct CutOff {
    // More exist and further pages can be loaded; `count` is what the fetch asked for.
    struct LoadMore {
        std::optional<qint64> count;
        friend bool operator==(const LoadMore&, const LoadMore&) = default;
    };
    // The list reached the most the source's search returns; nothing more can be loaded.
    struct Stops {
        qint64 count = 0;
        friend bool operator==(const Stops&, const Stops&) = default;
    };

    std::variant<LoadMore, Stops> value;

    static CutOff loadMore(std::optional<qint64> count = std::nullopt) { return {LoadMore{count}}; }
    static CutOff stops(qint64 count) { return {Stops{count}}; }

    bool isLoadMore() const { return std::holds_alternative<LoadMore>(value); }
    bool isStops() const { return std::holds_alternative<Stops>(value); }
    // The payload of either case.
    std::optional<qint64> count() const;

    friend bool operator==(const CutOff&, const CutOff&) = default;
};

// One Pellan's answer to a fetch: its items (with an optional cut-off), or a failure.
struct SourceResult {
    struct Items {
        QList<Item> items;
        std::optional<CutOff> cutOff;
        friend bool operator==(const Items&, const Items&) = default;
    };
    struct Failed {
        SourceFailure failure = SourceFailure::other;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Items, Failed> value;

    static SourceResult items(QList<Item> items, std::optional<CutOff> cutOff = std::nullopt) {
        return {Items{std::move(items), std::move(cutOff)}};
    }
    static SourceResult failed(SourceFailure failure) { return {Failed{failure}}; }

    const Items* asItems() const { return std::get_if<Items>(&value); }
    std::optional<SourceFailure> failure() const;

    friend bool operator==(const SourceResult&, const SourceResult&) = default;
};

// The answer of a single-thread action or of marking all threads read.
struct ActionResult {
    struct Succeeded {
        friend bool operator==(const Succeeded&, const Succeeded&) = default;
    };
    struct Failed {
        SourceFailure failure = SourceFailure::other;
        // From when the source takes requests again; only for a rate limit.
        std::optional<QDateTime> retryAt;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Succeeded, Failed> value;

    static ActionResult succeeded() { return {Succeeded{}}; }
    static ActionResult failed(SourceFailure failure,
                               std::optional<QDateTime> retryAt = std::nullopt) {
        return {Failed{failure, std::move(retryAt)}};
    }

    bool isSucceeded() const { return std::holds_alternative<Succeeded>(value); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value); }

    friend bool operator==(const ActionResult&, const ActionResult&) = default;
};

// The answer of a bulk Linear run.
struct BatchResult {
    struct Succeeded {
        friend bool operator==(const Succeeded&, const Succeeded&) = default;
    };
    struct Failed {
        SourceFailure failure = SourceFailure::other;
        // The identifiers completed before the failure.
        QList<QString> done;
        // How many were left undone, when known.
        std::optional<qint64> left;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Succeeded, Failed> value;

    static BatchResult succeeded() { return {Succeeded{}}; }
    static BatchResult failed(SourceFailure failure, QList<QString> done = {},
                              std::optional<qint64> left = std::nullopt) {
        return {Failed{failure, std::move(done), left}};
    }

    bool isSucceeded() const { return std::holds_alternative<Succeeded>(value); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value); }

    friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

// One thread found by counting every notification thread.
struct CountedThread {
    QString threadId;
    QDateTime updatedAt;
    bool unread = false;
    friend bool operator==(const CountedThread&, const CountedThread&) = default;
};

// The answer of counting every notification thread.
struct CountResult {
    struct Counted {
        QList<CountedThread> threads;
        friend bool operator==(const Counted&, const Counted&) = default;
    };
    struct Failed {
        SourceFailure failure = SourceFailure::other;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Counted, Failed> value;

    static CountResult counted(QList<CountedThread> threads) {
        return {Counted{std::move(threads)}};
    }
    static CountResult failed(SourceFailure failure) { return {Failed{failure}}; }

    const Counted* asCounted() const { return std::get_if<Counted>(&value); }
    std::optional<SourceFailure> failure() const;

    friend bool operator==(const CountResult&, const CountResult&) = default;
};

template <>
struct JsonCodec<CutOff> {
    static QJsonValue encode(const CutOff& value);
    static CutOff decode(const QJsonValue& json, const JsonPath& path);
};

template <>
struct JsonCodec<CountedThread> {
    static QJsonValue encode(const CountedThread& value);
    static CountedThread decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
