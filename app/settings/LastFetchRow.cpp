/*
 * Builds the "Last fetch" row, whose control is a secondary-styled label showing how long ago the
 * source was refreshed. The text is recomputed by lastFetchAge when the row is built, on each tick
 * of the ticker, and whenever a new refresh time is set.
 */
#include "app/settings/LastFetchRow.h"

#include "app/settings/MinuteTicker.h"
#include "app/settings/RoleLabel.h"
#include "core/engine/LastFetch.h"

using namespace Qt::StringLiterals;

namespace pellans {

// The cast of controls() to RoleLabel holds because the base row was just given the RoleLabel
// built in this same initializer list.
LastFetchRow::LastFetchRow(SourceName source, std::optional<QDateTime> lastRefreshAt,
                           MinuteTicker* ticker, SettingsEnvironment* environment, QWidget* parent)
    : SettingRow(
          u"Last fetch"_s, u"Pellans refreshes every 2 minutes."_s,
          new RoleLabel(QString(), environment, TypeScale::Role::rowTitle, TextStyle::secondary),
          environment, parent)
    , source_(source)
    , lastRefreshAt_(std::move(lastRefreshAt))
    , ticker_(ticker)
    , age_(static_cast<RoleLabel*>(controls())) {
    age_->setObjectName(u"lastFetchAge"_s);
    if (ticker)
        connect(ticker, &MinuteTicker::ticked, this, &LastFetchRow::refresh);
    refresh();
}

void LastFetchRow::setLastRefreshAt(std::optional<QDateTime> lastRefreshAt) {
    lastRefreshAt_ = std::move(lastRefreshAt);
    refresh();
}

void LastFetchRow::refresh() {
    // Without a ticker the UTC system clock is read, so the text changes only when
    // setLastRefreshAt is called.
    const QDateTime now = ticker_ ? ticker_->now() : QDateTime::currentDateTimeUtc();
    age_->setText(lastFetchAge(lastRefreshAt_, now));
}

} // namespace pellans
