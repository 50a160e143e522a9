/*
 * Turns one notification Item into a ThreadRowView. ThreadRowView::make gathers the reference, an
 * icon chosen from the subject's kind and state, an optional status and CI summary, the notify
 * reason in words, the read marks, the thread actions and a spoken label. threadIcon falls back to
 * otherSubjectIcon for subjects it has no case for. threadStatus hands pull requests and Linear
 * issues to pullRequestStatus. The reason table and the CI-run word patterns are function-local
 * statics, built on first use and shared by every row.
 */
#include "core/presentation/ThreadRowView.h"

#include "core/presentation/ValueHash.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

using Name = NotificationIcon::Name;

// Maps raw reason codes to the words a row shows; "author" is absent because threadReason words it
// by subject kind.
const QHash<QString, QString>& threadReasons() {
    // Built once; a function-local static is initialised safely on first use.
    static const QHash<QString, QString> table{
        {u"review_requested"_s, u"Review requested"_s},
        {u"mention"_s, u"Mentioned you"_s},
        {u"team_mention"_s, u"Mentioned your team"_s},
        {u"assign"_s, u"Assigned to you"_s},
        {u"comment"_s, u"You commented"_s},
        {u"state_change"_s, u"You changed its state"_s},
        {u"manual"_s, u"Subscribed"_s},
        {u"subscribed"_s, u"Watching"_s},
        {u"ci_activity"_s, u"CI activity"_s},
        {u"security_alert"_s, u"Security alert"_s},
        {u"approval_requested"_s, u"Approval requested"_s},
    };
    return table;
}

