/*
 * Lays out the two account cards in one box layout inside a frameless scroll area that scrolls
 * only vertically. An event filter on the card holder stores its width on each change of width and
 * calls arrange(). arrange() compares that width with twice the scaled card basis plus the spacing
 * and turns the layout's direction. A change of the settings environment runs arrange() again, so
 * a new text size moves the threshold. Until the first resize the stored width is 0, so the cards
 * start stacked.
 */
#include "app/settings/AccountsOverview.h"

#include "app/notchgeometry/NotchMetrics.h"
#include "app/settings/AccountCard.h"
#include "app/settings/AccountSettings.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsObjects.h"

#include <QBoxLayout>
#include <QEvent>

using namespace Qt::StringLiterals;

namespace pellans {

AccountsOverview::AccountsOverview(const SettingsObjects& objects, SettingsEnvironment* environment,
                                   QWidget* parent)
    : QScrollArea(parent)
    , environment_(environment) {
    // Without shared account settings the page owns a set on the system clock, so the cards still
    // have values to read.
    AccountSettings* settings = objects.accountSettings;
    if (!settings) {
        ownSettings_ = std::make_unique<AccountSettings>(systemNow);
        settings = ownSettings_.get();
    }
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's background shows through.
    viewport()->setAutoFillBackground(false);

    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* page = new QVBoxLayout(content_);
    page->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    page->setSpacing(0);
    cardHolder_ = new QWidget(content_);
    cards_ = new QBoxLayout(QBoxLayout::TopToBottom, cardHolder_);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(cardSpacing);
    github_ =
        new AccountCard(SourceName::github, settings, objects.navigation, environment, cardHolder_);
    linear_ =
        new AccountCard(SourceName::linear, settings, objects.navigation, environment, cardHolder_);
    // Side by side the cards share the width and take the taller one's height; stacked
    // each keeps its own height, since the holder is never stretched taller than it needs.
    cards_->addWidget(github_, 1);
    cards_->addWidget(linear_, 1);
    page->addWidget(cardHolder_);
    page->addStretch(1);
    setWidget(content_);

    cardHolder_->installEventFilter(this);
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &AccountsOverview::arrange);
    arrange();
}

AccountsOverview::~AccountsOverview() {
    // The cards read the settings until they go.
    delete takeWidget();
}

AccountCard* AccountsOverview::card(SourceName source) const {
    return source == SourceName::github ? github_ : linear_;
}

bool AccountsOverview::isSideBySide() const {
    return cards_->direction() == QBoxLayout::LeftToRight;
}

int AccountsOverview::cardWidthBasis(TextSize size) {
    return int(NotchMetrics{size}.scaled(180));
}

// Example: at 100 % the basis is 180, so the holder must be at least 2 × 180 + 12 = 372 pixels
// wide for the cards to stand side by side.
int AccountsOverview::sideBySideThreshold(TextSize size) {
    return 2 * cardWidthBasis(size) + cardSpacing;
}

bool AccountsOverview::eventFilter(QObject* watched, QEvent* event) {
    // Only a change of width rearranges, so a height change caused by turning the layout does not
    // call arrange() again.
    if (watched == cardHolder_ && event->type() == QEvent::Resize &&
        cardHolder_->width() != width_) {
        width_ = cardHolder_->width();
        arrange();
    }
    // The event is passed on, never consumed, so the holder still handles its own resize.
    return QScrollArea::eventFilter(watched, event);
}

void AccountsOverview::arrange() {
    // Without an environment the threshold is measured at the standard text size.
    const TextSize size = environment_ ? environment_->textSize() : TextSize::standard;
    const auto direction =
        width_ >= sideBySideThreshold(size) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The direction is set only when it differs, sparing a relayout on every resize.
    if (direction != cards_->direction())
        cards_->setDirection(direction);
}

} // namespace pellans
