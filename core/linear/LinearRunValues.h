#pragma once

#include "core/model/SourceResults.h"
#include "core/support/Json.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace pellans {

// Which Linear inbox notifications a deletion run removes (deleting means archiving).
enum class LinearDeletion {
    deleteAll,       // every notification that is not snoozed
    deleteRead,      // the read ones
    deleteCompleted, // those about an issue whose workflow state is completed or canceled
};

template <>
struct EnumTexts<LinearDeletion> {
    static constexpr std::array<std::pair<LinearDeletion, std::u16string_view>, 3> table{{
        {LinearDeletion::deleteAll, u"delete-all"},
        {LinearDeletion::deleteRead, u"delete-read"},
        {LinearDeletion::deleteCompleted, u"delete-completed"},
    }};
};

// One inbox notification chosen by a run.
struct LinearNotification {
    QString id;
    // The issue the notification is about; absent when it is about none.
    std::optional<QString> issueId;
    friend bool operator==(const LinearNotification&, const LinearNotification&) = default;
};

// What a Linear run chose.
struct LinearFound {
    // The chosen notifications, in the order the inbox listed them.
    QList<LinearNotification> notifications;
    // The distinct issues every one of whose listed notifications was chosen, in order of
    // their first appearance.
    QList<QString> issueIds;
    friend bool operator==(const LinearFound&, const LinearFound&) = default;
};

// The answer of a search for a deletion.
struct FindResult {
    struct Found {
        LinearFound found;
        friend bool operator==(const Found&, const Found&) = default;
    };
    struct Failed {
        SourceFailure failure = SourceFailure::other;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Found, Failed> value;

    static FindResult found(LinearFound found) { return {Found{std::move(found)}}; }
    static FindResult failed(SourceFailure failure) { return {Failed{failure}}; }

    const LinearFound* asFound() const {
        const auto* found = std::get_if<Found>(&value);
        return found ? &found->found : nullptr;
    }
    std::optional<SourceFailure> failure() const {
        if (const auto* failed = std::get_if<Failed>(&value))
            return failed->failure;
        return std::nullopt;
    }

    friend bool operator==(const FindResult&, const FindResult&) = default;
};

} // namespace pellans