// A whole word in any letter case: "FAILED" counts, "unfailed" does not. Unicode word
// characters, so a letter outside ASCII next to the word joins it as it would in a sentence.
QRegularExpression wholeWord(const QString& word) {
    // The word goes into the pattern unescaped, so it must hold no regular-expression syntax; both
    // callers pass plain letters.
    return QRegularExpression(u"\\b"_s + word + u"\\b"_s,
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

bool namesWord(const QRegularExpression& word, const QString& title) {
    return word.match(title).hasMatch();
}

} // namespace

size_t qHash(const ThreadRowView& row, size_t seed) noexcept {
    return ValueHash(seed)(row.id)(row.url)(row.threadId)(row.title)(row.reference)(row.time)(
               row.icon)(row.owner)(row.reason)(row.unread)(row.read)(row.actions)(row.spokenLabel)
        .value();
}

NotificationIcon threadIcon(const Item& item) {
    switch (item.kind) {
    // Linear issues share the pull-request glyphs and words, so an open Linear issue reads "Open
    // pull request".
    case ItemKind::pullRequest:
    case ItemKind::linearIssue:
        switch (item.state) {
        case ItemState::open:
            return {Name::gitPullRequest, StatusTone::good, u"Open pull request"_s};
        case ItemState::draft:
            return {Name::gitPullRequestDraft, StatusTone::neutral, u"Draft pull request"_s};
        case ItemState::merged:
            return {Name::gitMerge, StatusTone::merged, u"Merged pull request"_s};
        case ItemState::closed:
            return {Name::gitPullRequestClosed, StatusTone::bad, u"Closed pull request"_s};
        }
        // Each inner switch returns for every enumerator, so these breaks are reached only for a
        // value outside the enum, which then falls to otherSubjectIcon.
        break;
    case ItemKind::issue:
        if (item.state != ItemState::closed)
            return {Name::issueOpened, StatusTone::good, u"Open issue"_s};
        // A closed issue with no close reason gets the completed glyph and tone but the plain
        // words "Closed issue".
        if (!item.closeReason)
            return {Name::issueClosed, StatusTone::merged, u"Closed issue"_s};
        switch (*item.closeReason) {
        case CloseReason::completed:
            return {Name::issueClosed, StatusTone::merged, u"Completed issue"_s};
        case CloseReason::notPlanned:
            return {Name::skip, StatusTone::neutral, u"Issue closed as not planned"_s};
        case CloseReason::duplicate:
            return {Name::skip, StatusTone::neutral, u"Issue closed as duplicate"_s};
        }
        break;
    case ItemKind::discussion:
        if (item.state == ItemState::closed)
            return {Name::discussionClosed, StatusTone::neutral, u"Closed discussion"_s};
        // A closed discussion reads closed even when answered; only an open one can read answered,
        // and an unknown answered flag counts as no.
        if (item.answered.value_or(false))
            return {Name::discussionClosed, StatusTone::merged, u"Answered discussion"_s};
        return {Name::commentDiscussion, StatusTone::good, u"Open discussion"_s};
    case ItemKind::other:
        break;
    }
    return otherSubjectIcon(item);
}

NotificationIcon otherSubjectIcon(const Item& item) {
    switch (otherSubject(item.subjectType)) {
    case OtherSubject::release:
        return {Name::tag, StatusTone::neutral, u"Release"_s};
    case OtherSubject::ciRun: {
        // Compiled once, not per row.
        static const QRegularExpression failed = wholeWord(u"failed"_s);
        static const QRegularExpression succeeded = wholeWord(u"succeeded"_s);
        // Failure is checked first, so a title naming both words, such as "build failed, tests
        // succeeded", reads as a failed run.
        if (namesWord(failed, item.title))
            return {Name::xCircle, StatusTone::bad, u"Failed CI run"_s};
        if (namesWord(succeeded, item.title))
            return {Name::checkCircle, StatusTone::good, u"Successful CI run"_s};
        return {Name::play, StatusTone::neutral, u"CI run"_s};
    }
    case OtherSubject::securityAlert:
        return {Name::shield, StatusTone::neutral, u"Security alert"_s};
    case OtherSubject::commit:
        return {Name::gitCommit, StatusTone::neutral, u"Commit"_s};
    case OtherSubject::other:
        break;
    }
    // Subjects of no known type, and any value the switches above did not handle, get the generic
    // bell.
    return {Name::bell, StatusTone::neutral, u"Notification"_s};
}

std::optional<RowStatus> threadStatus(const Item& item) {
    const auto status = [](QString text, StatusTone tone) {
        return std::optional<RowStatus>(RowStatus{std::move(text), tone, std::nullopt});
    };
    switch (item.kind) {
    case ItemKind::pullRequest:
    case ItemKind::linearIssue:
        // Pull requests and Linear issues always get a status here, which make may still drop when
        // the icon already says it.
        return pullRequestStatus(item);
    case ItemKind::issue:
        if (item.state != ItemState::closed)
            return status(u"Open"_s, StatusTone::good);
        // Unlike the icon, a closed issue with no reason reads "Closed" in the bad tone rather
        // than the merged one.
        if (!item.closeReason)
            return status(u"Closed"_s, StatusTone::bad);
        switch (*item.closeReason) {
        case CloseReason::completed:
            return status(u"Completed"_s, StatusTone::merged);
        case CloseReason::notPlanned:
            return status(u"Not planned"_s, StatusTone::neutral);
        case CloseReason::duplicate:
            return status(u"Duplicate"_s, StatusTone::neutral);
        }
        break;
    case ItemKind::discussion:
        if (item.state == ItemState::closed)
            return status(u"Closed"_s, StatusTone::neutral);
        if (item.answered.value_or(false))
            return status(u"Answered"_s, StatusTone::merged);
        return status(u"Open"_s, StatusTone::good);
    case ItemKind::other:
        break;
    }
    return std::nullopt;
}

QString threadReason(const Item& item) {
    if (!item.reason)
        return u"New activity"_s;
    // "author" is worded by subject kind. A reason code missing from the table reads "New
    // activity", the same as an absent reason.
    if (*item.reason == u"author"_s) {
        switch (item.kind) {
        case ItemKind::pullRequest:
        case ItemKind::linearIssue:
            return u"Your pull request"_s;
        case ItemKind::issue:
            return u"Your issue"_s;
        case ItemKind::discussion:
            return u"Your discussion"_s;
        case ItemKind::other:
            break;
        }
        return u"Yours"_s;
    }
    return threadReasons().value(*item.reason, u"New activity"_s);
}

QList<ThreadActionOffer> threadActionOffers(bool unread, const QString& subject) {
    // Done and unsubscribe come first in that order and mark-as-read last; each offer pairs a
    // short button text with a label naming the subject, such as "Unsubscribe from api#412".
    QList<ThreadActionOffer> offers{
        {ThreadAction::done, u"Done"_s, u"Done "_s + subject},
        {ThreadAction::unsubscribe, u"Unsubscribe"_s, u"Unsubscribe from "_s + subject},
    };
    if (unread) {
        offers.append(
            {ThreadAction::markRead, u"Mark as read"_s, u"Mark "_s + subject + u" as read"_s});
    }
    return offers;
}

ThreadRowView ThreadRowView::make(const Item& item, const QDateTime& now) {
    ThreadRowView row;
    row.reference = itemReference(item);
    const NotificationIcon icon = threadIcon(item);
    const std::optional<RowChecks> checks = rowChecks(item);
    // Example: a merged pull request has the icon words "Merged pull request" and the status
    // "Merged", which the icon contains, so the status is dropped. An open one with the status
    // "Checks failing" keeps it.
    std::optional<RowStatus> status = threadStatus(item);
    // The icon already says it ("Merged pull request" says "Merged"). Compared without a
    // locale so every machine drops the same statuses.
    if (status && icon.label.contains(status->text, Qt::CaseInsensitive))
        status.reset();
    row.time = rowTime(item.updatedAt, now, u"Notified"_s);
    row.reason = threadReason(item);
    // An unknown unread state, compared against both true and false, leaves both marks off.
    row.unread = item.unread == true;
    row.read = item.unread == false;

    QStringList iconLabel{icon.label};
    if (status)
        iconLabel.append(status->text);
    if (checks)
        iconLabel.append(checks->title);
    // Example label: "Open pull request · Checks failing · 3 of 5 checks passed"; the glyph and
    // tone stay the icon's own.
    row.icon = NotificationIcon{icon.name, icon.tone, iconLabel.join(u" · "_s)};

    row.owner = authorAvatar(item.repositoryOwner);
    // Actions need a thread id to act on; without one the list stays empty and the row id falls
    // back to the URL text.
    if (item.threadId)
        row.actions = threadActionOffers(row.unread, row.reference.text);
    row.id = item.threadId ? *item.threadId : item.url.text();
    row.threadId = item.threadId;
    row.url = item.url;
    row.title = item.title;

    // Spoken order: unread mark, title, icon words, full reference, reason, status, checks, then
    // the age, such as "notified just now", all joined by commas.
    QStringList spoken;
    if (row.unread)
        spoken.append(u"Unread"_s);
    spoken.append(row.title);
    spoken.append(icon.label);
    spoken.append(row.reference.title);
    spoken.append(row.reason);
    if (status)
        spoken.append(status->text);
    if (checks)
        spoken.append(checks->title);
    spoken.append(u"notified "_s + spokenAge(row.time.age));
    row.spokenLabel = spoken.join(u", "_s);
    return row;
}

} // namespace pellans
