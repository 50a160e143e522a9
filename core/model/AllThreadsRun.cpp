/*
 * Derives what the interface reads from an AllThreadsRun and converts the run to and from its
 * stored JSON object. The step variant decides each answer: counting and confirming count as
 * asking, sending as sending, and the Ended step as ended. Status lines are built from the counts
 * held in Sending and Ended, worded through resultText, countedNoun and pauseText. Decoding reads
 * the members that several steps share once, then builds the step named by the "step" text.
 */
#include "core/model/AllThreadsRun.h"

using namespace Qt::StringLiterals;

namespace pellans {

bool AllThreadsRun::asks() const {
    return step.asCounting() || step.asConfirming();
}

bool AllThreadsRun::sends() const {
    return step.asSending() != nullptr;
}

// Each variant alternative maps to one phase, and the final return covers Ended.
UserRunStep AllThreadsRun::userStep() const {
    if (step.asCounting())
        return UserRunStep::finding;
    if (step.asConfirming())
        return UserRunStep::asking;
    if (step.asSending())
        return UserRunStep::acting;
    return UserRunStep::ended;
}

QString AllThreadsRun::threadPhrase(qint64 count) const {
    return countedNoun(count, unreadOnly ? u"unread thread"_s : u"thread"_s);
}

QString AllThreadsRun::pauseText(const QDateTime& until, const QTimeZone& calendar) {
    // Converting first puts the shown time in the caller's zone rather than the zone stored in the
    // value.
    const QTime time = until.toTimeZone(calendar).time();
    // The hour is not padded and the minute is padded to two digits, so 9:05 reads "until 9:05",
    // not "until 09:5".
    return u"paused for GitHub’s rate limit until "_s % QString::number(time.hour()) % u':' %
           QStringLiteral("%1").arg(time.minute(), 2, 10, QChar(u'0'));
}

const QMap<SourceFailure, QString>& AllThreadsRun::countFailureTexts() {
    // A function-local static: built on the first call and shared by every later one.
    static const QMap<SourceFailure, QString> texts{
        {SourceFailure::needsSignIn, u"Couldn’t count the threads: sign in to GitHub again"_s},
        {SourceFailure::rateLimited,
         u"Couldn’t count the threads: GitHub’s rate limit, try again later"_s},
        {SourceFailure::offline, u"Couldn’t count the threads: offline"_s},
        {SourceFailure::other, u"Couldn’t count the threads: GitHub didn’t answer"_s},
    };
    return texts;
}

std::optional<RunStatusText> AllThreadsRun::statusText(const std::optional<AllThreadsRun>& run,
                                                       const QTimeZone& calendar) {
    if (!run)
        return std::nullopt;
    // For example, 3 answered of 40 on an unread-only run with no pause reads "Done 3 of 40
    // unread…". While paused, " · paused for…" replaces the ellipsis. ended stays false because
    // the run is still going.
    if (const auto* sending = run->step.asSending()) {
        const QString progress = QString::number(sending->answered) % u" of "_s %
                                 QString::number(sending->total) %
                                 (run->unreadOnly ? u" unread"_s : QString());
        const QString tail =
            sending->pausedUntil ? u" · "_s % pauseText(*sending->pausedUntil, calendar) : u"…"_s;
        return RunStatusText{resultText(run->action, progress) % tail, false};
    }
    // Counting and confirming give none here; they show in the more-actions menu instead.
    const auto* ended = run->step.asEnded();
    if (!ended)
        return std::nullopt;
    if (ended->failure)
        return RunStatusText{countFailureTexts().value(*ended->failure), true};
    // A count that found nothing reads, for example, "No unread threads to mark Done".
    if (ended->total == 0) {
        const QString what =
            run->action == AllThreadsAction::unsubscribe ? u"unsubscribe from"_s : u"mark Done"_s;
        return RunStatusText{u"No "_s % (run->unreadOnly ? u"unread "_s : QString()) %
                                 u"threads to "_s % what,
                             true};
    }
    const QString phrase = run->threadPhrase(ended->total);
    if (ended->failed == 0)
        return RunStatusText{resultText(run->action, phrase), true};
    // A partial refusal counts the successes. With total 12 and failed 2 it reads "Done 10 of 12
    // threads · GitHub refused 2".
    return RunStatusText{resultText(run->action, QString::number(ended->total - ended->failed) %
                                                     u" of "_s % phrase) %
                             u" · GitHub refused "_s % QString::number(ended->failed),
                         true};
}

QJsonValue JsonCodec<AllThreadsRun>::encode(const AllThreadsRun& run) {
    JsonObjectWriter writer;
    writer.set("action"_L1, run.action);
    if (run.unreadOnly)
        writer.set("unreadOnly"_L1, true);
    // Only one branch runs. The final else is left with Ended, because the other three
    // alternatives were ruled out, so asEnded cannot be null there.
    if (const auto* counting = run.step.asCounting()) {
        writer.set("step"_L1, u"counting"_s)
            .set("counted"_L1, counting->counted)
            .setIfPresent("pausedUntil"_L1, counting->pausedUntil);
    } else if (const auto* confirming = run.step.asConfirming()) {
        writer.set("step"_L1, u"confirming"_s).set("threads"_L1, confirming->threads);
    } else if (const auto* sending = run.step.asSending()) {
        writer.set("step"_L1, u"sending"_s)
            .set("total"_L1, sending->total)
            .set("answered"_L1, sending->answered)
            .set("failed"_L1, sending->failed)
            .set("pending"_L1, sending->pending)
            .setIfPresent("pausedUntil"_L1, sending->pausedUntil)
            .setIfPresent("countedThrough"_L1, sending->countedThrough);
    } else {
        const auto& ended = *run.step.asEnded();
        writer.set("step"_L1, u"ended"_s)
            .set("total"_L1, ended.total)
            .set("failed"_L1, ended.failed)
            .setIfPresent("failure"_L1, ended.failure);
    }
    return writer.object();
}

AllThreadsRun JsonCodec<AllThreadsRun>::decode(const QJsonValue& json, const JsonPath& path) {
    const JsonObjectReader reader(json, path);
    // The members shared by several steps are read whatever the step is, so a value of the
    // wrong type fails the read even where the step does not use it.
    const auto action = reader.required<AllThreadsAction>("action"_L1);
    const bool unreadOnly = reader.optional<bool>("unreadOnly"_L1, false);
    const auto pausedUntil = reader.optional<QDateTime>("pausedUntil"_L1);
    const auto pending = reader.optional<QList<CountedThread>>("pending"_L1, {});
    // When "total" is missing it defaults to the number of pending threads, so a sending object
    // written without it still has a matching count. An ended object without pending and total
    // reads total 0.
    const qint64 total = reader.optional<qint64>("total"_L1, pending.size());
    const qint64 failed = reader.optional<qint64>("failed"_L1, 0);
    const QString step = reader.required<QString>("step"_L1);

    if (step == "counting"_L1) {
        return AllThreadsRun{
            action,
            AllThreadsRun::Step::counting(reader.optional<qint64>("counted"_L1, 0), pausedUntil),
            unreadOnly};
    }
    if (step == "confirming"_L1) {
        return AllThreadsRun{action,
                             AllThreadsRun::Step::confirming(
                                 reader.optional<QList<CountedThread>>("threads"_L1, {})),
                             unreadOnly};
    }
    if (step == "sending"_L1) {
        // Aggregate initialisation follows Sending's declared member order (total, answered,
        // failed, pending, pausedUntil, countedThrough), so reordering those members changes what
        // this reads.
        AllThreadsRun::Sending sending{
            total,       reader.optional<qint64>("answered"_L1, 0),      failed, pending,
            pausedUntil, reader.optional<QDateTime>("countedThrough"_L1)};
        return AllThreadsRun{action, AllThreadsRun::Step::sending(std::move(sending)), unreadOnly};
    }
    if (step == "ended"_L1) {
        return AllThreadsRun{
            action,
            AllThreadsRun::Step::ended(total, failed, reader.optional<SourceFailure>("failure"_L1)),
            unreadOnly};
    }
    // Any other step text, such as "paused", is reported through throwDataCorrupted at the path of
    // "step".
    throwDataCorrupted(reader.pathOf(u"step"), u"No step "_s % step);
}

} // namespace pellans
