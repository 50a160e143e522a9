/*
 * Top-level Settings window: the sidebar, a vertical divider and the current page view side by
 * side in one horizontal layout. It owns a SettingsEnvironment built from the text-size and
 * accessibility objects, hands it to the sidebar and every page, and on its changed signal resets
 * the default font, window size, sidebar width and control size. The page view is replaced
 * whenever navigation reports a page different from the one shown.
 */
#include "app/settings/SettingsView.h"

#include "app/BuildConfig.h"
#include "app/settings/Divider.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SettingsOpener.h"
#include "app/settings/SettingsPageView.h"
#include "app/settings/SettingsSidebar.h"

#include <QHBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace pellans {

SettingsView::SettingsView(const SettingsObjects& objects, std::function<void()> quit,
                           std::optional<QString> version, FrameDriver* frames, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , objects_(objects)
    , environment_(new SettingsEnvironment(objects.textSizes, objects.accessibility, this)) {
    setWindowTitle(u"Pellans Settings"_s);
    controlSizer_ = new ControlSizer(this, environment_->controlSize());
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    sidebar_ = new SettingsSidebar(
        objects.navigation, objects.accounts, environment_, std::move(quit),
        version.value_or(QString::fromLatin1(buildconfig::version)), frames, this);
    layout_->addWidget(sidebar_);
    layout_->addWidget(new Divider(Qt::Vertical, this));

    if (objects.navigation) {
        connect(objects.navigation, &SettingsNavigation::pageChanged, this,
                &SettingsView::showPage);
    }
    connect(environment_, &SettingsEnvironment::changed, this, &SettingsView::restyle);
    // Both run once so the window opens sized and with a page, even if no signal ever fires.
    restyle();
    showPage();
}

SettingsView::~SettingsView() = default;

void SettingsView::registerWith(SettingsOpener& opener, const SettingsObjects& objects,
                                std::function<void()> quit) {
    // The factory copies the objects and the quit callback; each call makes a new window with the
    // default version and its own frame driver.
    opener.setFactory([objects, quit = std::move(quit)]() -> std::unique_ptr<QWidget> {
        return std::make_unique<SettingsView>(objects, quit);
    });
}

void SettingsView::showPage() {
    // A page view is made afresh for each page: its scroll position and state start anew.
    const SettingsPage page =
        objects_.navigation ? objects_.navigation->page() : SettingsPage::general;
    // Returning on the same page keeps the current view and its scroll position.
    if (pageView_ && pageView_->page() == page)
        return;
    auto* next = new SettingsPageView(page, objects_, environment_, this);
    if (pageView_) {
        // replaceWidget hands back the layout item that held the old view; that item is deleted
        // here and the old view separately, since replaceWidget does not delete the widget.
        delete layout_->replaceWidget(pageView_, next);
        delete pageView_;
    } else {
        layout_->addWidget(next, 1);
    }
    pageView_ = next;
    // A child added to a shown window would otherwise appear only on the next turn of the
    // event loop.
    next->show();
}

void SettingsView::restyle() {
    const TypeScale scale = environment_->typeScale();
    // Every text without a role of its own reads as a row title.
    setFont(scale.font(TypeScale::Role::rowTitle));
    // The window's size is fixed to the value for the current text size and changes only when the
    // text size does.
    setFixedSize(settingsWindowSize(scale.size));
    sidebar_->setFixedWidth(settingsSidebarWidth(scale.size));
    controlSizer_->setControlSize(settingsControlSize(scale.size));
}

} // namespace pellans
