#pragma once

#include "app/settings/SettingsObjects.h"
#include "app/settings/SettingsPage.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace pellans {

class AccountsOverview;
class RoleLabel;
class SettingsEnvironment;

// The editor of one setting, chosen by its control, made from the objects it edits. A
// control without an editor here shows as an empty row. The row hides while its editor is
// hidden.
class SettingsControlView : public QWidget {
    Q_OBJECT

public:
    SettingsControlView(const SettingsControl& control, const SettingsObjects& objects,
                        SettingsEnvironment* environment, QWidget* parent = nullptr);

    const SettingsControl& control() const { return control_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsControl control_;
};

// A section of a page: its title over a rounded group of its editors.
class SettingsSectionView : public QWidget {
    Q_OBJECT

public:
    SettingsSectionView(const SettingsSection& section, const SettingsObjects& objects,
                        SettingsEnvironment* environment, QWidget* parent = nullptr);

    RoleLabel* header() const { return header_; }
    const QList<SettingsControlView*>& controls() const { return controls_; }

private:
    RoleLabel* header_;
    QList<SettingsControlView*> controls_;
};

// One page of the window: its heading (title and explanation), a divider, and its sections
// in a scrolling form, or the account cards on the Accounts page. Made afresh for every page
// shown, so its scroll position and view state start anew.
class SettingsPageView : public QWidget {
    Q_OBJECT

public:
    SettingsPageView(SettingsPage page, const SettingsObjects& objects,
                     SettingsEnvironment* environment, QWidget* parent = nullptr);

    SettingsPage page() const { return page_; }
    RoleLabel* title() const { return title_; }
    RoleLabel* explanation() const { return explanation_; }
    // The space between the heading's explanation and the divider.
    int headingBottomSpace() const;
    const QList<SettingsSectionView*>& sections() const { return sections_; }
    // The scrolling form; null on the Accounts page.
    QScrollArea* form() const { return form_; }
    // The account cards; null on every other page.
    AccountsOverview* accountsOverview() const { return accountsOverview_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void updateExplanation();

    SettingsPage page_;
    SettingsObjects objects_;
    QPointer<SettingsEnvironment> environment_;
    QVBoxLayout* heading_;
    RoleLabel* title_;
    RoleLabel* explanation_;
    QList<SettingsSectionView*> sections_;
    QScrollArea* form_ = nullptr;
    AccountsOverview* accountsOverview_ = nullptr;
};

} // namespace pellans
