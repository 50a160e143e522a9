#pragma once

#include "core/model/Item.h"
#include "core/presentation/RowParts.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pellans {

// The row of a pull request, issue or Linear notification in every Pellan but the
// notifications Pellan: every text it draws, ready, and one spoken label.
struct ItemRowView {
    // Why a Linear notification is listed.
    struct Reason {
        // "Assigned to you", or the notifier's name and a verb phrase.
        QString text;
        // The name `text` starts with, when it names who caused the notification.
        std::optional<QString> notifier;
        friend bool operator==(const Reason&, const Reason&) = default;
    };

    // The thread id when the item has one, else the URL's text.
    QString id;
    Url url;
    QString title;
    RowReference reference;
    RowTime time;
    RowAvatar avatar;
    // Linear notifications only.
    std::optional<Reason> reason;
    // The pull request's status, or the Linear workflow state.
    std::optional<RowStatus> status;
    std::optional<RowChecks> checks;
    // The row has a reason line and a status or checks summary, which then stand below it.
    bool signalsBelow = false;
    // At most three; absent rather than empty.
    std::optional<QList<RowLabel>> labels;
    // Only Linear notifications can be unread.
    bool unread = false;
    // Only on Pellans that can dismiss.
    std::optional<RowDismiss> dismiss;
    QString spokenLabel;

    static ItemRowView make(const Item& item, bool canDismiss, const QDateTime& now);

    friend bool operator==(const ItemRowView&, const ItemRowView&) = default;
};

size_t qHash(const ItemRowView::Reason& reason, size_t seed = 0) noexcept;
size_t qHash(const ItemRowView& row, size_t seed = 0) noexcept;

// A Linear issue's workflow state as a status, with its colour when that is "#" and six hex
// digits.
std::optional<RowStatus> workflowStatus(const Item& item);
// "started" waits, "completed" is merged, anything else (compared exactly) is neutral.
StatusTone workflowTone(const QString& type);
// The reason line of a Linear notification type, naming the notifier when the type has a
// verb phrase for it.
ItemRowView::Reason linearReason(const QString& type, const std::optional<QString>& notifier);
// The first three labels, coloured when their colour is six hex digits.
QList<RowLabel> rowLabels(const Item& item);
// "#1f2328" (dark) on a light background, "#ffffff" otherwise, for "#" and six hex digits.
QString labelTextColor(const QString& color);

} // namespace pellans
