#pragma once

#include "app/notchgeometry/TextSize.h"
#include "core/model/Pellan.h"

#include <QPointer>
#include <QScrollArea>

#include <memory>

class QBoxLayout;

namespace pellans {

class AccountCard;
class AccountSettings;
class SettingsEnvironment;
class SettingsNavigation;
struct SettingsObjects;

// The Accounts page's content: one card per source, GitHub first, side by side when the
// measured width allows two cards of the basis width and the gap between them, stacked
// otherwise (and before the first measurement). One box layout turns between the two, so
// the cards stay the same widgets, busy or not, through the change.
class AccountsOverview : public QScrollArea {
    Q_OBJECT

public:
    // Takes the account values, their roads and the navigation from `objects`; without
    // account values the cards show every source as not connected and their buttons reach
    // nothing.
    AccountsOverview(const SettingsObjects& objects, SettingsEnvironment* environment,
                     QWidget* parent = nullptr);
    ~AccountsOverview() override;

    AccountCard* card(SourceName source) const;
    QBoxLayout* cardLayout() const { return cards_; }
    // The cards' measured width: the page's width less the margins; 0 before it is laid out.
    int layoutWidth() const { return width_; }
    bool isSideBySide() const;

    // A card's least width to stand beside the other: 180 at 100 %.
    static int cardWidthBasis(TextSize size);
    // Twice the basis and the 12 between the cards.
    static int sideBySideThreshold(TextSize size);
    static constexpr int pageMargin = 24;
    static constexpr int cardSpacing = 12;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    std::unique_ptr<AccountSettings> ownSettings_;
    QPointer<SettingsEnvironment> environment_;
    QWidget* content_;
    QWidget* cardHolder_;
    QBoxLayout* cards_;
    AccountCard* github_;
    AccountCard* linear_;
    int width_ = 0;
};

} // namespace pellans
