#pragma once

#include "app/notch/LinearGlyph.h"
#include "app/notchviews/ActionButton.h"
#include "app/notchviews/CardModel.h"
#include "core/presentation/NotchView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace pellans {

class CountPill;
class EmptyListMessage;
class FinishedChip;
class Hint;
class LoadMoreButton;
class MoreActionsAnchors;
class RecentlyFinishedList;
class RowList;
class RunStatusLine;
class StackLayout;
class ThreadActionsAnchor;
class UnreadsOnlySwitch;

// A square glyph button of a Pellan's heading: an action button that may show a Linear glyph
// instead of a symbol, and tells screen readers its value ("expanded" or "collapsed" for the
// buttons that open something, "on" or "off" for a toggle).
class HeadingButton : public ActionButton {
    Q_OBJECT

public:
    HeadingButton(ViewEnvironment& environment, const QString& name, const QString& label,
                  ActionGlyph glyph, HoverStyle hoverStyle, QWidget* parent = nullptr);

    // Draws this Linear glyph, `scale` times the scaled 10 points, in place of the symbol.
    void setLinearGlyph(LinearGlyph glyph, qreal scale);
    void setAccessibleValue(const QString& value);
    QString accessibleValue() const { return value_; }
    // Screen readers hear it as a toggle, on or off.
    void setToggle(bool toggle);
    bool isToggle() const { return toggle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    std::optional<std::pair<LinearGlyph, qreal>> linear_;
    HoverStyle hoverStyle_;
    QString value_;
    bool toggle_ = false;
};

// The Pellan's name in the `title` role and its count pill: one heading for screen readers,
// labelled with the name, and the spoken count after ", " when there is one.
class TitleGroup : public QWidget {
    Q_OBJECT

public:
    TitleGroup(ViewEnvironment& environment, QWidget* parent = nullptr);

    void setTitle(const QString& name, const std::optional<QString>& count,
                  const std::optional<QString>& spokenCount);
    QString name() const { return name_; }
    QString spokenLabel() const;
    // The count pill while the heading has a count; else null.
    CountPill* pill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont nameFont() const;
    void place();

    QPointer<ViewEnvironment> environment_;
    QString name_;
    std::optional<QString> spokenCount_;
    CountPill* pill_ = nullptr;
};

// The yellow warning triangle of a heading whose Pellan failed; its tooltip is the warning.
// Screen readers skip it: the warning line under the heading speaks for it.
class WarningMark : public QWidget {
    Q_OBJECT

public:
    explicit WarningMark(ViewEnvironment& environment, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
};

// One Pellan in the open card: its heading (name, count, finished chip, warning, unread-only
// control and bulk actions), a bulk run's status line, the Pellan's warning line, the recently
// finished list while open, the rows, and under them either "Load more" or the note that ends
// the list. It shows what the prepared card says and keeps no state of its own: a newer card
// updates each part in place, and only the rows are replaced, with fresh view state, when the
// unread-only filter flips.
//
// The rows, the finished list and "Load more" reach out beyond the section's text by the row
// highlight's reach on both sides; so does the section, which its host lines up that much
// further out than its other content.
class PellanSection : public QWidget {
    Q_OBJECT

public:
    // `moreAnchors` receives the heading's More actions and Done all buttons; `threadAnchors`
    // the rows' More actions buttons. Either may be null.
    PellanSection(const CardServices& services, const PellanCard& card,
                  MoreActionsAnchors* moreAnchors, ThreadActionsAnchor* threadAnchors,
                  QWidget* parent = nullptr);
    ~PellanSection() override;

    void setCard(const PellanCard& card);
    const PellanCard& card() const { return card_; }

    // How far the section reaches out beyond its text on each side.
    int reach() const;

    // The parts, for the card and for tests; null while not shown.
    TitleGroup* titleGroup() const { return title_; }
    FinishedChip* finishedChip() const;
    WarningMark* warningMark() const;
    UnreadsOnlySwitch* unreadsSwitch() const;
    HeadingButton* unreadsButton() const;
    HeadingButton* doneAllButton() const;
    HeadingButton* markAllReadButton() const;
    HeadingButton* moreActionsButton() const;
    RunStatusLine* statusLine() const;
    QLabel* warningLine() const;
    RecentlyFinishedList* finishedList() const;
    RowList* rows() const { return rows_; }
    // What the rows show while empty: the hint line or the empty-list message.
    Hint* emptyHint() const;
    EmptyListMessage* emptyMessage() const;
    // Under the rows: the note that ends the list, or "Load more".
    Hint* bottomNote() const;
    LoadMoreButton* loadMoreButton() const;
    // The heading's widgets in their order, shown ones only.
    QList<QWidget*> headingOrder() const;

private:
    void buildHeading();
    void updateHeading();
    void updateBody();
    void updateEmptyContent();
    void updateBottom();
    void makeRows();
    void restyle();
    bool showsEmptyMessage() const;
    bool isLinearInbox() const { return card_.view.pellan.isLinearInbox(); }

    CardServices services_;
    PellanCard card_;
    QPointer<MoreActionsAnchors> moreAnchors_;
    QPointer<ThreadActionsAnchor> threadAnchors_;
    StackLayout* stack_ = nullptr;

    QWidget* heading_ = nullptr;
    QHBoxLayout* headingLayout_ = nullptr;
    TitleGroup* title_ = nullptr;
    FinishedChip* chip_ = nullptr;
    WarningMark* warningMark_ = nullptr;
    UnreadsOnlySwitch* switch_ = nullptr;
    HeadingButton* unreadsButton_ = nullptr;
    QWidget* buttons_ = nullptr;
    QHBoxLayout* buttonsLayout_ = nullptr;
    HeadingButton* doneAll_ = nullptr;
    HeadingButton* markAllRead_ = nullptr;
    HeadingButton* moreActions_ = nullptr;

    RunStatusLine* status_ = nullptr;
    QLabel* warningLine_ = nullptr;
    RecentlyFinishedList* finished_ = nullptr;
    RowList* rows_ = nullptr;
    bool rowsUnreadsOnly_ = false;
    QWidget* bottom_ = nullptr;
};

} // namespace pellans
