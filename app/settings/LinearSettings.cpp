/*
 * Builds the Linear account section from a header row with two connect buttons, rows shown while
 * connected, rows holding the API-key section shown while not, and a failure line. showValues
 * repaints everything from the model's values on each `changed`, and updateControls then applies
 * the page's own connecting flag. A connect sets that flag, runs the command as a detached
 * coroutine through the model, and the completion callback clears the flag. The callback also
 * empties the key when a key connect left Linear connected.
 */
#include "app/settings/LinearSettings.h"

#include "app/notch/NotchColours.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/Divider.h"
#include "app/settings/KeySection.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/PageParts.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsLog.h"
#include "core/support/Detached.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Corner radius, in pixels, of the tinted buttons' rounded fill and focus outline.
constexpr qreal tintedButtonRadius = 5;

// A button filled with the accent colour, or with its tint, and white text: the one action
// the section asks for.
class TintedButton : public QPushButton {
public:
    TintedButton(const QString& text, std::optional<QColor> tint, QWidget* parent)
        : QPushButton(text, parent)
        , tint_(std::move(tint)) {}

    // Without a tint the palette's Highlight colour is used, so "Connect with Linear" follows the
    // accent while "Sign in to Linear…" is always orange.
    QColor fill() const { return tint_ ? *tint_ : palette().color(QPalette::Highlight); }

    // The width is the larger of the style's width and the text plus 10 px on each side: text 80
    // px wide against a style width of 70 gives 100; the height is the style's.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        const QSize style = QPushButton::sizeHint();
        return {std::max(style.width(), metrics.horizontalAdvance(text()) + 2 * sidePadding),
                style.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = fill();
        // Disabled fills drop to 40% opacity; pressed fills are darkened with a factor of 115.
        if (!isEnabled())
            colour = withAlpha(colour, 0.4f);
        else if (isDown())
            colour = colour.darker(115);
        QPainterPath shape;
        // Inset by half a pixel so the antialiased rounded edge falls on pixel centres.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tintedButtonRadius,
                             tintedButtonRadius);
        painter.fillPath(shape, colour);
        // The focus outline is a 2 px half-transparent Highlight stroke drawn over the fill.
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.5f), 2));
            painter.drawPath(shape);
        }
        painter.setPen(isEnabled() ? QColor(Qt::white) : withAlpha(QColor(Qt::white), 0.7f));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int sidePadding = 10;

    std::optional<QColor> tint_;
};

// Starts a connect command and clears the page's busy flag when it is over, whatever the
// outcome. A key command that leaves Linear connected empties the key. The page may be gone
// by then: its state went with it.
QCoro::Task<void> runConnect(QPointer<LinearSettings> page, QPointer<LinearSettingsModel> model,
                             AppCommand command, bool withKey,
                             std::function<void(bool clearKey)> finished) {
    // Without a model nothing is sent, but `finished` still runs below so the busy flag is
    // cleared.
    if (model)
        co_await model->run(std::move(command));
    // `finished` dereferences the page, so it must not run once the page has been destroyed during
    // the await.
    if (!page)
        co_return;
    // Connection is read after the command ends; `withKey` is false for the browser sign-in, so
    // that path never empties the key.
    const bool connected = model && model->values().linearConnection.has_value();
    finished(withKey && connected);
}

} // namespace

