/*
 * Draws and drives the unfolded column of cells. ColumnCell::from flattens a NotchCell into the
 * fields the column reads, and the free functions derive each cell's icon, tint, bead offset and
 * screen-reader texts from it. NotchColumnCells keeps one CellButton per cell, reuses buttons
 * across setCells calls, and pushes type scale, focus and attention into every button through
 * restyle. Each CellButton repaints only when its inputs change, animates the attention fade on
 * the FrameDriver's frame signal, and routes clicks back to NotchColumnCells::press, which picks a
 * ColumnActions callback by cell kind. An accessibility factory, installed once, exposes each
 * button as a pressable accessible button.
 */
#include "app/notch/NotchColumn.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/MarkPainting.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Shapes.h"
#include "app/notch/SourceMark.h"
#include "app/notch/SurfaceFill.h"
#include "app/notch/Symbols.h"
#include "app/notch/TextFitting.h"
#include "app/notchgeometry/NotchMetrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Used for the inbox glyph size: if the scaled 15 were 15, then 15 × 1.18 = 17.7 becomes 18.
qreal roundAway(qreal value) {
    return std::round(value); // std::round rounds halves away from zero
}

// The primary and secondary foregrounds of the Notch.
QColor foreground(bool focused) {
    // A focused cell draws in opaque white; any other cell draws in white at 0.55 of its alpha, so
    // 255 becomes about 140.
    return focused ? QColor(Qt::white) : withOpacity(Qt::white, 0.55);
}

// A cell as screen readers see it: a button with the cell's label, value and hint whose
// press runs the cell's action.
class CellAccessible : public QAccessibleWidget {
public:
    // The Button role lets assistive tools announce the cell as pressable. All its texts come from
    // the CellButton's ColumnCell.
    explicit CellAccessible(CellButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // Name, value and hint come from the cell. Description and help both return the hint, and any
    // other text kind falls back to the widget's own.
    QString text(QAccessible::Text t) const override {
        const auto* button = static_cast<const CellButton*>(widget());
        switch (t) {
        case QAccessible::Name:
            return button->cell().accessibilityLabel;
        case QAccessible::Value:
            return button->accessibleValue();
        case QAccessible::Description:
        case QAccessible::Help:
            return cellHint(button->cell());
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // With no children, the icon, bead and count painted inside the button are not exposed
    // separately.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {pressAction()}; }
    // Only the press action is offered. It clicks the button, which emits clicked just as a
    // pointer press does, so both run the same action.
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<CellButton*>(widget())->click();
    }
};

// The class name is compared with its namespace, so only CellButton objects get a CellAccessible.
// Returning null leaves every other class to other factories.
QAccessibleInterface* cellAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::CellButton"_s && object && object->isWidgetType())
        return new CellAccessible(static_cast<CellButton*>(object));
    return nullptr;
}

} // namespace

// The kind is chosen from the cell's value: connect-account, sign-in with its source, a Pellan
// card with its failure flag and count texts, and anything else is a message. For non-Pellan
// kinds, pellan, failed and the counts keep their defaults, which matters because operator==
// compares every field.
ColumnCell ColumnCell::from(const NotchCell& cell) {
    ColumnCell out;
    out.id = cell.id();
    out.accessibilityLabel = cell.accessibilityLabel();
    out.accountMark = cell.accountMark();
    if (std::holds_alternative<NotchCell::ConnectAccount>(cell.value)) {
        out.kind = Kind::connectAccount;
    } else if (const auto* signIn = std::get_if<NotchCell::SignIn>(&cell.value)) {
        out.kind = Kind::signIn;
        out.source = signIn->source;
    } else if (const PellanCard* card = cell.asCard()) {
        out.kind = Kind::pellan;
        out.pellan = card->view.pellan;
        out.failed = card->view.failure.has_value();
        out.countText = card->view.countText();
        out.spokenCount = card->view.spokenCount();
    } else {
        out.kind = Kind::message;
    }
    return out;
}

// The order follows the struct: icon box, corner radius, inbox glyph, bead mark, bead disc, bead
// shift. Only the inbox glyph is rounded after scaling; the bead mark and shift stay unrounded.
ColumnSizes ColumnSizes::of(TextSize size) {
    const NotchMetrics m{size};
    return {m.scaled(18),   m.scaled(9),  roundAway(m.scaled(15) * 1.18),
            m.unrounded(7), m.scaled(10), QPointF(m.unrounded(3), m.unrounded(2))};
}

