#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

namespace pellans {

class APIKeyField;
class SettingRow;
class SettingsEnvironment;

// A button drawn as a link: its text in the link colour, underlined under the pointer.
class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The title of a disclosure group: a chevron that points right while the group is closed and
// down while it is open, then the text in the secondary style.
class SectionDisclosure : public QToolButton {
    Q_OBJECT

public:
    SectionDisclosure(const QString& text, SettingsEnvironment* environment,
                      QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int chevronSpace() const;

    QPointer<SettingsEnvironment> environment_;
};

// The way in with a pasted secret, as an account page offers it beside its browser sign-in:
// a disclosure group whose title opens a row with a secure field and its button, and a link
// to where such secrets are made.
//
// The group opens by itself while a secret is typed or the page says that something points
// to the secret (`setPointsToKey`), until the user opens or closes it: from then on the
// user's choice (`keyShown`) wins. The page decides what a submit does; the section only
// asks for it.
class KeySection : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        // The group's title.
        QString disclosure;
        // The row's title and explanation; the title also names the field.
        QString title;
        QString explanation;
        // Shown in the empty field.
        QString prompt;
        // The button beside the field.
        QString submit;
        // The link under the row.
        QString link;
    };

    KeySection(const Texts& texts, SettingsEnvironment* environment, QWidget* parent = nullptr);

    // The secret as typed.
    QString key() const;
    // Whether the secret holds more than spaces and line breaks.
    bool hasKey() const;
    // Empties the field, leaving nothing of the secret to undo.
    void forgetKey();

    // Something points to the secret: the group opens by itself until the user chooses.
    void setPointsToKey(bool points);
    // A sign-in is under way: the button is off until it ends.
    void setBusy(bool busy);
    // Opens or closes the group as the user does; from then on it no longer opens or closes
    // by itself.
    void setKeyShown(bool shown);
    // The user's own choice; unset until the user opens or closes the group.
    std::optional<bool> keyShown() const { return keyShown_; }
    bool expanded() const;

    QToolButton* disclosure() const { return disclosure_; }
    QWidget* content() const { return content_; }
    SettingRow* row() const { return row_; }
    APIKeyField* field() const { return field_; }
    QPushButton* submitButton() const { return submitButton_; }
    QPushButton* link() const { return link_; }

Q_SIGNALS:
    // Return in the field, or the button.
    void submitRequested();
    void linkClicked();

private:
    void showState();

    QPointer<SettingsEnvironment> environment_;
    bool pointsToKey_ = false;
    bool busy_ = false;
    std::optional<bool> keyShown_;

    SectionDisclosure* disclosure_;
    QWidget* content_;
    SettingRow* row_;
    APIKeyField* field_;
    QPushButton* submitButton_;
    LinkButton* link_;
};

} // namespace pellans
