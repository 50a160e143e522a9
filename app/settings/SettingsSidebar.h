#pragma once

#include "app/settings/SettingsPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace pellans {

class AccountsRow;
class AppIconView;
class ConnectedAccounts;
class FrameDriver;
class RoleLabel;
class SettingsEnvironment;
class SettingsNavigation;
class SidebarRow;

// The left column of the Settings window: the application's icon and name, the pages
// (General; Accounts with its count and the chevron over GitHub and Linear; Notch), and at
// the bottom the quit row and the version. Clicks go to the navigation object, or to `quit`.
class SettingsSidebar : public QWidget {
    Q_OBJECT

public:
    // `frames` times the chevron's turn; null makes a driver of the sidebar's own.
    // `version` is the text after "Pellans " in the last line.
    SettingsSidebar(SettingsNavigation* navigation, ConnectedAccounts* accounts,
                    SettingsEnvironment* environment, std::function<void()> quit, QString version,
                    FrameDriver* frames = nullptr, QWidget* parent = nullptr);

    // The row of `page` (for Accounts, the Accounts button).
    SidebarRow* pageRow(SettingsPage page) const;
    AccountsRow* accountsRow() const { return accountsRow_; }
    SidebarRow* quitRow() const { return quitRow_; }
    RoleLabel* versionLabel() const { return version_; }
    // The icon and name, one heading for assistive technology.
    QWidget* header() const { return headerWidget_; }
    AppIconView* appIcon() const { return appIcon_; }
    RoleLabel* productName() const { return productName_; }
    QWidget* pageList() const { return pageList_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void showPage();
    void showAccountsGroup(bool animated);

    QPointer<SettingsNavigation> navigation_;
    QPointer<ConnectedAccounts> accounts_;
    QPointer<SettingsEnvironment> environment_;
    std::function<void()> quit_;
    FrameDriver* frames_;

    QVBoxLayout* layout_;
    QWidget* headerWidget_;
    QBoxLayout* header_;
    QVBoxLayout* footer_;
    AppIconView* appIcon_;
    RoleLabel* productName_;
    QWidget* pageList_;
    SidebarRow* general_;
    AccountsRow* accountsRow_;
    SidebarRow* github_;
    SidebarRow* linear_;
    SidebarRow* notch_;
    SidebarRow* quitRow_;
    RoleLabel* version_;
    // Set while a click in the sidebar changes the Accounts group, which then animates.
    bool animateGroup_ = false;
};

} // namespace pellans
