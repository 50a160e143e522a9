/*
 * Builds one source's card and keeps it in step with the account settings. The constructor lays
 * out the header, the sentence, the last-fetch label and six buttons in one row, wires their
 * clicks, then follow() reads the source's card from AccountSettings and shows only the texts and
 * buttons of its state; follow reruns on each settings change, and the last-fetch age on each
 * minute tick. restyle scales the margins and gaps with the environment's text size. Connect, Sign
 * in again and Disconnect pass through runBusy, which disables those three and starts the work
 * detached; endWhenDone clears busy when the work ends or throws, if the card still exists.
 */
#include "app/settings/AccountCard.h"

#include "app/notch/NotchColours.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/settings/AccountButtons.h"
#include "app/settings/AccountHeader.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/MinuteTicker.h"
#include "app/settings/PageParts.h"
#include "app/settings/SettingRow.h"
#include "app/settings/SettingsLog.h"
#include "app/settings/SettingsNavigation.h"
#include "core/engine/LastFetch.h"
#include "core/model/SourceProfile.h"
#include "core/support/Detached.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int buttonSpacing = 12;

// The metrics' scaled length, cut to whole pixels.
int scaledLength(TextSize size, int length) {
    return int(NotchMetrics{size}.scaled(length));
}

QString sentenceOf(SourceName source) {
    return source == SourceName::github
               ? u"Your notifications, pull requests and issues, in Pellans."_s
               : u"Your Linear inbox: the issues Linear notifies you about."_s;
}

SettingsPage pageOf(SourceName source) {
    return source == SourceName::github ? SettingsPage::github : SettingsPage::linear;
}

// Tests which alternative the card's state variant holds.
template <typename Case>
bool is(const SourceCard& card) {
    return std::holds_alternative<Case>(card.state.value);
}

} // namespace

