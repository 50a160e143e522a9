#pragma once

#include "core/model/AllThreadsAction.h"
#include "core/model/LinearRunValues.h"

#include <QHashFunctions>
#include <QString>

#include <variant>

namespace pellans {

// The command a button, menu entry or status line of the open Notch carries. The
// application wraps a chosen one in its Notch command and sends it to the command actor.
struct NotchCommand {
    // Show the recently finished items of a Pellan.
    struct ViewRecentlyFinished {
        QString pellanId;
        friend bool operator==(const ViewRecentlyFinished&, const ViewRecentlyFinished&) = default;
    };
    // Start a run over every notification thread (count, then ask).
    struct CountAllThreads {
        AllThreadsAction action = AllThreadsAction::done;
        friend bool operator==(const CountAllThreads&, const CountAllThreads&) = default;
    };
    struct MarkAllThreadsRead {
        friend bool operator==(const MarkAllThreadsRead&, const MarkAllThreadsRead&) = default;
    };
    struct ConfirmAllThreads {
        friend bool operator==(const ConfirmAllThreads&, const ConfirmAllThreads&) = default;
    };
    struct CancelAllThreads {
        friend bool operator==(const CancelAllThreads&, const CancelAllThreads&) = default;
    };
    struct MarkLinearInboxRead {
        friend bool operator==(const MarkLinearInboxRead&, const MarkLinearInboxRead&) = default;
    };
    struct CloseLinearInboxRead {
        friend bool operator==(const CloseLinearInboxRead&, const CloseLinearInboxRead&) = default;
    };
    // Start a Linear deletion run (find, then ask).
    struct FindLinearDeletion {
        LinearDeletion deletion = LinearDeletion::deleteAll;
        friend bool operator==(const FindLinearDeletion&, const FindLinearDeletion&) = default;
    };
    struct ConfirmLinearDeletion {
        friend bool operator==(const ConfirmLinearDeletion&,
                               const ConfirmLinearDeletion&) = default;
    };
    struct CancelLinearDeletion {
        friend bool operator==(const CancelLinearDeletion&, const CancelLinearDeletion&) = default;
    };

    // The order of the cases is each case's index in hashing.
    std::variant<ViewRecentlyFinished, CountAllThreads, MarkAllThreadsRead, ConfirmAllThreads,
                 CancelAllThreads, MarkLinearInboxRead, CloseLinearInboxRead, FindLinearDeletion,
                 ConfirmLinearDeletion, CancelLinearDeletion>
        value;

    static NotchCommand viewRecentlyFinished(QString pellanId) {
        return {ViewRecentlyFinished{std::move(pellanId)}};
    }
    static NotchCommand countAllThreads(AllThreadsAction action) {
        return {CountAllThreads{action}};
    }
    static NotchCommand markAllThreadsRead() { return {MarkAllThreadsRead{}}; }
    static NotchCommand confirmAllThreads() { return {ConfirmAllThreads{}}; }
    static NotchCommand cancelAllThreads() { return {CancelAllThreads{}}; }
    static NotchCommand markLinearInboxRead() { return {MarkLinearInboxRead{}}; }
    static NotchCommand closeLinearInboxRead() { return {CloseLinearInboxRead{}}; }
    static NotchCommand findLinearDeletion(LinearDeletion deletion) {
        return {FindLinearDeletion{deletion}};
    }
    static NotchCommand confirmLinearDeletion() { return {ConfirmLinearDeletion{}}; }
    static NotchCommand cancelLinearDeletion() { return {CancelLinearDeletion{}}; }

    // The case's position, 0 to 9.
    int index() const { return int(value.index()); }

    friend bool operator==(const NotchCommand&, const NotchCommand&) = default;
};

// Hashes the case's index, then its payload: the Pellan id, or the stored text of the
// action or the deletion.
size_t qHash(const NotchCommand& command, size_t seed = 0) noexcept;

} // namespace pellans
