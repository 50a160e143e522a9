#pragma once

#include "app/settings/SettingRow.h"
#include "core/model/Pellan.h"

#include <QDateTime>
#include <QPointer>

#include <optional>

namespace pellans {

class MinuteTicker;
class RoleLabel;

// The "Last fetch" row of an account page: how long ago the source was last refreshed, read
// anew from the ticker's clock at the start of every minute and whenever the date changes.
class LastFetchRow : public SettingRow {
    Q_OBJECT

public:
    LastFetchRow(SourceName source, std::optional<QDateTime> lastRefreshAt, MinuteTicker* ticker,
                 SettingsEnvironment* environment, QWidget* parent = nullptr);

    SourceName source() const { return source_; }
    const std::optional<QDateTime>& lastRefreshAt() const { return lastRefreshAt_; }
    void setLastRefreshAt(std::optional<QDateTime> lastRefreshAt);

    // The age text shown: "not yet", "just now", or the age and " ago".
    RoleLabel* age() const { return age_; }

private:
    void refresh();

    SourceName source_;
    std::optional<QDateTime> lastRefreshAt_;
    QPointer<MinuteTicker> ticker_;
    RoleLabel* age_;
};

} // namespace pellans
