#pragma once

#include "core/model/AllThreadsAction.h"
#include "core/model/BulkRunTexts.h"
#include "core/model/SourceResults.h"
#include "core/model/UserRunStep.h"
#include "core/support/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace pellans {

// The menu a run shows; built by the presentation layer.
struct MoreActionsView;

// The bulk run over every GitHub notification thread of the account: mark them all Done, or
// unsubscribe from them all. It counts every thread, waits for the user's yes, sends one
// action per thread and ends. It is kept in the store while it exists, so that a run in
// progress is taken up again after a restart.
struct AllThreadsRun {
    using Choice = AllThreadsAction;

    // The sends under way.
    struct Sending {
        // Threads to act on: the number counted when the run was confirmed.
        qint64 total = 0;
        // Threads answered so far.
        qint64 answered = 0;
        // Threads GitHub refused so far.
        qint64 failed = 0;
        // Threads not sent yet.
        QList<CountedThread> pending;
        // While sending waits for GitHub's rate limit: when it goes on.
        std::optional<QDateTime> pausedUntil;
        // For a run over every thread (not unread-only): the latest update among the
        // counted threads.
        std::optional<QDateTime> countedThrough;
        friend bool operator==(const Sending&, const Sending&) = default;
    };

    // Where the run stands: counting, confirming, sending, ended, in that order.
    struct Step {
        struct Counting {
            qint64 counted = 0;
            // While the count waits for GitHub's rate limit: when it goes on.
            std::optional<QDateTime> pausedUntil;
            friend bool operator==(const Counting&, const Counting&) = default;
        };
        struct Confirming {
            // The threads the run would act on.
            QList<CountedThread> threads;
            friend bool operator==(const Confirming&, const Confirming&) = default;
        };
        struct Ended {
            // How many threads the run covered, and how many GitHub refused.
            qint64 total = 0;
            qint64 failed = 0;
            // When the run stopped on a failure: that failure. A count that fails ends
            // the run with total 0.
            std::optional<SourceFailure> failure;
            friend bool operator==(const Ended&, const Ended&) = default;
        };

        std::variant<Counting, Confirming, Sending, Ended> value;

        static Step counting(qint64 counted = 0, std::optional<QDateTime> pausedUntil = {}) {
            return {Counting{counted, std::move(pausedUntil)}};
        }
        static Step confirming(QList<CountedThread> threads) {
            return {Confirming{std::move(threads)}};
        }
        static Step sending(Sending sending) { return {std::move(sending)}; }
        static Step ended(qint64 total, qint64 failed,
                          std::optional<SourceFailure> failure = std::nullopt) {
            return {Ended{total, failed, failure}};
        }

        const Counting* asCounting() const { return std::get_if<Counting>(&value); }
        const Confirming* asConfirming() const { return std::get_if<Confirming>(&value); }
        const Sending* asSending() const { return std::get_if<Sending>(&value); }
        const Ended* asEnded() const { return std::get_if<Ended>(&value); }

        friend bool operator==(const Step&, const Step&) = default;
    };

    AllThreadsAction action = AllThreadsAction::done;
    Step step;
    // The run acts on unread threads only (decided when counting ends, from the
    // notifications Pellan's unread-only switch); its texts then say "unread".
    bool unreadOnly = false;

    // Not confirmed yet: counting or confirming.
    bool asks() const;
    // Sending its actions.
    bool sends() const;

    // What a holder of the run needs: the phase and what the user chose.
    UserRunStep userStep() const;
    AllThreadsAction choice() const { return action; }

    // "12 threads", "1 unread thread": the run's phrase for a number of threads.
    QString threadPhrase(qint64 count) const;

    // "paused for GitHub’s rate limit until 9:05", the time in the given time zone.
    static QString pauseText(const QDateTime& until, const QTimeZone& calendar);

    // The line of a run that ended on a failure, by failure.
    static const QMap<SourceFailure, QString>& countFailureTexts();

    // The status line under the notifications card's heading: only while sending and once
    // ended (counting and confirming show in the more-actions menu).
    static std::optional<RunStatusText> statusText(const std::optional<AllThreadsRun>& run,
                                                   const QTimeZone& calendar);

    // The notifications card's more-actions menu: its one entry, or the count's progress
    // while counting, or the question while confirming.
    static MoreActionsView menuView(const std::optional<AllThreadsRun>& run,
                                    const QTimeZone& calendar);

    friend bool operator==(const AllThreadsRun&, const AllThreadsRun&) = default;
};

static_assert(UserRunSteps<AllThreadsRun>);

// The stored form is one flat object: the step is a text under "step" and its payload lies
// beside it; optional members are left out when absent ("unreadOnly" when false).
template <>
struct JsonCodec<AllThreadsRun> {
    static QJsonValue encode(const AllThreadsRun& value);
    static AllThreadsRun decode(const QJsonValue& json, const JsonPath& path);
};

} // namespace pellans
