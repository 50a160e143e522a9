#pragma once

#include "app/appmodel/SourceCard.h"
#include "app/notch/TypeScale.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace pellans {

class AccountAvatarView;
class AvatarCache;
class SettingsEnvironment;

// One line of text that shortens in the middle ("octocat-…-enterprise") when it does not fit.
class MiddleElidedText : public QWidget {
    Q_OBJECT

public:
    MiddleElidedText(SettingsEnvironment* environment, TypeScale::Role role,
                     QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    TypeScale::Role role_;
    QString text_;
};

// Text that wraps at the width it is given onto at most `maxLines` lines, the last one cut
// off with an ellipsis when more is left, and that is always as tall as those lines.
class WrappedText : public QWidget {
    Q_OBJECT

public:
    WrappedText(SettingsEnvironment* environment, TypeScale::Role role, int maxLines,
                QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    const QColor& colour() const { return colour_; }

    // How many lines the text takes at a width, at most `maxLines`.
    int lineCount(int width) const;
    // The lines as drawn at a width.
    QStringList lines(int width) const;
    int lineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    TypeScale::Role role_;
    int maxLines_;
    QString text_;
    QColor colour_;
};

// The mark before a status: a green dot, an orange warning triangle or a turning spinner.
class StatusMark : public QWidget {
    Q_OBJECT

public:
    enum class Kind { none, dot, warning, spinner };

    StatusMark(SettingsEnvironment* environment, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    bool isSpinning() const { return spinner_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followSpinner();

    QPointer<SettingsEnvironment> environment_;
    Kind kind_ = Kind::none;
    QTimer spinner_;
    int phase_ = 0;
};

// The status line of an account: the card's status sentence with the mark of its state, in
// at most two lines.
class AccountStatus : public QWidget {
    Q_OBJECT

public:
    explicit AccountStatus(SettingsEnvironment* environment, QWidget* parent = nullptr);

    void setCard(const SourceCard& card);

    StatusMark* mark() const { return mark_; }
    WrappedText* text() const { return text_; }

private:
    StatusMark* mark_;
    WrappedText* text_;
};

// The head of an account's card: the avatar with its source badge, then the account's name
// over its status. Read by assistive technology as one element: the name, then the status.
class AccountHeader : public QWidget {
    Q_OBJECT

public:
    // `avatars` may be null: no pictures are loaded.
    AccountHeader(SettingsEnvironment* environment, AvatarCache* avatars,
                  QWidget* parent = nullptr);

    const SourceCard& card() const { return card_; }
    void setCard(const SourceCard& card);

    // A card's name: its account text, or the source's title while it has none.
    static QString name(const SourceCard& card);
    // The spoken label: the name, ", " and the status sentence.
    QString accessibleLabel() const;

    AccountAvatarView* avatar() const { return avatar_; }
    MiddleElidedText* nameText() const { return name_; }
    AccountStatus* status() const { return status_; }

    // The space between the face and the texts: 10 at 100 %.
    static int gap(TextSize size);

private:
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    SourceCard card_;
    AccountAvatarView* avatar_;
    MiddleElidedText* name_;
    AccountStatus* status_;
};

} // namespace pellans
