#include "app/settings/SourcePellans.h"

#include "app/notch/Symbols.h"
#include "app/settings/Divider.h"
#include "app/settings/SettingRow.h"
#include "app/settings/Switch.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr int rowSpacing = 12;
constexpr int descriptionLines = 3;
// Above and below the line between two rows.
constexpr int dividerMargin = 8;

// How faint the dragged row is while it is away from its place.
constexpr qreal draggedOpacity = 0.45;

TypeScale scaleOf(const SettingsEnvironment* environment) {
    return environment ? environment->typeScale() : TypeScale{};
}

// The line across the list that shows where a dragged row would land: the accent colour, with
// a ring at its leading end. It lets the pointer through to the list beneath.
class DropMarker : public QWidget {
public:
    static constexpr int height = 8;

    explicit DropMarker(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        const qreal middle = height / 2.0;
        const qreal radius = 3;
        const bool leftToRight = layoutDirection() == Qt::LeftToRight;
        const qreal ringX = leftToRight ? radius + 1 : width() - radius - 1;
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(ringX, middle), radius, radius);
        const qreal lineStart = leftToRight ? ringX + radius : 0;
        const qreal lineEnd = leftToRight ? width() : ringX - radius;
        painter.drawLine(QPointF(lineStart, middle), QPointF(lineEnd, middle));
    }
};

} // namespace

QString pellanDescription(const Pellan& pellan) {
    if (pellan.isLinearInbox())
        return u"Your notifications in Linear"_s;
    if (pellan.isNotifications())
        return u"Your notifications on GitHub, read and unread"_s;
    if (pellan.kind == PellanKind::issues)
        return u"Open issues assigned to you"_s;
    return u"Open pull requests you created, are assigned to, or are currently asked to review, "
           u"personally or through a team"_s;
}

// ClampedText

ClampedText::ClampedText(const QString& text, int maximumLines, TypeScale::Role role,
                         TextStyle style, SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , text_(text)
    , maximumLines_(maximumLines)
    , role_(role)
    , style_(style) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(scaleOf(environment).font(role));
    if (environment) {
        connect(environment, &SettingsEnvironment::changed, this, [this] {
            setFont(scaleOf(environment_).font(role_));
            updateGeometry();
            update();
        });
    }
}

void ClampedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QStringList ClampedText::shownLines(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maximumLines_ - 1) {
            // The last line allowed takes the rest of the text, cut at the end when it is
            // too long for one line.
            const QString rest = text_.mid(line.textStart());
            lines.append(QFontMetrics(font()).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const {
    const int count = std::max(1, int(shownLines(width).size()));
    return count * QFontMetrics(font()).lineSpacing();
}

QSize ClampedText::sizeHint() const {
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(text_), 320);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool increasedContrast = environment_ && environment_->increasedContrast();
    painter.setPen(styledColor(palette().color(QPalette::WindowText), style_, increasedContrast));
    const QFontMetrics metrics(font());
    const Qt::Alignment alignment =
        QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignTop);
    int y = 0;
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), int(alignment), line);
        y += metrics.lineSpacing();
    }
}

// MoreActionsButton

MoreActionsButton::MoreActionsButton(SettingsEnvironment* environment, QWidget* parent)
    : QToolButton(parent)
    , environment_(environment) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(u"More actions"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (environment) {
        connect(environment, &SettingsEnvironment::changed, this, [this] {
            updateGeometry();
            update();
        });
    }
}

QSize MoreActionsButton::sizeHint() const {
    const int side = int(std::ceil(symbolSide(scaleOf(environment_), TypeScale::Role::rowTitle)));
    return {side + 8, side + 8};
}

void MoreActionsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor foreground = palette().color(QPalette::WindowText);
    if (isDown() || underMouse()) {
        QColor fill = foreground;
        fill.setAlphaF(fill.alphaF() * (isDown() ? 0.14f : 0.07f));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    if (!isEnabled())
        foreground.setAlphaF(foreground.alphaF() * 0.3f);
    paintSymbol(painter, QRectF(rect()), u"ellipsis.circle", foreground, scaleOf(environment_),
                TypeScale::Role::rowTitle);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

// PellanRow

PellanRow::PellanRow(const Pellan& pellan, int index, int count, PellanSettings::Run run,
                     SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , pellan_(pellan)
    , index_(index)
    , count_(count)
    , run_(std::move(run)) {
    auto* controls = new QWidget;
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(rowSpacing);
    switch_ = new Switch(environment, controls);
    moreActions_ = new MoreActionsButton(environment, controls);
    menu_ = new QMenu(moreActions_);
    moveUp_ = menu_->addAction(u"Move Up"_s);
    moveDown_ = menu_->addAction(u"Move Down"_s);
    moreActions_->setMenu(menu_);
    controlsLayout->addWidget(switch_, 0, Qt::AlignVCenter);
    controlsLayout->addWidget(moreActions_, 0, Qt::AlignVCenter);

    row_ = new SettingRow(pellan.name, QString(), controls, environment, this);
    // The description keeps to three lines, unlike a setting's explanation, which never cuts.
    description_ =
        new ClampedText(pellanDescription(pellan), descriptionLines, TypeScale::Role::rowDetail,
                        TextStyle::secondary, environment, row_->label());
    row_->label()->explanation()->hide();
    row_->label()->layout()->addWidget(description_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);

    // Each gesture sends one command and changes nothing here: what is shown changes only
    // when the state with the stored change arrives.
    connect(switch_, &Switch::switchRequested, this, [this](bool on) {
        if (run_)
            run_(AppCommand::switchPellan(pellan_.id, on));
    });
    connect(moveUp_, &QAction::triggered, this, [this] {
        if (run_ && index_ > 0)
            run_(AppCommand::move({index_}, index_ - 1, pellan_.source));
    });
    connect(moveDown_, &QAction::triggered, this, [this] {
        // The destination counts before the move: one place down is the gap after the next.
        if (run_ && index_ < count_ - 1)
            run_(AppCommand::move({index_}, index_ + 2, pellan_.source));
    });
    setPellan(pellan, index, count);
}

void PellanRow::setPellan(const Pellan& pellan, int index, int count) {
    pellan_ = pellan;
    index_ = index;
    count_ = count;
    row_->label()->title()->setText(pellan.name);
    description_->setText(pellanDescription(pellan));
    switch_->setOn(!pellan.switchedOff);
    switch_->setAccessibleName(u"Show "_s + pellan.name);
    moreActions_->setAccessibleName(u"More actions for "_s + pellan.name);
    moreActions_->setVisible(count >= 2);
    moveUp_->setEnabled(index > 0);
    moveDown_->setEnabled(index < count - 1);
}

// SourcePellans

SourcePellans::SourcePellans(SourceName source, PellanSettings::Run run,
                             SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , source_(source)
    , run_(std::move(run))
    , environment_(environment)
    , layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(dividerMargin);
    dropMarker_ = new DropMarker(this);
}

void SourcePellans::setPellans(const QList<Pellan>& pellans) {
    QList<Pellan> shown;
    for (const Pellan& pellan : pellans) {
        if (pellan.source == source_)
            shown.append(pellan);
    }

    QHash<QString, PellanRow*> kept;
    for (PellanRow* row : std::as_const(rows_))
        kept.insert(row->pellan().id, row);
    // The rows are laid out again below (dropping a layout item keeps its widget); the
    // dividers go.
    while (QLayoutItem* item = layout_->takeAt(0))
        delete item;
    qDeleteAll(dividers_);
    dividers_.clear();

    QList<PellanRow*> rows;
    const int count = int(shown.size());
    for (int index = 0; index < count; ++index) {
        const Pellan& pellan = shown[index];
        PellanRow* row = kept.take(pellan.id);
        if (row)
            row->setPellan(pellan, index, count);
        else
            row = new PellanRow(pellan, index, count, run_, environment_, this);
        if (index > 0) {
            auto* divider = new Divider(Qt::Horizontal, this);
            dividers_.append(divider);
            layout_->addWidget(divider);
        }
        layout_->addWidget(row);
        rows.append(row);
    }
    // A Pellan that left: its row may be inside its own menu's event loop right now.
    for (PellanRow* row : std::as_const(kept)) {
        row->hide();
        row->deleteLater();
    }
    rows_ = rows;

    // A drag goes on with its Pellan where the new order put it, and ends when it left or
    // nothing is left to reorder.
    // The marker comes back at the next move, over the rows laid out anew.
    if (pressedId_) {
        if (!draggedIndex() || rows_.size() < 2)
            endDrag();
        else
            hideMarker();
    }
}

SourcePellans::~SourcePellans() {
    if (dragging_)
        QApplication::restoreOverrideCursor();
    // Once shown, the marker may live in a widget around the list.
    if (dropMarker_ && dropMarker_->parentWidget() != this)
        delete dropMarker_;
}

void SourcePellans::hideEvent(QHideEvent* event) {
    // A list taken off screen mid-drag never hears the release.
    endDrag();
    QWidget::hideEvent(event);
}

std::optional<int> SourcePellans::draggedIndex() const {
    if (!pressedId_)
        return std::nullopt;
    for (int index = 0; index < rows_.size(); ++index) {
        if (rows_[index]->pellan().id == *pressedId_)
            return index;
    }
    return std::nullopt;
}

std::optional<int> SourcePellans::dropDestination() const {
    if (!dragging_ || !draggedIndex())
        return std::nullopt;
    return destination_;
}

int SourcePellans::gapAt(int y) const {
    for (int index = 0; index < rows_.size(); ++index) {
        if (y < rows_[index]->geometry().center().y())
            return index;
    }
    return int(rows_.size());
}

void SourcePellans::mousePressEvent(QMouseEvent* event) {
    // Presses that reach the list fell on a row's text or around it: the switch and the menu
    // button take their own.
    if (event->button() != Qt::LeftButton || rows_.size() < 2 || pressedId_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    for (PellanRow* row : std::as_const(rows_)) {
        if (row->geometry().contains(point)) {
            pressedId_ = row->pellan().id;
            pressPoint_ = point;
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void SourcePellans::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedId_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint point = event->position().toPoint();
    if (!dragging_) {
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return;
        const std::optional<int> index = draggedIndex();
        if (!index)
            return;
        dragging_ = true;
        auto* faint = new QGraphicsOpacityEffect(rows_[*index]);
        faint->setOpacity(draggedOpacity);
        rows_[*index]->setGraphicsEffect(faint);
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    }
    showDrop(point.y());
}

void SourcePellans::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedId_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const std::optional<int> index = draggedIndex();
    const bool dropped = dragging_ && index;
    if (dropped)
        showDrop(event->position().toPoint().y());
    const int destination = destination_;
    endDrag();
    // Dropped into either gap beside its own place, the row stays where it is.
    if (dropped && destination != *index && destination != *index + 1 && run_)
        run_(AppCommand::move({*index}, destination, source_));
}

void SourcePellans::showDrop(int y) {
    const std::optional<int> index = draggedIndex();
    if (!index || rows_.isEmpty())
        return;
    destination_ = gapAt(y);
    if (destination_ == *index || destination_ == *index + 1) {
        hideMarker();
        return;
    }
    // The marker sits in the gap: on the line between two rows, or just outside the ends.
    const int half = layout_->spacing() / 2;
    int middle = 0;
    if (destination_ == 0)
        middle = rows_.first()->geometry().top() - half;
    else if (destination_ == rows_.size())
        middle = rows_.last()->geometry().bottom() + 1 + half;
    else
        middle = (rows_[destination_ - 1]->geometry().bottom() + 1 +
                  rows_[destination_]->geometry().top()) /
                 2;
    // Outside the ends the gap lies in the room around the list, so the marker is drawn over
    // the nearest widget around it that has that room, rather than across the first or last row.
    const QRect wanted(0, middle - DropMarker::height / 2, width(), DropMarker::height);
    QWidget* host = this;
    for (QWidget* around = this; around; around = around->parentWidget()) {
        if (around->rect().contains(
                QRect(around == this ? wanted.topLeft() : mapTo(around, wanted.topLeft()),
                      wanted.size()))) {
            host = around;
            break;
        }
        if (around->isWindow())
            break;
    }
    // Its host may be gone with a widget the list has since left.
    if (!dropMarker_)
        dropMarker_ = new DropMarker(host);
    if (dropMarker_->parentWidget() != host)
        dropMarker_->setParent(host);
    const QPoint origin = host == this ? wanted.topLeft() : mapTo(host, wanted.topLeft());
    const int top = std::clamp(origin.y(), 0, std::max(0, host->height() - DropMarker::height));
    dropMarker_->setGeometry(origin.x(), top, width(), DropMarker::height);
    dropMarker_->raise();
    dropMarker_->show();
}

void SourcePellans::hideMarker() {
    if (dropMarker_)
        dropMarker_->hide();
}

void SourcePellans::endDrag() {
    if (dragging_) {
        for (PellanRow* row : std::as_const(rows_)) {
            if (row->pellan().id == *pressedId_)
                row->setGraphicsEffect(nullptr);
        }
        QApplication::restoreOverrideCursor();
    }
    dragging_ = false;
    pressedId_.reset();
    destination_ = 0;
    hideMarker();
}

} // namespace pellans
