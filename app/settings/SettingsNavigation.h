#pragma once

#include "app/settings/SettingsPage.h"

#include <QObject>

#include <optional>

class QSettings;

namespace pellans {

// The page the Settings window shows, kept across launches under "settingsPage", and whether
// the sidebar shows the GitHub and Linear pages under its Accounts row. One for the life of
// the process, shared by the window and whoever opens it on a page.
class SettingsNavigation : public QObject {
    Q_OBJECT

public:
    static constexpr char key[] = "settingsPage";

    // Restores the page from `defaults` (General when nothing or an unknown text is stored)
    // and writes nothing. `defaults` must outlive this object.
    explicit SettingsNavigation(QSettings* defaults, QObject* parent = nullptr);

    SettingsPage page() const { return page_; }
    // Stores the page under "settingsPage" on every call, even with the page already shown,
    // and tells the observers only when it changed.
    void setPage(SettingsPage page);

    bool accountsExpanded() const { return accountsExpanded_; }
    void setAccountsExpanded(bool expanded);

    // Shows `page`, opening the Accounts group for the account pages (General and Notch
    // leave it as it is). No page changes nothing.
    void open(std::optional<SettingsPage> page);

Q_SIGNALS:
    void pageChanged();
    void accountsExpandedChanged();

private:
    QSettings* defaults_;
    SettingsPage page_ = SettingsPage::general;
    bool accountsExpanded_ = true;
};

} // namespace pellans