// Non-Pellan kinds get a fixed symbol. A Pellan cell is checked in order: failure, linear inbox
// (the own glyph, with inboxGlyph true), notifications, issues, and otherwise the branch symbol. A
// failed linear inbox therefore shows the warning triangle.
CellIcon cellIcon(const ColumnCell& cell) {
    switch (cell.kind) {
    case ColumnCell::Kind::signIn:
        return {u"person.crop.circle.badge.exclamationmark"_s};
    case ColumnCell::Kind::message:
        return {u"ellipsis.circle"_s};
    case ColumnCell::Kind::connectAccount:
        return {u"link.badge.plus"_s};
    case ColumnCell::Kind::pellan:
        break;
    }
    if (cell.failed)
        return {u"exclamationmark.triangle.fill"_s};
    if (cell.pellan.isLinearInbox())
        return {u"tray"_s, true};
    if (cell.pellan.isNotifications())
        return {u"tray"_s};
    if (cell.pellan.kind == PellanKind::issues)
        return {u"smallcircle.filled.circle"_s};
    return {u"arrow.triangle.branch"_s};
}

// A failed Pellan stays yellow even when focused. Only message cells and healthy Pellan cells
// follow the focus state.
QColor cellTint(const ColumnCell& cell, bool focused) {
    switch (cell.kind) {
    case ColumnCell::Kind::signIn:
    case ColumnCell::Kind::connectAccount:
        return systemOrange();
    case ColumnCell::Kind::pellan:
        if (cell.failed)
            return systemYellow();
        break;
    case ColumnCell::Kind::message:
        break;
    }
    return foreground(focused);
}

// Zero for every icon except the inbox glyph. For that glyph, each axis moves by half the gap
// between 14/16 of the glyph and a share of the scaled 15. With g 18 and r 15: x = (15.75 −
// 17.25)/2 = −0.75 and y = (15.75 − 12.75)/2 = 1.5.
QPointF beadOffset(const ColumnCell& cell, TextSize size) {
    if (!cellIcon(cell).inboxGlyph)
        return {};
    const qreal r = NotchMetrics{size}.scaled(15);
    const qreal g = ColumnSizes::of(size).inboxGlyph;
    return {(g * 14 / 16 - 1.15 * r) / 2, (g * 14 / 16 - 0.85 * r) / 2};
}

// Empty for every non-Pellan cell. A Pellan cell gives its spoken count, then ", New activity"
// when attention is on; with neither, it gives the empty string.
QString cellValue(const ColumnCell& cell, bool attention) {
    if (cell.kind != ColumnCell::Kind::pellan)
        return {};
    QStringList parts;
    if (cell.spokenCount)
        parts.append(*cell.spokenCount);
    if (attention)
        parts.append(u"New activity"_s);
    return parts.join(u", "_s);
}

// The final empty return is reached only if kind holds a value outside the enum.
QString cellHint(const ColumnCell& cell) {
    switch (cell.kind) {
    case ColumnCell::Kind::signIn:
        return u"Starts signing in"_s;
    case ColumnCell::Kind::pellan:
    case ColumnCell::Kind::message:
        return u"Shows its Items beside the column"_s;
    case ColumnCell::Kind::connectAccount:
        return u"Opens Settings on Accounts"_s;
    }
    return {};
}