LinearSettings::LinearSettings(LinearSettingsModel* model, SettingsEnvironment* environment,
                               QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , environment_(environment) {
    setObjectName(u"linearSettings"_s);
    auto* layout = column(this, signInRowSpacing);

    // The header row: the account, then the one connect button that fits the state.
    auto* headerRow = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    header_ = new AccountHeader(environment, model ? model->avatars() : nullptr, headerRow);
    // This button gets the orange tint; the connect button below passes no tint and so takes the
    // accent.
    signInAgainButton_ = new TintedButton(u"Sign in to Linear\u2026"_s, systemOrange(), headerRow);
    signInAgainButton_->setObjectName(u"signInAgain"_s);
    connectButton_ = new TintedButton(u"Connect with Linear"_s, std::nullopt, headerRow);
    connectButton_->setObjectName(u"connectWithLinear"_s);
    headerLayout->addWidget(header_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(signInAgainButton_);
    headerLayout->addWidget(connectButton_);
    layout->addWidget(headerRow);
    // Both header buttons start the same browser sign-in; showValues decides which one is visible.
    connect(signInAgainButton_, &QPushButton::clicked, this, &LinearSettings::connectLinear);
    connect(connectButton_, &QPushButton::clicked, this, &LinearSettings::connectLinear);

    // Connected: the last fetch, "Disconnect", and the key's security link.
    connectedRows_ = new QWidget(this);
    connectedRows_->setObjectName(u"connected"_s);
    auto* connected = column(connectedRows_, signInRowSpacing);
    connected->addWidget(new Divider(Qt::Horizontal, connectedRows_));
    // Starts with no refresh time; the showValues call at the end of the constructor fills it in.
    lastFetch_ = new LastFetchRow(SourceName::linear, std::nullopt,
                                  model ? model->ticker() : nullptr, environment, connectedRows_);
    connected->addWidget(lastFetch_);
    connected->addWidget(new Divider(Qt::Horizontal, connectedRows_));
    disconnectButton_ = new QPushButton(u"Disconnect"_s);
    disconnectButton_->setObjectName(u"disconnect"_s);
    disconnectButton_->setAccessibleName(u"Disconnect Linear"_s);
    disconnectRow_ =
        new SettingRow(u"Disconnect"_s, QString(), disconnectButton_, environment, connectedRows_);
    connected->addWidget(disconnectRow_);
    // Kept as members so showValues can show the divider and the link only for a key connection.
    securityDivider_ = new Divider(Qt::Horizontal, connectedRows_);
    connected->addWidget(securityDivider_);
    securityLink_ = new LinkButton(u"Open Security & access in Linear"_s, connectedRows_);
    securityLink_->setObjectName(u"openSecurity"_s);
    connected->addWidget(securityLink_, 0, Qt::AlignLeft);
    layout->addWidget(connectedRows_);
    connect(disconnectButton_, &QPushButton::clicked, this, &LinearSettings::disconnectLinear);
    connect(securityLink_, &QPushButton::clicked, this, &LinearSettings::openSecuritySettings);

    // Not connected: the API-key section, a disclosure closed unless something points to it.
    notConnectedRows_ = new QWidget(this);
    notConnectedRows_->setObjectName(u"notConnected"_s);
    auto* notConnected = column(notConnectedRows_, signInRowSpacing);
    notConnected->addWidget(new Divider(Qt::Horizontal, notConnectedRows_));
    keys_ = new KeySection(
        {
            .disclosure = u"Use an API key instead"_s,
            .title = u"API key"_s,
            .explanation = u"Paste a personal API key."_s,
            // Linear's personal API keys begin with "lin_api_".
            .prompt = u"lin_api_\u2026"_s,
            .submit = u"Connect"_s,
            .link = u"Create a key in Linear\u2019s Security & access settings"_s,
        },
        environment, notConnectedRows_);
    keys_->setObjectName(u"apiKeySection"_s);
    notConnected->addWidget(keys_);
    layout->addWidget(notConnectedRows_);
    connect(keys_, &KeySection::submitRequested, this, &LinearSettings::connectWithKey);
    // The "create a key" link opens the same security page as the link shown while connected.
    connect(keys_, &KeySection::linkClicked, this, &LinearSettings::openSecuritySettings);

    // Why the last attempt failed, under either set of rows.
    failureDivider_ = new Divider(Qt::Horizontal, this);
    layout->addWidget(failureDivider_);
    failureLine_ = new RoleLabel(QString(), environment, TypeScale::Role::rowTitle,
                                 TextStyle::primary, std::nullopt, this);
    failureLine_->setObjectName(u"failure"_s);
    failureLine_->setWordWrap(true);
    // The failure text is coloured red through the label's WindowText palette role.
    QPalette red = failureLine_->palette();
    red.setColor(QPalette::WindowText, failureRed());
    failureLine_->setPalette(red);
    layout->addWidget(failureLine_);

    // Every button's font is reset from the environment's row-title role now and on each
    // environment change.
    const auto restyle = [this] {
        const QFont text = roleFont(environment_, TypeScale::Role::rowTitle);
        for (QPushButton* button :
             {signInAgainButton_, connectButton_, disconnectButton_, securityLink_})
            button->setFont(text);
    };
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, restyle);
    if (model) {
        connect(model, &LinearSettingsModel::changed, this, &LinearSettings::showValues);
    }
    // Paints the first state right away, from default values when there is no model, before any
    // `changed` arrives.
    showValues();
}

const QUrl& LinearSettings::securitySettingsURL() {
    // Built on the first call and shared by every later caller.
    static const QUrl url(u"https://linear.app/settings/account/security"_s);
    return url;
}

QString LinearSettings::key() const {
    return keys_->key();
}

std::optional<bool> LinearSettings::keyShown() const {
    return keys_->keyShown();
}

bool LinearSettings::keySectionExpanded() const {
    return keys_->expanded();
}

QToolButton* LinearSettings::keyDisclosure() const {
    return keys_->disclosure();
}

QWidget* LinearSettings::keySection() const {
    return keys_->content();
}

APIKeyField* LinearSettings::keyField() const {
    return keys_->field();
}

QPushButton* LinearSettings::keyConnectButton() const {
    return keys_->submitButton();
}

QPushButton* LinearSettings::createKeyLink() const {
    return keys_->link();
}

void LinearSettings::showValues() {
    // Default values mean not connected, no failure and no need to sign in again.
    const LinearSettingsModel::Values values =
        model_ ? model_->values() : LinearSettingsModel::Values();
    const bool isConnected = values.linearConnection.has_value();
    // Comparing the optional with an enumerator is false while there is no connection, so the
    // key-only parts stay hidden then.
    const bool byKey = values.linearConnection == LinearConnection::apiKey;

    header_->setCard(values.card);
    // At most one header button is visible: "Sign in…" only while connected and asked to sign in
    // again, "Connect" only while not connected; connected and fine shows neither.
    signInAgainButton_->setVisible(isConnected && values.linearNeedsSignIn);
    connectButton_->setVisible(!isConnected);

    connectedRows_->setVisible(isConnected);
    lastFetch_->setLastRefreshAt(values.lastRefreshAt);
    disconnectRow_->label()->explanation()->setText(
        byKey ? u"Removes the key from this computer only. Revoke it in Linear\u2019s Security & "
                u"access settings."_s
              : u"Signs Pellans out of Linear and forgets it on this computer."_s);
    securityDivider_->setVisible(byKey);
    securityLink_->setVisible(byKey);

    notConnectedRows_->setVisible(!isConnected);
    // A sign-in state that points to the key opens the key section unless the user has already
    // opened or closed it.
    keys_->setPointsToKey(values.linearSignInState.pointsToKey());

    const std::optional<QString> failure = values.linearSignInState.failureMessage();
    failureLine_->setText(failure.value_or(QString()));
    // The failure line and its divider appear only when there is a message; otherwise the text is
    // emptied.
    failureLine_->setVisible(failure.has_value());
    failureDivider_->setVisible(failure.has_value());

    // Runs last so a values repaint during a connect cannot re-enable the buttons.
    updateControls();
}

void LinearSettings::updateControls() {
    keys_->setBusy(connecting_);
    connectButton_->setEnabled(!connecting_);
    signInAgainButton_->setEnabled(!connecting_);
}

void LinearSettings::setConnecting(bool connecting) {
    connecting_ = connecting;
    updateControls();
}

void LinearSettings::setKeySectionShown(bool shown) {
    keys_->setKeyShown(shown);
}

void LinearSettings::connectLinear() {
    // A second click while a connect started here is running is dropped, not queued.
    if (connecting_)
        return;
    startConnect(false);
}

void LinearSettings::connectWithKey() {
    // A key of only spaces or line breaks counts as none.
    if (!keys_->hasKey() || connecting_)
        return;
    startConnect(true);
}

void LinearSettings::startConnect(bool withKey) {
    // The flag is set before the task starts, so any click arriving meanwhile is ignored by the
    // guards.
    setConnecting(true);
    // The key goes as typed: the command trims it.
    AppCommand command =
        withKey ? AppCommand::connectLinearWithKey(key()) : AppCommand::connectLinear();
    QPointer<LinearSettings> page(this);
    startDetached(runConnect(page, model_, std::move(command), withKey,
                             [page](bool clearKey) {
                                 if (clearKey)
                                     page->keys_->forgetKey();
                                 page->setConnecting(false);
                             }),
                  lcSettings(), u"Connecting Linear from its page"_s);
}

void LinearSettings::disconnectLinear() {
    // Not guarded by the connecting flag and sets no busy state; without a model nothing is sent.
    if (!model_)
        return;
    startDetached(model_->run(AppCommand::disconnectLinear()), lcSettings(),
                  u"Disconnecting Linear from its page"_s);
}

void LinearSettings::openSecuritySettings() {
    // Without a model the link does nothing.
    if (model_)
        model_->openUrl(securitySettingsURL());
}

} // namespace pellans
