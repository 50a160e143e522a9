#include "app/settings/LinearSettings.h"

#include "app/notch/NotchColours.h"
#include "app/settings/APIKeyField.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/Divider.h"
#include "app/settings/LastFetchRow.h"
#include "app/settings/LinearSettingsModel.h"
#include "app/settings/RoleLabel.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsLog.h"
#include "core/support/Detached.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int rowSpacing = 8;
constexpr int keySectionSpacing = 10;
constexpr int keySectionTopPadding = 8;
constexpr int keyControlsSpacing = 8;
constexpr qreal buttonRadius = 5;

QColor failureRed() {
    return {255, 59, 48};
}

QColor withAlpha(QColor colour, float alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QFont roleFont(SettingsEnvironment* environment, TypeScale::Role role) {
    return environment ? environment->font(role) : TypeScale{}.font(role);
}

// A button filled with the accent colour, or with its tint, and white text: the one action
// the section asks for.
class ProminentButton : public QPushButton {
public:
    ProminentButton(const QString& text, std::optional<QColor> tint, QWidget* parent)
        : QPushButton(text, parent)
        , tint_(std::move(tint)) {}

    QColor fill() const { return tint_ ? *tint_ : palette().color(QPalette::Highlight); }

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
        if (!isEnabled())
            colour = withAlpha(colour, 0.4f);
        else if (isDown())
            colour = colour.darker(115);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius,
                             buttonRadius);
        painter.fillPath(shape, colour);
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

// A button drawn as a link: its text in the link colour, underlined under the pointer.
class LinkButton : public QPushButton {
public:
    LinkButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        shown.setUnderline(underMouse());
        painter.setFont(shown);
        QColor colour = palette().color(QPalette::Link);
        if (!isEnabled())
            colour = withAlpha(colour, 0.4f);
        painter.setPen(colour);
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.6f), 1));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
};

