/*
 * Builds the display row for an open item, along with the helpers it uses. make() fills the
 * reference first, then the kind-specific reason and status. Linear issues get a notification
 * reason and a workflow status; pull requests get a pull request status. After that come checks,
 * up to three coloured labels for non-Linear items, time, avatar, unread flag and dismiss action.
 * The spoken label is composed last, from the parts already set. Linear reason types map through a
 * fixed table to a verb and a standalone text.
 */
#include "core/presentation/ItemRowView.h"

#include "core/presentation/ValueHash.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// An absent verb makes the reason always show its standalone text, even when a notifier is known.
struct LinearReasonEntry {
    // Follows the notifier's name; absent when the line never names one.
    std::optional<QString> verb;
    QString text;
};

const QHash<QString, LinearReasonEntry>& linearReasons() {
    // Built once; a function-local static is initialised safely on first use.
    static const QHash<QString, LinearReasonEntry> table{
        {u"issueAssignedToYou"_s, {u"assigned you"_s, u"Assigned to you"_s}},
        {u"issueUnassignedFromYou"_s, {u"unassigned you"_s, u"Unassigned from you"_s}},
        {u"issueMention"_s, {u"mentioned you"_s, u"Mentioned you"_s}},
        {u"issueCommentMention"_s,
         {u"mentioned you in a comment"_s, u"Mentioned you in a comment"_s}},
        {u"issueNewComment"_s, {u"commented"_s, u"New comment"_s}},
        {u"issueCommentReaction"_s, {u"reacted to your comment"_s, u"Reacted to your comment"_s}},
        {u"issueEmojiReaction"_s, {u"reacted to the issue"_s, u"Reacted to the issue"_s}},
        {u"issueStatusChanged"_s, {u"changed the status"_s, u"Status changed"_s}},
        {u"issueStatusChangedAll"_s, {u"changed the status"_s, u"Status changed"_s}},
        {u"issueCreated"_s, {u"created the issue"_s, u"New issue"_s}},
        {u"issueSubscribed"_s, {u"subscribed you"_s, u"Subscribed you"_s}},
        {u"issueUnsubscribed"_s, {u"unsubscribed you"_s, u"Unsubscribed you"_s}},
        {u"issueAddedToView"_s, {u"added it to a view"_s, u"Added to a view"_s}},
        {u"issuePriorityUrgent"_s, {u"marked it urgent"_s, u"Marked urgent"_s}},
        {u"issueSlaHighRisk"_s, {std::nullopt, u"SLA at risk"_s}},
        {u"issueThreadResolved"_s, {u"resolved a thread"_s, u"Thread resolved"_s}},
        {u"issueUnblocked"_s, {u"unblocked it"_s, u"Unblocked"_s}},
        {u"issueBlocking"_s, {u"changed what it blocks"_s, u"Blocking changed"_s}},
        {u"issueDue"_s, {std::nullopt, u"Due soon"_s}},
        {u"issueReopened"_s, {u"reopened it"_s, u"Reopened"_s}},
        {u"issueAddedToTriage"_s, {u"added it to triage"_s, u"Added to triage"_s}},
        {u"triageResponsibilityIssueAddedToTriage"_s,
         {u"added it to your triage"_s, u"Added to your triage"_s}},
        {u"issueSlaBreached"_s, {std::nullopt, u"SLA breached"_s}},
        {u"issueReminder"_s, {std::nullopt, u"Reminder"_s}},
    };
    return table;
}

// Two ASCII hex digits at `offset`; a missing or malformed piece counts as 0.
int hexByteAt(const QString& text, qsizetype offset) {
    // mid() clips at the end, so an offset past the text gives an empty piece and 0. A
    // one-character piece is read as a single digit.
    const QStringView piece = QStringView(text).mid(offset, 2);
    if (piece.isEmpty())
        return 0;
    int value = 0;
    for (const QChar c : piece) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return 0;
        // Example: "3f" gives 3 × 16 + 15 = 63.
        value = value * 16 + digit;
    }
    return value;
}

QString dismissCondition(ItemKind kind) {
    switch (kind) {
    case ItemKind::issue:
        return u"it is newly assigned to you"_s;
    case ItemKind::linearIssue:
        return u"it gets a new notification"_s;
    case ItemKind::pullRequest:
    // Pull requests, discussions and other kinds all fall through to the commits-or-review
    // condition below.
    case ItemKind::discussion:
    case ItemKind::other:
        break;
    }
    return u"it gets new commits or a new review request"_s;
}

} // namespace

size_t qHash(const ItemRowView::Reason& reason, size_t seed) noexcept {
    return ValueHash(seed)(reason.text)(reason.notifier).value();
}

size_t qHash(const ItemRowView& row, size_t seed) noexcept {
    return ValueHash(seed)(row.id)(row.url)(row.title)(row.reference)(row.time)(row.avatar)(
               row.reason)(row.status)(row.checks)(row.signalsBelow)(row.labels)(row.unread)(
               row.dismiss)(row.spokenLabel)
        .value();
}

std::optional<RowStatus> workflowStatus(const Item& item) {
    if (!item.workflowState)
        return std::nullopt;
    const WorkflowState& state = *item.workflowState;
    std::optional<QString> color;
    // The colour is kept only when it is "#" followed by hex text; otherwise the status carries no
    // colour.
    if (state.color.startsWith(u'#') && isHexColorText(QStringView(state.color).mid(1)))
        color = state.color;
    return RowStatus{state.name, workflowTone(state.type), std::move(color)};
}

