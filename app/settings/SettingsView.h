#pragma once

#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsObjects.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace pellans {

class FrameDriver;
class SettingsOpener;
class SettingsPageView;
class SettingsSidebar;

// The Settings window: the sidebar, a divider and the page the navigation object names, in
// a window of fixed size that follows the text size. It keeps the window manager's frame
// and title: a see-through title bar cannot be asked of every window manager.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // `quit` ends the application (the sidebar's quit row). `version` is shown after
    // "Pellans " under it; the build's version unless given. `frames` times the sidebar's
    // animations; null makes a driver of the sidebar's own.
    SettingsView(const SettingsObjects& objects, std::function<void()> quit,
                 std::optional<QString> version = std::nullopt, FrameDriver* frames = nullptr,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    // Makes the opener open this window: it is made when opened and goes when closed. Opens
    // asked for earlier run now.
    static void registerWith(SettingsOpener& opener, const SettingsObjects& objects,
                             std::function<void()> quit);

    SettingsEnvironment* environment() const { return environment_; }
    SettingsSidebar* sidebar() const { return sidebar_; }
    SettingsPageView* pageView() const { return pageView_; }
    ControlSize controlSize() const { return controlSizer_->controlSize(); }

private:
    void showPage();
    void restyle();

    SettingsObjects objects_;
    SettingsEnvironment* environment_;
    QHBoxLayout* layout_;
    SettingsSidebar* sidebar_;
    SettingsPageView* pageView_ = nullptr;
    ControlSizer* controlSizer_;
};

} // namespace pellans
