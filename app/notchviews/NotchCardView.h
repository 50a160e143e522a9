#pragma once

#include "app/notch/NotchCardContent.h"
#include "app/notchviews/CardModel.h"
#include "core/presentation/NotchView.h"

#include <QPointer>

class QLabel;
class QScrollArea;

namespace pellans {

class ConnectAccountPrompt;
class DroppedPellansBanner;
class Hint;
class MoreActionsAnchors;
class MoreActionsLayer;
class PellanSection;
class RefreshWarningBanner;
class SignInPrompt;
class StackLayout;
class ThreadActionsAnchor;
class ThreadActionsLayer;

// The open Notch's card of one cell: a vertical scroll area over the cell's content, padded by
// the scaled 14 on every side, its parts 14 apart. A Pellan card shows the Notch's refresh
// warning, the dropped-Pellans note (GitHub cards only), the Pellan's section and the source's
// last fetch; the other cells show a prompt to sign in again, a message, or a prompt to connect
// an account. The heading menus lie over the content (and scroll with it), the thread menus
// over the visible area.
//
// The card reports the height of its padded content for its width whenever it changes; the
// Notch sizes the card from it. A newer cell of the same kind updates the parts in place.
class NotchCardView final : public NotchCardContent {
    Q_OBJECT

public:
    NotchCardView(const CardServices& services, const NotchCell& cell, QWidget* parent = nullptr);
    ~NotchCardView() override;

    // The root view's card factory over these services.
    static CardContentFactory factory(CardServices services);

    void setCell(const NotchCell& cell) override;
    void setEnvironment(const NotchEnvironment& environment) override;
    const NotchCell& cell() const { return cell_; }

    // What the card's escape action does for screen readers: folds the Notch.
    void closeNotch();

    // The padding on every side: the scaled 14.
    int padding() const;
    // The padded content's height for the card's width.
    qreal contentHeight() const;

    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* content() const { return content_; }
    MoreActionsLayer* moreActionsLayer() const { return moreLayer_; }
    ThreadActionsLayer* threadActionsLayer() const { return threadLayer_; }
    MoreActionsAnchors* moreActionsAnchors() const { return moreAnchors_; }
    ThreadActionsAnchor* threadActionsAnchors() const { return threadAnchors_; }

    // The parts; null while not shown.
    RefreshWarningBanner* warningBanner() const;
    DroppedPellansBanner* droppedBanner() const;
    PellanSection* section() const { return section_; }
    Hint* lastFetch() const { return lastFetch_; }
    QLabel* message() const { return message_; }
    SignInPrompt* signInPrompt() const { return signIn_; }
    ConnectAccountPrompt* connectPrompt() const { return connect_; }
    // The content's shown parts, top to bottom.
    QList<QWidget*> contentOrder() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The kind of content a cell needs: a new kind builds the parts anew.
    static QString kindOf(const NotchCell& cell);
    void build();
    void clear();
    // Follows the model's warning, note, refreshes and last fetch.
    void follow();
    void restyle();
    void report();

    CardServices services_;
    NotchCell cell_;
    QString kind_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    StackLayout* stack_ = nullptr;
    MoreActionsAnchors* moreAnchors_ = nullptr;
    ThreadActionsAnchor* threadAnchors_ = nullptr;
    MoreActionsLayer* moreLayer_ = nullptr;
    ThreadActionsLayer* threadLayer_ = nullptr;

    RefreshWarningBanner* warning_ = nullptr;
    DroppedPellansBanner* dropped_ = nullptr;
    PellanSection* section_ = nullptr;
    Hint* lastFetch_ = nullptr;
    QLabel* message_ = nullptr;
    SignInPrompt* signIn_ = nullptr;
    ConnectAccountPrompt* connect_ = nullptr;

    bool laidOut_ = false;
    qreal reported_ = -1;
};

} // namespace pellans
