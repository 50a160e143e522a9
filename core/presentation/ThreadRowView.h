#pragma once

#include "core/model/Item.h"
#include "core/presentation/NotificationIcon.h"
#include "core/presentation/RowParts.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pellans {

// The row of one GitHub notification thread in the notifications Pellan: the subject's icon,
// the repository owner, why GitHub notified, the read marks and the actions on the thread.
struct ThreadRowView {
    // The thread id when the item has one, else the URL's text.
    QString id;
    Url url;
    // The thread the actions act on.
    std::optional<QString> threadId;
    QString title;
    RowReference reference;
    RowTime time;
    // Its label also carries the status (unless the icon already says it) and the checks.
    NotificationIcon icon;
    RowAvatar owner;
    QString reason;
    bool unread = false;
    // Known to be read; a thread of unknown state is neither unread nor read.
    bool read = false;
    // Empty when the item has no thread.
    QList<ThreadActionOffer> actions;
    QString spokenLabel;

    static ThreadRowView make(const Item& item, const QDateTime& now);

    friend bool operator==(const ThreadRowView&, const ThreadRowView&) = default;
};

size_t qHash(const ThreadRowView& row, size_t seed = 0) noexcept;

// The subject's glyph, tone and words, from its kind and state.
NotificationIcon threadIcon(const Item& item);
// The icon of a subject that is no pull request, issue or discussion.
NotificationIcon otherSubjectIcon(const Item& item);
// How the subject stands; none for other subjects.
std::optional<RowStatus> threadStatus(const Item& item);
// Why GitHub notified, in words.
QString threadReason(const Item& item);
// Done and unsubscribe always, mark read while unread; the labels name `subject`.
QList<ThreadActionOffer> threadActionOffers(bool unread, const QString& subject);

} // namespace pellans
