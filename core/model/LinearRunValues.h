#pragma once

#include "core/model/BulkRunTexts.h"
#include "core/model/SourceResults.h"
#include "core/model/UserRunStep.h"
#include "core/support/Json.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace pellans {

struct MoreActionsView;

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

// The current "Delete all…" run of the Linear inbox: found, confirmed, deleted, ended. Held
// in memory only; no run survives a restart.
struct LinearDeletionRun {
    using Choice = LinearDeletion;

    struct Step {
        // The notifications to delete are being looked up.
        struct Finding {
            friend bool operator==(const Finding&, const Finding&) = default;
        };
        // At least one notification was found; the user is asked to confirm.
        struct Confirming {
            LinearFound found;
            friend bool operator==(const Confirming&, const Confirming&) = default;
        };
        // Archiving is under way: `deleted` of the `total` chosen notifications so far.
        struct Deleting {
            qint64 total = 0;
            qint64 deleted = 0;
            friend bool operator==(const Deleting&, const Deleting&) = default;
        };
        // Over. No failure: nothing was found to delete. A failure without a count: reading
        // the inbox failed. A failure with a count: that many notifications were not archived.
        struct Ended {
            std::optional<SourceFailure> failure;
            std::optional<qint64> undeleted;
            friend bool operator==(const Ended&, const Ended&) = default;
        };

        std::variant<Finding, Confirming, Deleting, Ended> value;

        static Step finding() { return {Finding{}}; }
        static Step confirming(LinearFound found) { return {Confirming{std::move(found)}}; }
        static Step deleting(qint64 total, qint64 deleted) { return {Deleting{total, deleted}}; }
        static Step ended(std::optional<SourceFailure> failure = std::nullopt,
                          std::optional<qint64> undeleted = std::nullopt) {
            return {Ended{failure, undeleted}};
        }

        bool isFinding() const { return std::holds_alternative<Finding>(value); }
        const Confirming* asConfirming() const { return std::get_if<Confirming>(&value); }
        const Deleting* asDeleting() const { return std::get_if<Deleting>(&value); }
        const Ended* asEnded() const { return std::get_if<Ended>(&value); }

        friend bool operator==(const Step&, const Step&) = default;
    };

    LinearDeletion deletion = LinearDeletion::deleteAll;
    Step step;

    LinearDeletion choice() const { return deletion; }
    // Not confirmed yet: finding or confirming.
    bool asks() const { return step.isFinding() || step.asConfirming(); }
    bool deletes() const { return step.asDeleting() != nullptr; }
    UserRunStep userStep() const {
        if (step.isFinding())
            return UserRunStep::finding;
        if (step.asConfirming())
            return UserRunStep::asking;
        if (step.asDeleting())
            return UserRunStep::acting;
        return UserRunStep::ended;
    }

    // The Linear inbox card's more-actions menu and the run's status line; see
    // LinearRunTexts.h.
    static MoreActionsView menuView(const std::optional<LinearDeletionRun>& run);
    static std::optional<RunStatusText> statusText(const std::optional<LinearDeletionRun>& run);

    friend bool operator==(const LinearDeletionRun&, const LinearDeletionRun&) = default;
};

static_assert(UserRunSteps<LinearDeletionRun>);

// The current "Mark all as read" run of the Linear inbox. It has no variants and never asks.
// Held in memory only.
struct LinearInboxReadRun {
    using Choice = bool;

    // The unread notifications are being looked up.
    struct Finding {
        friend bool operator==(const Finding&, const Finding&) = default;
    };
    // That many notifications are being marked read.
    struct Marking {
        qint64 count = 0;
        friend bool operator==(const Marking&, const Marking&) = default;
    };
    // Over. No failure: nothing unread was found. A failure without a count: reading the
    // inbox failed. A failure with a count: that many notifications stayed unread.
    struct Ended {
        std::optional<SourceFailure> failure;
        std::optional<qint64> unmarked;
        friend bool operator==(const Ended&, const Ended&) = default;
    };

    std::variant<Finding, Marking, Ended> value;

    static LinearInboxReadRun finding() { return {Finding{}}; }
    static LinearInboxReadRun marking(qint64 count) { return {Marking{count}}; }
    static LinearInboxReadRun ended(std::optional<SourceFailure> failure = std::nullopt,
                                    std::optional<qint64> unmarked = std::nullopt) {
        return {Ended{failure, unmarked}};
    }

    bool isFinding() const { return std::holds_alternative<Finding>(value); }
    const Marking* asMarking() const { return std::get_if<Marking>(&value); }
    const Ended* asEnded() const { return std::get_if<Ended>(&value); }

    // Every read run is the same job.
    bool choice() const { return true; }
    UserRunStep userStep() const {
        if (isFinding())
            return UserRunStep::finding;
        if (asMarking())
            return UserRunStep::acting;
        return UserRunStep::ended;
    }

    // The run's status line; see LinearRunTexts.h.
    static std::optional<RunStatusText> statusText(const std::optional<LinearInboxReadRun>& run);

    friend bool operator==(const LinearInboxReadRun&, const LinearInboxReadRun&) = default;
};

static_assert(UserRunSteps<LinearInboxReadRun>);

} // namespace pellans
