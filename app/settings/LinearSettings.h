#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPushButton;
class QToolButton;

namespace pellans {

class APIKeyField;
class AccountHeader;
class Divider;
class KeySection;
class LastFetchRow;
class LinearSettingsModel;
class RoleLabel;
class SettingRow;
class SettingsEnvironment;

// The Linear page's account section: connects Linear in the browser ("Connect with
// Linear") or with a pasted personal API key, shows the account, the last fetch and why
// the last attempt failed, and disconnects. It reads the model's values and sends commands
// through it; it does no network work.
//
// Its own state lives as long as the view: the key as typed, whether a connect started
// here is under way, and the user's own choice to show or hide the API-key section.
class LinearSettings : public QWidget {
    Q_OBJECT

public:
    LinearSettings(LinearSettingsModel* model, SettingsEnvironment* environment,
                   QWidget* parent = nullptr);

    // ---- What the user can do ----

    // "Connect with Linear" and "Sign in to Linear…": the browser sign-in. Ignored while a
    // connect started here is under way.
    void connectLinear();
    // "Connect" and Return in the key field: connects with the key as typed (the command
    // trims it). Ignored while the key is blank or a connect is under way.
    void connectWithKey();
    // "Disconnect": never waits for anything and never waits on a connect.
    void disconnectLinear();
    // Linear's Security & access settings, where keys are made and revoked, in the browser.
    void openSecuritySettings();
    // Opens or closes the API-key section as the user does; from then on it no longer
    // opens or closes by itself.
    void setKeySectionShown(bool shown);

    // ---- State ----

    QString key() const;
    bool connecting() const { return connecting_; }
    // The user's own choice; unset until the user opens or closes the section.
    std::optional<bool> keyShown() const;
    bool keySectionExpanded() const;

    // The address of Linear's Security & access settings.
    static const QUrl& securitySettingsURL();

    // ---- Parts, for tests and the window ----

    QWidget* connectedRows() const { return connectedRows_; }
    QWidget* notConnectedRows() const { return notConnectedRows_; }
    AccountHeader* header() const { return header_; }
    QPushButton* connectButton() const { return connectButton_; }
    QPushButton* signInAgainButton() const { return signInAgainButton_; }
    QPushButton* disconnectButton() const { return disconnectButton_; }
    LastFetchRow* lastFetchRow() const { return lastFetch_; }
    SettingRow* disconnectRow() const { return disconnectRow_; }
    QPushButton* securityLink() const { return securityLink_; }
    KeySection* keys() const { return keys_; }
    QToolButton* keyDisclosure() const;
    QWidget* keySection() const;
    APIKeyField* keyField() const;
    QPushButton* keyConnectButton() const;
    QPushButton* createKeyLink() const;
    RoleLabel* failureLine() const { return failureLine_; }

private:
    void showValues();
    void updateControls();
    void setConnecting(bool connecting);
    void startConnect(bool withKey);

    QPointer<LinearSettingsModel> model_;
    QPointer<SettingsEnvironment> environment_;
    bool connecting_ = false;

    AccountHeader* header_;
    QPushButton* signInAgainButton_;
    QPushButton* connectButton_;
    QWidget* connectedRows_;
    LastFetchRow* lastFetch_;
    SettingRow* disconnectRow_;
    QPushButton* disconnectButton_;
    Divider* securityDivider_;
    QPushButton* securityLink_;
    QWidget* notConnectedRows_;
    KeySection* keys_;
    Divider* failureDivider_;
    RoleLabel* failureLine_;
};

} // namespace pellans
