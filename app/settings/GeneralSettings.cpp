/*
 * Builds three parts of the General page: a launch-at-login switch with its approval and failure
 * lines, a text-size picker, and the update checks. Each widget keeps a nullable pointer to its
 * backend, reads the backend's state in sync() and calls sync() again on the backend's change
 * signals. A user gesture writes to the backend and then calls sync() itself, so the control shows
 * the stored value even when no signal follows. With a null backend every part still builds and
 * shows off, the default size or the release-build sentence.
 */
#include "app/settings/GeneralSettings.h"

#include "app/platform/LaunchAtLogin.h"
#include "app/platform/TextSizeSettings.h"
#include "app/platform/Updates.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsLog.h"
#include "app/settings/Switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// A checkbox that only reports a click: its owner shows what the click stored.
class StoredCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // The check state is left unchanged on click, so isChecked() still holds the old state when
    // clicked fires; the update row inverts it to get the requested value.
    void nextCheckState() override {}
};

// A bordered push button as wide as its title with room on both sides, kept at that width in
// its row: the desktop styles leave the title touching the edges.
class TitledButton : public QPushButton {
public:
    explicit TitledButton(const QString& title)
        : QPushButton(title) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QSize styled = QPushButton::sizeHint();
        const QFontMetrics metrics(font());
        // Each side gets three quarters of the line height. Example: a 16-pixel line gives 12 per
        // side, so a 100-pixel title asks for at least 124.
        const int padding = metrics.height() * 3 / 4;
        return {std::max(styled.width(), metrics.horizontalAdvance(text()) + 2 * padding),
                styled.height()};
    }
    // The minimum equals the hint, so a layout never squeezes the title back against the borders.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A failure sentence: red on light and dark windows alike.
const QColor updateFailureRed(0xe5, 0x48, 0x4d);

QString optionText(TextSize size) {
    switch (size) {
    case TextSize::small:
        return u"Small"_s;
    case TextSize::standard:
        return u"Default"_s;
    case TextSize::large:
        return u"Large"_s;
    case TextSize::extraLarge:
        return u"Extra large"_s;
    }
    // Reached only for a value outside the enum, which would get an empty option title.
    return {};
}

QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// LaunchAtLoginToggle

LaunchAtLoginToggle::LaunchAtLoginToggle(LaunchAtLogin* launchAtLogin,
                                         SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , launchAtLogin_(launchAtLogin) {
    switch_ = new Switch(environment);
    switch_->setAccessibleName(u"Launch at login"_s);
    row_ = new SettingRow(u"Launch at login"_s,
                          u"Opens Pellans when you log in, so the Notch is there."_s, switch_,
                          environment, this);

    approvalRow_ = new QWidget(this);
    auto* approval = new QHBoxLayout(approvalRow_);
    approval->setContentsMargins(0, 0, 0, 0);
    approvalText_ =
        new Explanation(u"Allow Pellans in Login Items to open it at login."_s, environment);
    openLoginItems_ = new TitledButton(u"Open Login Items"_s);
    approval->addWidget(approvalText_, 1, Qt::AlignVCenter);
    approval->addWidget(openLoginItems_, 0, Qt::AlignVCenter);

    failure_ = new RoleLabel(QString(), environment, TypeScale::Role::rowTitle, TextStyle::primary,
                             std::nullopt, this);
    failure_->setWordWrap(true);
    // An ignored width with height-for-width lets the wrapped failure take the row's width and
    // grow taller for a long message.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    failure_->setSizePolicy(policy);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, updateFailureRed);
    failure_->setPalette(red);

    QVBoxLayout* layout = stack(this, 8);
    layout->addWidget(row_);
    layout->addWidget(approvalRow_);
    layout->addWidget(failure_);

    connect(switch_, &Switch::switchRequested, this, &LaunchAtLoginToggle::change);
    connect(openLoginItems_, &QPushButton::clicked, this, [this] {
        if (launchAtLogin_)
            launchAtLogin_->loginItem().openSystemSettings();
    });
    // Signals are connected only for a real backend; the lambdas check launchAtLogin_ themselves.
    if (launchAtLogin) {
        connect(launchAtLogin, &LaunchAtLogin::statusChanged, this, &LaunchAtLoginToggle::sync);
        connect(launchAtLogin, &LaunchAtLogin::failureChanged, this, &LaunchAtLoginToggle::sync);
    }
    // Approval may have been given in the desktop's settings while Pellans was in the back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && launchAtLogin_)
                    launchAtLogin_->refresh();
            });
    sync();
}

void LaunchAtLoginToggle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The status is read again each time the page shows, since approval may have changed outside
    // Pellans; a changed status comes back through the connected signals.
    if (launchAtLogin_)
        launchAtLogin_->refresh();
}

void LaunchAtLoginToggle::change(bool on) {
    if (!launchAtLogin_)
        return;
    // Registering and unregistering report trouble by throwing Error; success clears any earlier
    // failure so the red sentence goes.
    try {
        if (on)
            launchAtLogin_->loginItem().registerItem();
        else
            launchAtLogin_->loginItem().unregisterItem();
        launchAtLogin_->setFailure(std::nullopt);
    } catch (const Error& error) {
        qCWarning(lcSettings).noquote()
            << "Launch at login could not be turned" << (on ? "on:" : "off:") << error.message();
        launchAtLogin_->setFailure(error.message());
    }
    // Whatever happened, the switch shows the status the desktop reports now; when nothing
    // changed no signal comes, so the switch is set here too.
    launchAtLogin_->refresh();
    sync();
}