// The API-key section's title: a chevron that points right while the section is closed and
// down while it is open, then the text in the secondary style.
class DisclosureButton : public QToolButton {
public:
    DisclosureButton(const QString& text, SettingsEnvironment* environment, QWidget* parent)
        : QToolButton(parent)
        , environment_(environment) {
        setText(text);
        setCheckable(true);
        setArrowType(Qt::RightArrow);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QToolButton::toggled, this,
                [this](bool open) { setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {chevronSpace() + metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool increasedContrast = environment_ && environment_->increasedContrast();
        const QColor colour = styledColor(palette().color(QPalette::WindowText),
                                          TextStyle::secondary, increasedContrast);
        // The chevron, centred in its square.
        const qreal side = QFontMetrics(font()).height() * 0.3;
        const QPointF centre(chevronSpace() / 2.0 - 1, height() / 2.0);
        QPainterPath chevron;
        if (isChecked()) {
            chevron.moveTo(centre + QPointF(-side, -side / 2));
            chevron.lineTo(centre + QPointF(0, side / 2));
            chevron.lineTo(centre + QPointF(side, -side / 2));
        } else {
            chevron.moveTo(centre + QPointF(-side / 2, -side));
            chevron.lineTo(centre + QPointF(side / 2, 0));
            chevron.lineTo(centre + QPointF(-side / 2, side));
        }
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(rect().adjusted(chevronSpace(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.6f), 1));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    int chevronSpace() const { return QFontMetrics(font()).height(); }

    QPointer<SettingsEnvironment> environment_;
};

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Starts a connect command and clears the page's busy flag when it is over, whatever the
// outcome. A key command that leaves Linear connected empties the key. The page may be gone
// by then: its state went with it.
QCoro::Task<void> runConnect(QPointer<LinearSettings> page, QPointer<LinearSettingsModel> model,
                             AppCommand command, bool withKey,
                             std::function<void(bool clearKey)> finished) {
    if (model)
        co_await model->run(std::move(command));
    if (!page)
        co_return;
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
    auto* layout = column(this, rowSpacing);

    // The header row: the account, then the one connect button that fits the state.
    auto* headerRow = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    header_ = new AccountHeader(environment, model ? model->avatars() : nullptr, headerRow);
    signInAgainButton_ =
        new ProminentButton(u"Sign in to Linear\u2026"_s, systemOrange(), headerRow);
    signInAgainButton_->setObjectName(u"signInAgain"_s);
    connectButton_ = new ProminentButton(u"Connect with Linear"_s, std::nullopt, headerRow);
    connectButton_->setObjectName(u"connectWithLinear"_s);
    headerLayout->addWidget(header_);
    headerLayout->addStretch(1);
    headerLayout->addWidget(signInAgainButton_);
    headerLayout->addWidget(connectButton_);
    layout->addWidget(headerRow);
    connect(signInAgainButton_, &QPushButton::clicked, this, &LinearSettings::connectLinear);
    connect(connectButton_, &QPushButton::clicked, this, &LinearSettings::connectLinear);

    // Connected: the last fetch, "Disconnect", and the key's security link.
    connectedRows_ = new QWidget(this);
    connectedRows_->setObjectName(u"connected"_s);
    auto* connected = column(connectedRows_, rowSpacing);
    connected->addWidget(new Divider(Qt::Horizontal, connectedRows_));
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
    auto* notConnected = column(notConnectedRows_, rowSpacing);
    notConnected->addWidget(new Divider(Qt::Horizontal, notConnectedRows_));
    keyDisclosure_ =
        new DisclosureButton(u"Use an API key instead"_s, environment, notConnectedRows_);
    keyDisclosure_->setObjectName(u"useAPIKey"_s);
    notConnected->addWidget(keyDisclosure_, 0, Qt::AlignLeft);
    keySection_ = new QWidget(notConnectedRows_);
    keySection_->setObjectName(u"keySection"_s);
    auto* section = column(keySection_, keySectionSpacing);
    section->setContentsMargins(0, keySectionTopPadding, 0, 0);
    auto* keyControls = new QWidget;
    auto* keyControlsLayout = new QHBoxLayout(keyControls);
    keyControlsLayout->setContentsMargins(0, 0, 0, 0);
    keyControlsLayout->setSpacing(keyControlsSpacing);
    keyField_ = new APIKeyField(environment, keyControls);
    keyConnectButton_ = new QPushButton(u"Connect"_s, keyControls);
    keyConnectButton_->setObjectName(u"connectWithKey"_s);
    keyConnectButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    keyControlsLayout->addWidget(keyField_);
    keyControlsLayout->addWidget(keyConnectButton_, 0, Qt::AlignVCenter);
    keyControls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    section->addWidget(new SettingRow(u"API key"_s, u"Paste a personal API key."_s, keyControls,
                                      environment, keySection_));
    createKeyLink_ =
        new LinkButton(u"Create a key in Linear\u2019s Security & access settings"_s, keySection_);
    createKeyLink_->setObjectName(u"createKey"_s);
    section->addWidget(createKeyLink_, 0, Qt::AlignLeft);
    notConnected->addWidget(keySection_);
    layout->addWidget(notConnectedRows_);
    connect(keyDisclosure_, &QToolButton::clicked, this, &LinearSettings::setKeySectionShown);
    connect(keyField_, &QLineEdit::textChanged, this, &LinearSettings::updateControls);
    connect(keyField_, &QLineEdit::returnPressed, this, &LinearSettings::connectWithKey);
    connect(keyConnectButton_, &QPushButton::clicked, this, &LinearSettings::connectWithKey);
    connect(createKeyLink_, &QPushButton::clicked, this, &LinearSettings::openSecuritySettings);

    // Why the last attempt failed, under either set of rows.
    failureDivider_ = new Divider(Qt::Horizontal, this);
    layout->addWidget(failureDivider_);
    failureLine_ = new RoleLabel(QString(), environment, TypeScale::Role::rowTitle,
                                 TextStyle::primary, std::nullopt, this);
    failureLine_->setObjectName(u"failure"_s);
    failureLine_->setWordWrap(true);
    QPalette red = failureLine_->palette();
    red.setColor(QPalette::WindowText, failureRed());
    failureLine_->setPalette(red);
    layout->addWidget(failureLine_);

    const auto restyle = [this] {
        const QFont text = roleFont(environment_, TypeScale::Role::rowTitle);
        for (QPushButton* button : {signInAgainButton_, connectButton_, disconnectButton_,
                                    securityLink_, keyConnectButton_, createKeyLink_})
            button->setFont(text);
        keyDisclosure_->setFont(roleFont(environment_, TypeScale::Role::rowDetail));
        keyDisclosure_->updateGeometry();
    };
    restyle();
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, restyle);
    if (model) {
        connect(model, &LinearSettingsModel::changed, this, &LinearSettings::showValues);
    }
    showValues();
}

const QUrl& LinearSettings::securitySettingsURL() {
    static const QUrl url(u"https://linear.app/settings/account/security"_s);
    return url;
}

QString LinearSettings::key() const {
    return keyField_->text();
}

bool LinearSettings::keySectionExpanded() const {
    if (keyShown_)
        return *keyShown_;
    const bool pointsToKey = model_ && model_->values().linearSignInState.pointsToKey();
    return !key().isEmpty() || pointsToKey;
}

void LinearSettings::showValues() {
    const LinearSettingsModel::Values values =
        model_ ? model_->values() : LinearSettingsModel::Values();
    const bool isConnected = values.linearConnection.has_value();
    const bool byKey = values.linearConnection == LinearConnection::apiKey;

    header_->setCard(values.card);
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

    const std::optional<QString> failure = values.linearSignInState.failureMessage();
    failureLine_->setText(failure.value_or(QString()));
    failureLine_->setVisible(failure.has_value());
    failureDivider_->setVisible(failure.has_value());

    updateControls();
}

void LinearSettings::updateControls() {
    const bool expanded = keySectionExpanded();
    keyDisclosure_->setChecked(expanded);
    keySection_->setVisible(expanded);
    keyConnectButton_->setEnabled(!key().trimmed().isEmpty() && !connecting_);
    connectButton_->setEnabled(!connecting_);
    signInAgainButton_->setEnabled(!connecting_);
}

void LinearSettings::setConnecting(bool connecting) {
    connecting_ = connecting;
    updateControls();
}

void LinearSettings::setKeySectionShown(bool shown) {
    keyShown_ = shown;
    updateControls();
}

void LinearSettings::connectLinear() {
    if (connecting_)
        return;
    startConnect(false);
}

void LinearSettings::connectWithKey() {
    if (key().trimmed().isEmpty() || connecting_)
        return;
    startConnect(true);
}

void LinearSettings::startConnect(bool withKey) {
    setConnecting(true);
    // The key goes as typed: the command trims it.
    AppCommand command =
        withKey ? AppCommand::connectLinearWithKey(key()) : AppCommand::connectLinear();
    QPointer<LinearSettings> page(this);
    startDetached(runConnect(page, model_, std::move(command), withKey,
                             [page](bool clearKey) {
                                 if (clearKey)
                                     page->keyField_->clear();
                                 page->setConnecting(false);
                             }),
                  lcSettings(), u"Connecting Linear from its page"_s);
}

void LinearSettings::disconnectLinear() {
    if (!model_)
        return;
    startDetached(model_->run(AppCommand::disconnectLinear()), lcSettings(),
                  u"Disconnecting Linear from its page"_s);
}

void LinearSettings::openSecuritySettings() {
    if (model_)
        model_->openUrl(securitySettingsURL());
}

} // namespace pellans
