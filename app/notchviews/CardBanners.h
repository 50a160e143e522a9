#pragma once

#include "app/notchviews/CardModel.h"
#include "core/model/RefreshWarning.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pellans {

class DismissButton;
class StackLayout;

// The bordered buttons of the card's prompts and warning: plain push buttons, the prominent
// ones filled with the desktop's accent colour.
QPushButton* makeCardButton(ViewEnvironment& environment, const QString& title, bool prominent,
                            QWidget* parent = nullptr);

// The refresh warning's link: the yellow triangle and the warning's text, wrapping, over the
// whole width. It opens the failing source's page, and cannot be pressed when there is none.
// Its tooltip and spoken label are the warning's longer hint.
class WarningLink : public QAbstractButton {
    Q_OBJECT

public:
    explicit WarningLink(ViewEnvironment& environment, QWidget* parent = nullptr);

    void setWarning(const RefreshWarning& warning);
    // Room above the text, so that its first baseline meets a neighbour's.
    void setTopInset(int inset);
    int topInset() const { return topInset_; }
    // The first line's baseline, from the top.
    qreal firstBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    qreal iconSide() const;

    QPointer<ViewEnvironment> environment_;
    int topInset_ = 0;
};

// The Notch's refresh warning at the top of a Pellan card, on a faint yellow ground: the
// warning link and a small "Retry" button, which reads "Retrying…" and cannot be pressed
// while a refresh runs.
class RefreshWarningBanner : public QWidget {
    Q_OBJECT

public:
    RefreshWarningBanner(ViewEnvironment& environment, CardModel& model,
                         const RefreshWarning& warning, QWidget* parent = nullptr);

    void setWarning(const RefreshWarning& warning);
    // Reads the refreshes in flight again.
    void refreshRetry();

    WarningLink* link() const { return link_; }
    QPushButton* retry() const { return retry_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lines the warning's first baseline up with the button's.
    void alignBaselines();

    QPointer<CardModel> model_;
    WarningLink* link_ = nullptr;
    QPushButton* retry_ = nullptr;
};

// The note about Pellans of an earlier version that were dropped, on a faint white ground,
// with a dismiss button. Screen readers hear it as one element with a "Dismiss" action.
class DroppedPellansBanner : public QWidget {
    Q_OBJECT

public:
    DroppedPellansBanner(ViewEnvironment& environment, ViewActions& actions, const QString& note,
                         QWidget* parent = nullptr);

    void setNote(const QString& note);
    QString note() const;
    DismissButton* dismissButton() const { return dismiss_; }
    // Forgets the dropped Pellans (the button, and screen readers' "Dismiss").
    void dismiss();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    qreal iconSide() const;

    QPointer<ViewEnvironment> environment_;
    ViewActions& actions_;
    QLabel* text_ = nullptr;
    DismissButton* dismiss_ = nullptr;
};

// Asks the user to sign in to a source again, with a prominent button that starts it.
class SignInPrompt : public QWidget {
    Q_OBJECT

public:
    SignInPrompt(ViewEnvironment& environment, CardModel& model, SourceName source,
                 QWidget* parent = nullptr);

    SourceName source() const { return source_; }
    QLabel* text() const { return text_; }
    QPushButton* button() const { return button_; }

private:
    QPointer<CardModel> model_;
    SourceName source_;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Asks the user to connect an account, with a prominent button that opens Settings on
// Accounts.
class ConnectAccountPrompt : public QWidget {
    Q_OBJECT

public:
    ConnectAccountPrompt(ViewEnvironment& environment, CardModel& model, QWidget* parent = nullptr);

    QLabel* text() const { return text_; }
    QPushButton* button() const { return button_; }

private:
    QPointer<CardModel> model_;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
};

} // namespace pellans
