#pragma once

#include "core/model/LinearRunValues.h"
#include "core/model/Source.h"
#include "core/support/Clock.h"
#include "core/support/Http.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace pellans {

// The Linear source: reads the Linear inbox into the items of the "linear-inbox" Pellan and
// finds, marks read or archives inbox notifications in batches.
//
// It never sees credentials: it asks `authorization` for the Authorization value of each
// request and, after Linear rejected one, `reauthorize` once for a new value. Every request
// goes through one authorized send that turns every outcome into a result and logs each
// failure once; nothing throws. The source keeps nothing between calls.
class LinearSource final : public Source {
public:
    // The Authorization value of the next request, or none without a usable connection.
    using Authorization = std::function<QCoro::Task<std::optional<QString>>()>;
    // Given the value Linear just rejected, a value to retry with, or none.
    using Reauthorize = std::function<QCoro::Task<std::optional<QString>>(QString rejected)>;

    LinearSource(Authorization authorization, Reauthorize reauthorize,
                 std::shared_ptr<HTTPTransport> transport, Clock now);

    using Source::deleteLinearNotifications;
    using Source::fetchItems;
    using Source::markLinearInboxRead;

    QCoro::Task<QMap<QString, SourceResult>>
    fetchItems(QList<Pellan> pellans, QMap<QString, qint64> pages, std::stop_token stop) override;
    QCoro::Task<LookupResult> lookUpItems(QList<Url> urls, std::stop_token stop) override;
    QCoro::Task<BatchResult> markLinearInboxRead(MarkingCallback marking,
                                                 std::stop_token stop) override;
    QCoro::Task<FindResult> findLinearDeletion(LinearDeletion deletion,
                                               std::stop_token stop) override;
    QCoro::Task<BatchResult> deleteLinearNotifications(LinearFound found, DeletingCallback deleting,
                                                       std::stop_token stop) override;

private:
    // What every operation needs (core/linear/LinearSourceParts.h). Each operation holds
    // its own reference, so an operation still running keeps working after the source
    // itself is gone.
    struct Fields;
    friend class LinearSourceParts;

    std::shared_ptr<const Fields> fields_;
};

} // namespace pellans