AccountCard::AccountCard(SourceName source, AccountSettings* settings,
                         SettingsNavigation* navigation, SettingsEnvironment* environment,
                         QWidget* parent)
    : QWidget(parent)
    , source_(source)
    , settings_(settings)
    , navigation_(navigation)
    , environment_(environment)
    , card_{source, SourceCard::State::notConnected(), std::nullopt}
    , layout_(new QVBoxLayout(this))
    , sentenceSpace_(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , buttonsSpace_(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , header_(new AccountHeader(environment, settings ? settings->avatars() : nullptr, this))
    , sentence_(new Explanation(sentenceOf(source), environment, this))
    , lastFetch_(new RoleLabel(QString(), environment, TypeScale::Role::rowDetail,
                               TextStyle::secondary, std::nullopt, this))
    , connect_(new ProminentButton(u"Connect"_s, this))
    , showCode_(new QPushButton(u"Show the code"_s, this))
    , signInAgain_(new ProminentButton(u"Sign in again"_s, this))
    , open_(new QPushButton(u"Open"_s, this))
    , quietOpen_(new BorderlessButton(u"Open"_s, environment, TypeScale::Role::body, this))
    , disconnect_(new BorderlessButton(u"Disconnect"_s, environment, TypeScale::Role::body, this)) {
    const QString sourceTitle = title(source);
    setAccessibleName(sourceTitle);
    setObjectName(u"accountCard-"_s + sourceTitle.toLower());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // No spacing of its own: the gaps come from the two spacer items, which restyle sizes.
    layout_->setSpacing(0);
    layout_->addWidget(header_);
    layout_->addSpacerItem(sentenceSpace_);
    layout_->addWidget(sentence_);
    layout_->addWidget(lastFetch_);
    layout_->addSpacerItem(buttonsSpace_);
    // Extra height goes here, above the button row, keeping the buttons at the card's bottom.
    layout_->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(buttonSpacing);
    // This order is also the one shownButtons walks, so both lists must stay in step; the casts
    // give the braced list one element type.
    for (QPushButton* button :
         {static_cast<QPushButton*>(connect_), showCode_, static_cast<QPushButton*>(signInAgain_),
          open_, static_cast<QPushButton*>(quietOpen_), static_cast<QPushButton*>(disconnect_)}) {
        // Keeps each button from becoming the default button, taking Enter, when it gets focus.
        button->setAutoDefault(false);
        keepIdealSize(button);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    layout_->addLayout(buttons);

    connect_->setAccessibleName(u"Connect "_s + sourceTitle);
    connect_->setAccessibleDescription(source == SourceName::github
                                           ? u"Shows the code to enter on GitHub"_s
                                           : u"Opens Linear’s sign-in"_s);
    showCode_->setAccessibleDescription(u"Shows GitHub’s page, with the code to enter"_s);
    signInAgain_->setAccessibleName(u"Sign in to "_s + sourceTitle + u" again"_s);
    signInAgain_->setTint(systemOrange());
    for (QPushButton* open : {open_, static_cast<QPushButton*>(quietOpen_)}) {
        open->setAccessibleName(u"Open "_s + sourceTitle);
        open->setAccessibleDescription(u"Shows "_s + sourceTitle + u"’s page"_s);
    }
    disconnect_->setAccessibleName(u"Disconnect "_s + sourceTitle);

    // Shared by Connect and Sign in again. The captured settings is a QPointer; if it is gone,
    // nothing() is returned and the card is busy only until that task ends.
    const auto connectSource = [this] {
        runBusy([settings = settings_, source = source_]() -> QCoro::Task<void> {
            if (!settings)
                return nothing();
            return settings->connectSource(source);
        });
    };
    QObject::connect(connect_, &QPushButton::clicked, this, connectSource);
    QObject::connect(signInAgain_, &QPushButton::clicked, this, connectSource);
    QObject::connect(disconnect_, &QPushButton::clicked, this, [this] {
        runBusy([settings = settings_, source = source_]() -> QCoro::Task<void> {
            if (!settings)
                return nothing();
            // GitHub disconnects by signing out; Linear by its own disconnect command.
            return settings->run(source == SourceName::github ? AppCommand::signOut()
                                                              : AppCommand::disconnectLinear());
        });
    });
    // Show the code turns Settings to the GitHub page whatever this card's source.
    QObject::connect(showCode_, &QPushButton::clicked, this, [this] {
        if (navigation_)
            navigation_->setPage(SettingsPage::github);
    });
    for (QPushButton* open : {open_, static_cast<QPushButton*>(quietOpen_)}) {
        QObject::connect(open, &QPushButton::clicked, this, [this] {
            if (navigation_)
                navigation_->setPage(pageOf(source_));
        });
    }

    // Sizes first, then the state: follow() must come last so the first visibility already matches
    // the card.
    restyle();
    if (environment)
        QObject::connect(environment, &SettingsEnvironment::changed, this, &AccountCard::restyle);
    if (settings) {
        QObject::connect(settings, &AccountSettings::changed, this, &AccountCard::follow);
        if (settings->ticker())
            QObject::connect(settings->ticker(), &MinuteTicker::ticked, this,
                             &AccountCard::refreshLastFetch);
    }
    follow();
}

QPushButton* AccountCard::connectButton() const {
    return connect_;
}

QPushButton* AccountCard::signInAgainButton() const {
    return signInAgain_;
}

QPushButton* AccountCard::openButton() const {
    return open_;
}

QPushButton* AccountCard::quietOpenButton() const {
    return quietOpen_;
}

QPushButton* AccountCard::disconnectButton() const {
    return disconnect_;
}

// isHidden, not isVisible, so a button set shown counts even while the card itself is off screen.
QList<QPushButton*> AccountCard::shownButtons() const {
    QList<QPushButton*> shown;
    for (QPushButton* button :
         {static_cast<QPushButton*>(connect_), showCode_, static_cast<QPushButton*>(signInAgain_),
          open_, static_cast<QPushButton*>(quietOpen_), static_cast<QPushButton*>(disconnect_)}) {
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

// Base lengths before scaling: 12 for the margins, 8 above the sentence, 12 above the buttons.
int AccountCard::innerMargin(TextSize size) {
    return scaledLength(size, 12);
}

int AccountCard::sentenceGap(TextSize size) {
    return scaledLength(size, 8);
}

int AccountCard::buttonsGap(TextSize size) {
    return scaledLength(size, 12);
}

QColor AccountCard::borderColour() const {
    // The needs-sign-in state alone gets the orange border.
    if (is<SourceCard::State::NeedsSignIn>(card_))
        return withOpacity(systemOrange(), 0.6);
    return withOpacity(palette().color(QPalette::WindowText), 0.12);
}

void AccountCard::follow() {
    // Without settings card_ stays as it was.
    if (settings_)
        card_ = settings_->values().card(source_);
    header_->setCard(card_);
    // Each state shows its own set: not connected, the sentence and Connect; signing in, the
    // sentence and Show the code; connected, the last fetch, Open and Disconnect; needs sign-in,
    // the last fetch, Sign in again and the quiet Open. Any other state shows none of these.
    const bool connected = is<SourceCard::State::Connected>(card_);
    const bool needsSignIn = is<SourceCard::State::NeedsSignIn>(card_);
    const bool notConnected = is<SourceCard::State::NotConnected>(card_);
    const bool signingIn = is<SourceCard::State::SigningIn>(card_);
    sentence_->setVisible(notConnected || signingIn);
    lastFetch_->setVisible(connected || needsSignIn);
    connect_->setVisible(notConnected);
    showCode_->setVisible(signingIn);
    open_->setVisible(connected);
    disconnect_->setVisible(connected);
    signInAgain_->setVisible(needsSignIn);
    quietOpen_->setVisible(needsSignIn);
    // The label is refreshed now rather than at the next tick, so a fresh state shows its age at
    // once.
    refreshLastFetch();
    // The border colour depends on the state, so the card repaints.
    update();
}

void AccountCard::refreshLastFetch() {
    // Without settings the label keeps its text, empty from construction.
    if (!settings_)
        return;
    const std::optional<QDateTime> last = settings_->values().status(source_).lastRefreshAt;
    lastFetch_->setText(u"Last fetch "_s + lastFetchAge(last, settings_->now()));
}

void AccountCard::restyle() {
    const TextSize size = environment_ ? environment_->textSize() : TextSize::standard;
    const int margin = innerMargin(size);
    layout_->setContentsMargins(margin, margin, margin, margin);
    sentenceSpace_->changeSize(0, sentenceGap(size), QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttonsSpace_->changeSize(0, buttonsGap(size), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize alone does not move anything; the layout must be invalidated to use the new
    // spacer heights.
    layout_->invalidate();
    updateGeometry();
    update();
}

// Only the three actions that start work are disabled; Open and Show the code stay usable while
// busy.
void AccountCard::setBusy(bool busy) {
    busy_ = busy;
    for (QPushButton* button :
         {static_cast<QPushButton*>(connect_), static_cast<QPushButton*>(signInAgain_),
          static_cast<QPushButton*>(disconnect_)})
        button->setEnabled(!busy);
}

void AccountCard::runBusy(const std::function<QCoro::Task<void>()>& work) {
    // A second click during the work is dropped rather than queued.
    if (busy_)
        return;
    // Busy is set before work() runs, so even its first synchronous steps find the buttons off.
    setBusy(true);
    // Taken before the work starts: its first steps may already close the page this card is
    // on (a sign-in that cannot start turns Settings to another page).
    const QPointer<AccountCard> card(this);
    // Calling work() starts the action; its task is then left running detached under an owner that
    // logs to the settings category.
    QCoro::Task<void> started = work();
    startDetached(endWhenDone(card, std::move(started)), lcSettings(), u"An account action"_s);
}

// The card is held by QPointer, so a card destroyed during the work is not touched afterwards.
QCoro::Task<void> AccountCard::endWhenDone(QPointer<AccountCard> card, QCoro::Task<void> work) {
    try {
        co_await std::move(work);
    } catch (...) {
        // The roads report their own failures; the card only must not stay busy.
        qCWarning(lcSettings).noquote()
            << u"An account action failed: "_s + failureText(std::current_exception());
    }
    // Reached both after success and after a caught failure.
    if (card)
        card->setBusy(false);
}

void AccountCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border sharp; the fill is WindowText at 8 % and the
    // corners round by cornerRadius.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColour(), 1));
    painter.setBrush(withOpacity(palette().color(QPalette::WindowText), 0.08));
    painter.drawRoundedRect(area, cornerRadius, cornerRadius);
}

} // namespace pellans
