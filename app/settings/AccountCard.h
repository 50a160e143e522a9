#pragma once

#include "app/appmodel/SourceCard.h"
#include "app/notchgeometry/TextSize.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace pellans {

class AccountHeader;
class AccountSettings;
class BorderlessButton;
class Explanation;
class ProminentButton;
class RoleLabel;
class SettingsEnvironment;
class SettingsNavigation;

// One source's card on the Accounts page: the account header, a sentence about the source
// or the time of its last fetch, and the buttons of the account's state. Connect, Sign in
// again and Disconnect make the card busy until their work returns; while busy they are
// off and a further click does nothing. The card is the same widget whatever its state, so
// it stays busy through a change of state.
class AccountCard : public QWidget {
    Q_OBJECT

public:
    AccountCard(SourceName source, AccountSettings* settings, SettingsNavigation* navigation,
                SettingsEnvironment* environment, QWidget* parent = nullptr);

    SourceName source() const { return source_; }
    // The card as last read from the settings.
    const SourceCard& card() const { return card_; }
    bool isBusy() const { return busy_; }

    AccountHeader* header() const { return header_; }
    // The source's sentence, shown while no account is connected.
    Explanation* sentence() const { return sentence_; }
    // "Last fetch " and the age, shown while an account is connected.
    RoleLabel* lastFetch() const { return lastFetch_; }

    QPushButton* connectButton() const;
    QPushButton* showCodeButton() const { return showCode_; }
    QPushButton* signInAgainButton() const;
    QPushButton* openButton() const;
    // "Open" as it stands beside "Sign in again": text alone.
    QPushButton* quietOpenButton() const;
    QPushButton* disconnectButton() const;
    // The buttons shown now, leading to trailing.
    QList<QPushButton*> shownButtons() const;

    // The border: orange at 60 % while the account needs signing in again, else the
    // separator's colour.
    QColor borderColour() const;

    static int innerMargin(TextSize size);
    static int sentenceGap(TextSize size);
    static int buttonsGap(TextSize size);
    static constexpr qreal cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void refreshLastFetch();
    void restyle();
    void setBusy(bool busy);
    // Runs a busy action: nothing while busy, else busy until the work returns.
    void runBusy(const std::function<QCoro::Task<void>()>& work);
    static QCoro::Task<void> endWhenDone(QPointer<AccountCard> card, QCoro::Task<void> work);

    SourceName source_;
    QPointer<AccountSettings> settings_;
    QPointer<SettingsNavigation> navigation_;
    QPointer<SettingsEnvironment> environment_;
    SourceCard card_;
    bool busy_ = false;

    QVBoxLayout* layout_;
    QSpacerItem* sentenceSpace_;
    QSpacerItem* buttonsSpace_;
    AccountHeader* header_;
    Explanation* sentence_;
    RoleLabel* lastFetch_;
    ProminentButton* connect_;
    QPushButton* showCode_;
    ProminentButton* signInAgain_;
    QPushButton* open_;
    BorderlessButton* quietOpen_;
    BorderlessButton* disconnect_;
};

} // namespace pellans