CellButton::CellButton(FrameDriver& driver, QWidget* parent)
    : QAbstractButton(parent)
    , driver_(&driver) {
    // The function-local static runs the lambda once per process, so the factory is installed
    // before the first button is created and never twice.
    static const bool installed = [] {
        QAccessible::installFactory(cellAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // The button fills no background of its own; paintEvent draws only the backdrops and marks,
    // over the parent's translucent background.
    setAttribute(Qt::WA_NoSystemBackground);
    // NoFocus keeps keyboard focus off the buttons. The focus drawn here is the state set through
    // setFocused.
    setFocusPolicy(Qt::NoFocus);
    // Each frame is ignored unless an attention fade is running. Once level_ has settled at the
    // driver's time, the flag clears after one last repaint.
    connect(&driver, &FrameDriver::frame, this, [this] {
        if (!animating_)
            return;
        animating_ = !level_.isSettled(driver_->now());
        update();
    });
}

// Equal cells, compared on every field, cause no repaint.
void CellButton::setCell(const ColumnCell& cell) {
    if (cell_ == cell)
        return;
    cell_ = cell;
    update();
}

void CellButton::setTypeScale(const TypeScale& typeScale) {
    if (typeScale_ == typeScale)
        return;
    typeScale_ = typeScale;
    update();
}

void CellButton::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    update();
}

// level is 1 only while the cell is lit and not fading. Lighting up and clearing jump to their
// target, while fading runs linearly over 0.5. The driver is called only when the target changes,
// so repeating the same state does not restart a running fade. Once the driver is gone, level_
// keeps its old target.
void CellButton::setAttention(bool attention, bool fading) {
    if (attention_ == attention && fading_ == fading)
        return;
    attention_ = attention;
    fading_ = fading;
    const qreal level = attention && !fading ? 1 : 0;
    // Only the fade at the end of a highlight is animated; lighting up and clearing are
    // immediate.
    const Animation animation = fading ? Animation::linear(0.5) : Animation::immediate();
    if (driver_ && level != level_.target()) {
        driver_->animate(level_, level, animation);
        animating_ = !level_.isSettled(driver_->now());
    }
    update();
}

// Without a driver there is no clock to read, so the target is returned.
qreal CellButton::attentionLevel() const {
    return driver_ ? level_.value(driver_->now()) : level_.target();
}

void CellButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ColumnSizes sizes = ColumnSizes::of(typeScale_.size);
    // A 4-point inset on every side keeps the backdrops off the cell's edges. area.isValid() skips
    // them for cells no larger than 8 in either direction.
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
    const CornerRadii corners{sizes.cornerRadius, sizes.cornerRadius, sizes.cornerRadius,
                              sizes.cornerRadius};

    // The attention backdrop, then the focus backdrop over it.
    const qreal level = attentionLevel();
    // The fill at 0.25 and the half-point-inset outline at 0.45 both scale with level, so a fade
    // from 1 to 0 dims them together.
    if (level > 0 && area.isValid()) {
        painter.fillPath(roundedRectPath(area, corners), withOpacity(accentColour(), 0.25 * level));
        QPen outline(withOpacity(accentColour(), 0.45 * level), 1);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRectPath(area.adjusted(0.5, 0.5, -0.5, -0.5), corners));
    }
    if (focused_ && area.isValid())
        painter.fillPath(roundedRectPath(area, corners), withOpacity(Qt::white, 0.14));

    // The stack: the icon box, then the count 2 below it.
    const QFont countFont = typeScale_.font(TypeScale::Role::count, std::nullopt, true);
    // The icon box, a 2-point gap and the count line are centred vertically as one stack. For
    // example, an 18 box with a 14 count line makes the stack 34, so the box's top sits at
    // height/2 − 17.
    const bool hasCount = cell_.kind == ColumnCell::Kind::pellan && cell_.countText;
    const qreal countHeight = hasCount ? QFontMetricsF(countFont).height() : 0;
    const qreal stack = sizes.iconBox + (hasCount ? 2 + countHeight : 0);
    const QRectF box(width() / 2.0 - sizes.iconBox / 2, height() / 2.0 - stack / 2, sizes.iconBox,
                     sizes.iconBox);

    const CellIcon icon = cellIcon(cell_);
    const QColor tint = cellTint(cell_, focused_);
    // The inbox glyph is a path filled with the tint, using odd-even filling so its inner shapes
    // stay open. Every other icon is a named symbol.
    if (icon.inboxGlyph) {
        painter.setBrush(tint);
        painter.setPen(Qt::NoPen);
        paintMark(painter, centredSquare(box, sizes.inboxGlyph), inboxGlyph(), Qt::OddEvenFill);
    } else {
        paintSymbol(painter, box, icon.symbol, tint, typeScale_, TypeScale::Role::icon);
    }

    // The bead is a dark disc holding the account's mark at the icon's bottom trailing corner,
    // moved by beadOffset and then by beadShift.
    if (cell_.accountMark) {
        const QPointF offset = beadOffset(cell_, typeScale_.size);
        const QRectF mark(box.right() - sizes.beadMark + offset.x(),
                          box.bottom() - sizes.beadMark + offset.y(), sizes.beadMark,
                          sizes.beadMark);
        const QPointF centre = mark.center() + sizes.beadShift;
        painter.setPen(Qt::NoPen);
        painter.setBrush(notchDark());
        painter.drawEllipse(centre, sizes.beadDisc / 2, sizes.beadDisc / 2);
        SourceMark::paint(painter, centredSquare(QRectF(centre, QSizeF()), sizes.beadMark),
                          *cell_.accountMark, foreground(focused_));
    }

    // The count shrinks to fit the width, down to 0.7 of its size. Any text still too wide is
    // elided at the right.
    if (hasCount) {
        const QRectF textRect(0, box.bottom() + 2, width(), countHeight);
        const QFont font = shrunkToFit(countFont, *cell_.countText, width(), 0.7);
        painter.setFont(font);
        painter.setPen(foreground(focused_));
        const QString shown =
            QFontMetricsF(font).elidedText(*cell_.countText, Qt::ElideRight, width());
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

NotchColumnCells::NotchColumnCells(FrameDriver& driver, ColumnActions actions, QWidget* parent)
    : QWidget(parent)
    , driver_(driver)
    , actions_(std::move(actions)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Buttons are reused. New ones are appended with a click connection, and surplus ones are deleted
// from the end. Each rectangle is translated into the widget's own coordinates: a cell at (110,
// 40) in a column at (100, 0) lands at (10, 40). Cells beyond the end of rects keep a hidden
// button, so button indices stay aligned with cells.
void NotchColumnCells::setCells(const QList<ColumnCell>& cells, const QList<QRectF>& rects,
                                const QRectF& column) {
    setGeometry(column.toAlignedRect());
    while (buttons_.size() < cells.size()) {
        auto* button = new CellButton(driver_, this);
        // The lambda reads button->cell() at press time, so a reused button presses whatever cell
        // it holds now.
        connect(button, &QAbstractButton::clicked, this, [this, button] { press(button->cell()); });
        buttons_.append(button);
    }
    while (buttons_.size() > cells.size())
        delete buttons_.takeLast();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        CellButton* button = buttons_[i];
        button->setCell(cells[i]);
        if (i < rects.size()) {
            button->setGeometry(rects[i].translated(-column.topLeft()).toAlignedRect());
            button->show();
        } else {
            button->hide();
        }
    }
    // restyle runs after setCell so newly created buttons get the current type scale, focus and
    // attention.
    restyle();
}

void NotchColumnCells::setCells(const QList<NotchCell>& cells, const QList<QRectF>& rects,
                                const QRectF& column) {
    // Each cell is converted with ColumnCell::from, keeping the view's order.
    QList<ColumnCell> read;
    read.reserve(cells.size());
    for (const NotchCell& cell : cells)
        read.append(ColumnCell::from(cell));
    setCells(read, rects, column);
}

void NotchColumnCells::setTypeScale(const TypeScale& typeScale) {
    typeScale_ = typeScale;
    restyle();
}

void NotchColumnCells::setFocused(const std::optional<QString>& id) {
    focused_ = id;
    restyle();
}

void NotchColumnCells::setAttention(const QSet<QString>& lit, const QSet<QString>& fading) {
    lit_ = lit;
    fading_ = fading;
    restyle();
}

// Focus and attention are matched by cell id, so they follow a cell when its index changes. Each
// setter returns early on unchanged state, so this repaints only the buttons that differ.
void NotchColumnCells::restyle() {
    for (CellButton* button : std::as_const(buttons_)) {
        const QString& id = button->cell().id;
        button->setTypeScale(typeScale_);
        button->setFocused(focused_ && *focused_ == id);
        button->setAttention(lit_.contains(id), fading_.contains(id));
    }
}

// Every action is optional; a missing callback makes the press do nothing for that kind.
void NotchColumnCells::press(const ColumnCell& cell) {
    switch (cell.kind) {
    case ColumnCell::Kind::signIn:
        if (actions_.connect)
            actions_.connect(cell.source);
        return;
    case ColumnCell::Kind::pellan:
    case ColumnCell::Kind::message:
        if (actions_.show)
            actions_.show(cell.id);
        return;
    case ColumnCell::Kind::connectAccount:
        // Close first, so Settings does not open behind a Notch on its way out.
        if (actions_.closeNotch)
            actions_.closeNotch();
        if (actions_.openAccountsSettings)
            actions_.openAccountsSettings();
        return;
    }
}

} // namespace pellans
