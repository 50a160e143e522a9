#pragma once

#include "core/model/FinishedItem.h"
#include "core/presentation/RowParts.h"
#include "core/support/Url.h"

#include <QDateTime>
#include <QString>

namespace pellans {

// One line of a Pellan's "Recently finished" section: what finished, how, and how long ago.
struct FinishedRowView {
    // The URL's text.
    QString id;
    Url url;
    QString title;
    RowReference reference;
    // The finish time; its label is the outcome's text.
    RowTime time;
    // The outcome, without colour.
    RowStatus status;
    QString spokenLabel;

    FinishedRowView() = default;
    FinishedRowView(QString id, Url url, QString title, RowReference reference, RowTime time,
                    RowStatus status, QString spokenLabel);
    FinishedRowView(const FinishedItem& item, const QDateTime& now);

    friend bool operator==(const FinishedRowView&, const FinishedRowView&) = default;
};

size_t qHash(const FinishedRowView& row, size_t seed = 0) noexcept;

} // namespace pellans