// Any type other than "started" or "completed", including an empty one, is neutral.
StatusTone workflowTone(const QString& type) {
    if (type == u"started"_s)
        return StatusTone::waiting;
    if (type == u"completed"_s)
        return StatusTone::merged;
    return StatusTone::neutral;
}

ItemRowView::Reason linearReason(const QString& type, const std::optional<QString>& notifier) {
    const auto& table = linearReasons();
    const auto found = table.constFind(type);
    // A type missing from the table falls back to the verb "updated it" and the text "New
    // activity". So every Linear reason type yields some reason.
    const std::optional<QString> verb =
        found == table.constEnd() ? std::optional<QString>(u"updated it"_s) : found->verb;
    const QString text = found == table.constEnd() ? u"New activity"_s : found->text;
    // Example: issueMention with notifier N gives "N mentioned you", naming N. issueDue with the
    // same notifier gives "Due soon" and names no one, because its verb is absent.
    if (notifier && verb)
        return ItemRowView::Reason{*notifier + u' ' + *verb, *notifier};
    return ItemRowView::Reason{text, std::nullopt};
}

QList<RowLabel> rowLabels(const Item& item) {
    QList<RowLabel> labels;
    if (!item.labels)
        return labels;
    // At most three labels are taken, in the item's order; the rest are neither shown nor spoken.
    constexpr qsizetype shown = 3;
    labels.reserve(std::min(shown, item.labels->size()));
    for (const Label& label : *item.labels) {
        if (labels.size() == shown)
            break;
        RowLabel row{label.name, std::nullopt, std::nullopt};
        // label.color has no "#"; the row colour adds one, which is why labelTextColor reads its
        // digits from offset 1.
        if (isHexColorText(label.color)) {
            row.color = u'#' + label.color;
            row.textColor = labelTextColor(*row.color);
        }
        labels.append(std::move(row));
    }
    return labels;
}

QString labelTextColor(const QString& color) {
    // Offsets 1, 3 and 5 skip the leading "#"; a short or malformed colour reads its missing
    // channels as 0.
    const int r = hexByteAt(color, 1);
    const int g = hexByteAt(color, 3);
    const int b = hexByteAt(color, 5);
    // Luminance above 0.6, in whole numbers so every compiler draws the line at the same grey:
    // (299 R + 587 G + 114 B) / (1000 × 255) > 0.6  ⇔  299 R + 587 G + 114 B > 153000.
    // 999999 lands exactly on the line and keeps white text.
    return 299 * r + 587 * g + 114 * b > 153000 ? u"#1f2328"_s : u"#ffffff"_s;
}

// Order matters here. Reason, status and checks are set before signalsBelow. Everything the spoken
// label names is set before the label is composed.
ItemRowView ItemRowView::make(const Item& item, bool canDismiss, const QDateTime& now) {
    ItemRowView row;
    row.reference = itemReference(item);
    QString timeLabel = u"Updated"_s;
    switch (item.kind) {
    case ItemKind::linearIssue:
        if (item.reason) {
            std::optional<QString> notifier;
            if (item.notifier)
                notifier = item.notifier->name;
            row.reason = linearReason(*item.reason, notifier);
        }
        row.status = workflowStatus(item);
        timeLabel = u"Notified"_s;
        break;
    case ItemKind::pullRequest:
        row.status = pullRequestStatus(item);
        break;
    case ItemKind::issue:
    case ItemKind::discussion:
    case ItemKind::other:
        break;
    }
    row.checks = rowChecks(item);
    // Linear issues never get labels; an empty label list is stored as absent.
    if (item.kind != ItemKind::linearIssue) {
        QList<RowLabel> labels = rowLabels(item);
        if (!labels.isEmpty())
            row.labels = std::move(labels);
    }
    row.time = rowTime(item.updatedAt, now, timeLabel);
    row.avatar = itemAvatar(item);
    // Only Linear issues can be unread; every other kind reads false.
    row.unread = item.kind == ItemKind::linearIssue && item.unread.value_or(false);
    // signalsBelow is true only when a reason shares the row with a status or checks.
    row.signalsBelow = row.reason && (row.status || row.checks);
    if (canDismiss) {
        row.dismiss = RowDismiss{u"Dismiss until "_s + dismissCondition(item.kind),
                                 u"Dismiss "_s + row.reference.text};
    }
    // A notification thread id is used when present; otherwise the URL text.
    row.id = item.threadId ? *item.threadId : item.url.text();
    row.url = item.url;
    row.title = item.title;

    QStringList spoken;
    if (row.unread)
        spoken.append(u"Unread"_s);
    spoken.append(row.title);
    spoken.append(row.reference.title);
    if (row.reason)
        spoken.append(row.reason->text);
    if (row.status)
        spoken.append(row.status->text);
    if (row.checks)
        spoken.append(row.checks->title);
    if (row.labels) {
        QStringList names;
        for (const RowLabel& label : *row.labels)
            names.append(label.name);
        spoken.append(u"labels "_s + names.join(u", "_s));
    }
    // A reason that already names the notifier keeps the avatar name from being spoken twice.
    // Linear says "by", other kinds say "opened by".
    const bool reasonNamesNotifier = row.reason && row.reason->notifier;
    if (!reasonNamesNotifier && row.avatar.name) {
        spoken.append((item.kind == ItemKind::linearIssue ? u"by "_s : u"opened by "_s) +
                      *row.avatar.name);
    }
    // Example: "notified" or "updated", a space, then the spoken age, always as the last part.
    spoken.append(timeLabel.toLower() + u' ' + spokenAge(row.time.age));
    row.spokenLabel = spoken.join(u", "_s);
    return row;
}

} // namespace pellans
