#pragma once

#include "app/notch/TypeScale.h"
#include "app/settings/PellanSettings.h"
#include "app/settings/SettingsEnvironment.h"
#include "core/model/Pellan.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QVBoxLayout;

namespace pellans {

class SettingRow;
class Switch;

// The line under a Pellan's name: what it lists, for each kind of Pellan.
QString pellanDescription(const Pellan& pellan);

// Text in a type role and strength that wraps within its width up to a number of lines and
// ends the last of them with "…" when more would follow.
class ClampedText : public QWidget {
    Q_OBJECT

public:
    ClampedText(const QString& text, int maximumLines, TypeScale::Role role, TextStyle style,
                SettingsEnvironment* environment, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The lines drawn at `width`, the last one cut short when the text does not fit.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SettingsEnvironment> environment_;
    QString text_;
    int maximumLines_;
    TypeScale::Role role_;
    TextStyle style_;
};

// The round "…" button that opens a Pellan row's menu: only the symbol, a light fill while
// the pointer is over it, no menu arrow.
class MoreActionsButton : public QToolButton {
    Q_OBJECT

public:
    explicit MoreActionsButton(SettingsEnvironment* environment, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SettingsEnvironment> environment_;
};

// One Pellan in the list: its name over what it lists (at most three lines), a switch that
// shows or hides it, and, when its source has two or more, a menu that moves it up or down.
// It shows the stored values only; each gesture is one command.
class PellanRow : public QWidget {
    Q_OBJECT

public:
    PellanRow(const Pellan& pellan, int index, int count, PellanSettings::Run run,
              SettingsEnvironment* environment, QWidget* parent = nullptr);

    const Pellan& pellan() const { return pellan_; }
    int index() const { return index_; }
    int count() const { return count_; }
    // Shows a newly stored Pellan at its position among `count` of its source.
    void setPellan(const Pellan& pellan, int index, int count);

    SettingRow* row() const { return row_; }
    ClampedText* description() const { return description_; }
    Switch* toggle() const { return switch_; }
    // Hidden when the source has only this Pellan.
    MoreActionsButton* moreActions() const { return moreActions_; }
    QAction* moveUp() const { return moveUp_; }
    QAction* moveDown() const { return moveDown_; }

private:
    void restyle();

    Pellan pellan_;
    int index_;
    int count_;
    PellanSettings::Run run_;
    SettingRow* row_;
    ClampedText* description_;
    Switch* switch_;
    MoreActionsButton* moreActions_;
    QMenu* menu_;
    QAction* moveUp_;
    QAction* moveDown_;
};

// The Pellans of one source, in the stored order, one row each. Rows are kept by Pellan id,
// so a new state moves and updates them in place (an open menu or the keyboard focus stays
// with its Pellan). A row moves by its menu, or by dragging it (pressed anywhere but on its
// controls) to the gap a marker shows; the drop sends one move and changes nothing here.
class SourcePellans : public QWidget {
    Q_OBJECT

public:
    SourcePellans(SourceName source, PellanSettings::Run run, SettingsEnvironment* environment,
                  QWidget* parent = nullptr);
    ~SourcePellans() override;

    SourceName source() const { return source_; }
    // Shows the Pellans of this source among `pellans` (all of them, in the stored order).
    void setPellans(const QList<Pellan>& pellans);

    // The rows, in order.
    const QList<PellanRow*>& rows() const { return rows_; }

    // While a row is pressed, its position; once it is dragged, the gap it would drop into,
    // counted as the position before which it is inserted in the list as it is (the rows'
    // count for the end).
    std::optional<int> draggedIndex() const;
    std::optional<int> dropDestination() const;
    // The line that shows the gap while a row is dragged.
    QWidget* dropMarker() const { return dropMarker_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The gap nearest to `y`: before the first row whose middle lies below it.
    int gapAt(int y) const;
    void showDrop(int y);
    void hideMarker();
    void endDrag();

    SourceName source_;
    PellanSettings::Run run_;
    QPointer<SettingsEnvironment> environment_;
    QVBoxLayout* layout_;
    QList<PellanRow*> rows_;
    QList<QWidget*> dividers_;
    QPointer<QWidget> dropMarker_;
    // The Pellan under the last press, kept by id: a new order may arrive mid-drag.
    std::optional<QString> pressedId_;
    QPoint pressPoint_;
    bool dragging_ = false;
    int destination_ = 0;
};

} // namespace pellans