void LaunchAtLoginToggle::sync() {
    // Without a backend the switch shows off, and both the approval row and the failure line stay
    // hidden.
    const LoginItemStatus status = launchAtLogin_ ? launchAtLogin_->status() : LoginItemStatus::off;
    // Every status except off shows the switch on, so requiresApproval shows on together with the
    // approval row.
    switch_->setOn(status != LoginItemStatus::off);
    approvalRow_->setVisible(status == LoginItemStatus::requiresApproval);
    const std::optional<QString> failure =
        launchAtLogin_ ? launchAtLogin_->failure() : std::nullopt;
    failure_->setText(failure.value_or(QString()));
    failure_->setVisible(failure.has_value());
}

// TextSizePicker

TextSizePicker::TextSizePicker(TextSizeSettings* textSizes, SettingsEnvironment* environment,
                               QWidget* parent)
    : QWidget(parent)
    , textSizes_(textSizes) {
    picker_ = new QComboBox;
    picker_->setAccessibleName(u"Text size"_s);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries the size's raw value as its data, so sync() finds it by data rather than
    // by position.
    for (TextSize size : allTextSizes)
        picker_->addItem(optionText(size), rawValue(size));
    row_ = new SettingRow(u"Text size"_s, u"How large the text is, in the Notch and here."_s,
                          picker_, environment, this);
    stack(this, 0)->addWidget(row_);

    // Only the user's choice stores a size; the options never change here, but a picker that
    // is filled or reselected must not store anything.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // Data that is not a known raw value yields no size, and nothing is stored.
        const std::optional<TextSize> size =
            textSizeFromRawValue(picker_->itemData(index).toString());
        if (textSizes_ && size)
            textSizes_->setSize(*size);
        // sync() resets the picker to the stored size, so a choice that was not stored falls back
        // to the old one.
        sync();
    });
    if (textSizes)
        connect(textSizes, &TextSizeSettings::sizeChanged, this, &TextSizePicker::sync);
    sync();
}

void TextSizePicker::sync() {
    const TextSize size = textSizes_ ? textSizes_->size() : TextSize::standard;
    // A raw value missing from the items makes findData return -1, which leaves the picker with no
    // selection.
    picker_->setCurrentIndex(picker_->findData(rawValue(size)));
}

// UpdateSettings

UpdateSettings::UpdateSettings(Updates* updates, SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , updates_(updates) {
    automaticChecks_ = new StoredCheckBox;
    automaticChecks_->setAccessibleName(u"Check automatically"_s);
    row_ = new SettingRow(u"Check automatically"_s,
                          u"Installing an update always asks for confirmation."_s, automaticChecks_,
                          environment, this);

    auto* checkRow = new QWidget(this);
    auto* check = new QHBoxLayout(checkRow);
    check->setContentsMargins(0, 0, 0, 0);
    explanation_ = new Explanation(QString(), environment);
    checkNow_ = new TitledButton(u"Check for Updates…"_s);
    check->addWidget(explanation_, 1, Qt::AlignVCenter);
    check->addWidget(checkNow_, 0, Qt::AlignVCenter);

    QVBoxLayout* layout = stack(this, 12);
    layout->addWidget(row_);
    layout->addWidget(checkRow);

    connect(automaticChecks_, &QCheckBox::clicked, this, [this] {
        // The updater's flag is the stored value; the box follows it through Updates.
        if (updates_ && updates_->controller())
            updates_->controller()->setAutomaticallyChecksForUpdates(
                !automaticChecks_->isChecked());
        // With no controller nothing is stored, and sync() puts the box back to the updater's
        // flag.
        sync();
    });
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        if (updates_)
            updates_->checkForUpdates();
    });
    if (updates) {
        connect(updates, &Updates::isAvailableChanged, this, &UpdateSettings::sync);
        connect(updates, &Updates::canCheckChanged, this, &UpdateSettings::sync);
        connect(updates, &Updates::automaticallyChecksChanged, this, &UpdateSettings::sync);
        connect(updates, &Updates::failureChanged, this, &UpdateSettings::sync);
    }
    sync();
}

void UpdateSettings::sync() {
    const bool available = updates_ && updates_->isAvailable();
    // The box shows the stored flag even while checks are unavailable; it is then only disabled.
    automaticChecks_->setChecked(updates_ && updates_->automaticallyChecks());
    automaticChecks_->setEnabled(available);
    checkNow_->setEnabled(updates_ && updates_->canCheck());

    QString text = u"Update checks are available in release builds."_s;
    // A failure sentence takes precedence. Otherwise available checks with a controller name the
    // feed's domain, and in every other case the release-build sentence stays.
    if (updates_ && updates_->failure())
        text = *updates_->failure();
    else if (available && updates_->controller())
        text = u"Updates come from "_s + updates_->controller()->feedDomain() + u"."_s;
    explanation_->setText(text);
}

} // namespace pellans
