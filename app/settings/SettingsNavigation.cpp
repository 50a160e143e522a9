/*
 * Holds the Settings window's current page, stored in QSettings, and the Accounts group's
 * expansion, emitting a signal on each change.
 */
#include "app/settings/SettingsNavigation.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace pellans {

SettingsNavigation::SettingsNavigation(QSettings* defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults) {
    const QVariant stored = defaults_->value(QLatin1StringView(key));
    // A missing value, or any stored value that is not a string, leaves the General default.
    if (stored.typeId() == QMetaType::QString) {
        // An unknown text stays in the store until the page is next written.
        page_ = settingsPageFromRawValue(stored.toString()).value_or(SettingsPage::general);
    }
}

void SettingsNavigation::setPage(SettingsPage page) {
    const bool changed = page != page_;
    page_ = page;
    // The page is written before the signal, so observers that read the store see the new page.
    defaults_->setValue(QLatin1StringView(key), rawValue(page));
    if (changed)
        Q_EMIT pageChanged();
}

void SettingsNavigation::setAccountsExpanded(bool expanded) {
    if (expanded == accountsExpanded_)
        return;
    accountsExpanded_ = expanded;
    Q_EMIT accountsExpandedChanged();
}

void SettingsNavigation::open(std::optional<SettingsPage> page) {
    if (!page)
        return;
    setPage(*page);
    // When both the page and the expansion change, pageChanged is emitted before
    // accountsExpandedChanged.
    if (*page == SettingsPage::accounts || *page == SettingsPage::github ||
        *page == SettingsPage::linear)
        setAccountsExpanded(true);
}

} // namespace pellans
