/*
 * Builds the Settings window's left column and keeps it in step with the navigation object. The
 * constructor lays out the header, the page rows, an expanding spacer and the footer, wires clicks
 * to the navigation object or the quit callback, and subscribes to navigation, account and
 * environment signals; it then runs showPage, showAccountsGroup and restyle once so the first
 * state matches without waiting for a signal. Clicks that change the Accounts group set
 * animateGroup_ only around the navigation call, so the chevron animates only when
 * accountsExpandedChanged is delivered during that call, and changes made elsewhere apply
 * instantly.
 */
#include "app/settings/SettingsSidebar.h"

#include "app/notch/FrameDriver.h"
#include "app/settings/ConnectedAccounts.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingsAccessibility.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsNavigation.h"
#include "app/settings/SidebarRows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Fixed pixel lengths; restyle adds lengths scaled by the text size on top of some of them.
constexpr int sideMargin = 10;
constexpr int aboveHeader = 38;
constexpr int headerSideMargin = 6;
constexpr int headerSpacing = 8;
constexpr int rowSpacing = 1;
constexpr int leastGapAboveFooter = 16;

} // namespace

SettingsSidebar::SettingsSidebar(SettingsNavigation* navigation, ConnectedAccounts* accounts,
                                 SettingsEnvironment* environment, std::function<void()> quit,
                                 QString version, FrameDriver* frames, QWidget* parent)
    : QWidget(parent)
    , navigation_(navigation)
    , accounts_(accounts)
    , environment_(environment)
    , quit_(std::move(quit))
    , frames_(frames ? frames : new FrameDriver(steadyClock(), this)) {
    // The background is painted by paintEvent rather than filled automatically.
    setAutoFillBackground(false);
    using Fill = SidebarRow::Fill;

    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(rowSpacing);

    // Header: icon and name, one element for assistive technology.
    auto* header = headerWidget_ = new QWidget(this);
    // The header widget carries the accessible name and heading role, so icon and name read as one
    // element.
    header->setAccessibleName(u"Pellans"_s);
    markAsHeading(header);
    header_ = new QHBoxLayout(header);
    header_->setSpacing(headerSpacing);
    appIcon_ = new AppIconView(header);
    productName_ = new RoleLabel(u"Pellans"_s, environment, TypeScale::Role::title,
                                 TextStyle::primary, QFont::Bold, header);
    header_->addWidget(appIcon_, 0, Qt::AlignVCenter);
    // The name takes the remaining width with stretch 1; the icon keeps its own size.
    header_->addWidget(productName_, 1, Qt::AlignVCenter);
    layout_->addWidget(header);

    // The pages.
    pageList_ = new QWidget(this);
    pageList_->setAccessibleName(u"Settings pages"_s);
    auto* pages = new QVBoxLayout(pageList_);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(rowSpacing);
    general_ = new SidebarRow(title(SettingsPage::general), u"gearshape"_s, Fill::selectable,
                              environment, pageList_);
    accountsRow_ = new AccountsRow(environment, frames_, pageList_);
    github_ = new SidebarRow(title(SettingsPage::github), SourceName::github, Fill::selectable,
                             environment, pageList_);
    linear_ = new SidebarRow(title(SettingsPage::linear), SourceName::linear, Fill::selectable,
                             environment, pageList_);
    notch_ = new SidebarRow(title(SettingsPage::notch), u"rectangle.righthalf.inset.filled"_s,
                            Fill::selectable, environment, pageList_);
    // GitHub and Linear are indented as the rows under Accounts that the chevron shows and hides.
    github_->setIndented(true);
    linear_->setIndented(true);
    // The casts give the initializer list one element type, since the rows are of two different
    // classes.
    for (QWidget* row : {static_cast<QWidget*>(general_), static_cast<QWidget*>(accountsRow_),
                         static_cast<QWidget*>(github_), static_cast<QWidget*>(linear_),
                         static_cast<QWidget*>(notch_)})
        pages->addWidget(row);
    layout_->addWidget(pageList_);

    // At least leastGapAboveFooter pixels tall, and it takes all spare height, pushing the footer
    // to the bottom.
    layout_->addSpacerItem(
        new QSpacerItem(0, leastGapAboveFooter, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Footer: quit and the version.
    auto* footer = new QWidget(this);
    footer_ = new QVBoxLayout(footer);
    footer_->setContentsMargins(0, 0, 0, 0);
    quitRow_ = new SidebarRow(u"Quit Pellans"_s, u"power"_s, Fill::hoverOnly, environment, footer);
    quitRow_->setWarnsOnHover(true);
    version_ = new RoleLabel(u"Pellans "_s + version, environment, TypeScale::Role::sidebarCaption,
                             TextStyle::faint, std::nullopt, footer);
    // Read aloud as "Version ..." rather than the visible "Pellans ..." text.
    version_->setAccessibleName(u"Version "_s + version);
    version_->setContentsMargins(10, 0, 10, 0);
    footer_->addWidget(quitRow_);
    footer_->addWidget(version_);
    layout_->addWidget(footer);

    // Clicks. Page rows set the page directly, so the Accounts group stays as it is.
    const auto showOnClick = [this](SidebarRow* row, SettingsPage page) {
        connect(row, &QAbstractButton::clicked, this, [this, page] {
            if (navigation_)
                navigation_->setPage(page);
        });
    };
    showOnClick(general_, SettingsPage::general);
    showOnClick(github_, SettingsPage::github);
    showOnClick(linear_, SettingsPage::linear);
    showOnClick(notch_, SettingsPage::notch);
    // The Accounts button goes through open rather than setPage; any change to the group that open
    // signals during the call animates because of the flag.
    connect(accountsRow_->button(), &QAbstractButton::clicked, this, [this] {
        if (!navigation_)
            return;
        animateGroup_ = true;
        navigation_->open(SettingsPage::accounts);
        animateGroup_ = false;
    });
    // The chevron flips the group's expansion; the flag makes the resulting
    // accountsExpandedChanged animate.
    connect(accountsRow_->disclosure(), &QAbstractButton::clicked, this, [this] {
        if (!navigation_)
            return;
        animateGroup_ = true;
        navigation_->setAccountsExpanded(!navigation_->accountsExpanded());
        animateGroup_ = false;
    });
    connect(quitRow_, &QAbstractButton::clicked, this, [this] {
        if (quit_)
            quit_();
    });

    // Without navigation these signals never come, so the initial calls below fix the sidebar at
    // General with the group expanded.
    if (navigation) {
        connect(navigation, &SettingsNavigation::pageChanged, this, &SettingsSidebar::showPage);
        connect(navigation, &SettingsNavigation::accountsExpandedChanged, this,
                [this] { showAccountsGroup(animateGroup_); });
    }
    if (accounts) {
        connect(accounts, &ConnectedAccounts::changed, this,
                [this] { accountsRow_->setCount(accounts_->count()); });
        // Sets the count once now; the connection above keeps it current.
        accountsRow_->setCount(accounts->count());
    }
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &SettingsSidebar::restyle);

    showPage();
    showAccountsGroup(false);
    restyle();
}

// The switch covers every page; the final nullptr only answers a value outside the enumeration.
SidebarRow* SettingsSidebar::pageRow(SettingsPage page) const {
    switch (page) {
    case SettingsPage::general:
        return general_;
    case SettingsPage::accounts:
        return accountsRow_->button();
    case SettingsPage::github:
        return github_;
    case SettingsPage::linear:
        return linear_;
    case SettingsPage::notch:
        return notch_;
    }
    return nullptr;
}

void SettingsSidebar::showPage() {
    // Exactly one row ends up selected; General when there is no navigation object.
    const SettingsPage page = navigation_ ? navigation_->page() : SettingsPage::general;
    general_->setSelected(page == SettingsPage::general);
    accountsRow_->setSelected(page == SettingsPage::accounts);
    github_->setSelected(page == SettingsPage::github);
    linear_->setSelected(page == SettingsPage::linear);
    notch_->setSelected(page == SettingsPage::notch);
}

void SettingsSidebar::showAccountsGroup(bool animated) {
    // The group shows expanded when there is no navigation object to ask.
    const bool expanded = !navigation_ || navigation_->accountsExpanded();
    github_->setVisible(expanded);
    linear_->setVisible(expanded);
    accountsRow_->disclosure()->setExpanded(expanded, animated);
}

void SettingsSidebar::restyle() {
    const TypeScale scale = environment_ ? environment_->typeScale() : TypeScale{};
    const auto scaled = [&scale](qreal length) { return int(scale.scaled(length)); };
    // Only the bottom margin depends on the text size; each scaled length is truncated to an int
    // on its own.
    layout_->setContentsMargins(sideMargin, 0, sideMargin, scaled(10));
    header_->setContentsMargins(headerSideMargin, aboveHeader + scaled(4), headerSideMargin,
                                scaled(4) + scaled(10));
    appIcon_->setSide(scaled(22));
    footer_->setSpacing(scaled(5));
    // Schedules a repaint after the margins change.
    update();
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
    // A shade apart from the page beside it, in light and dark palettes alike.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor shade = palette().color(QPalette::WindowText);
    // The overlay's alpha is set outright to 0.04, not scaled, so the same faint step of the text
    // colour over the window colour appears in any palette.
    shade.setAlphaF(0.04f);
    painter.fillRect(rect(), shade);
}

} // namespace pellans
