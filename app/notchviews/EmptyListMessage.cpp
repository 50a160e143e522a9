/*
 * Lays out an empty-list message by hand: a mark circle at the top, then title and detail labels,
 * then an optional LoadMorePill, stacked and centred for a given width. One routine, place, both
 * measures and positions, so heightForWidth, resizes, message changes and restyles all share one
 * geometry. place also records the circle that paintEvent draws. The pill is created or deleted as
 * the view's cut-off notice starts or stops offering more, and environment changes refresh the
 * fonts and colours.
 */
#include "app/notchviews/EmptyListMessage.h"

#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notchviews/CardModel.h"
#include "app/notchviews/LoadMorePill.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Plain text format keeps message strings from being read as rich text; word wrap lets the height
// grow with the text.
QLabel* makeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// An empty label takes zero height, and a negative heightForWidth is clamped to 0, so such a label
// adds only its spacing.
int labelHeight(const QLabel* label, int width) {
    return label->text().isEmpty() ? 0 : std::max(label->heightForWidth(width), 0);
}

} // namespace

EmptyListMessage::EmptyListMessage(ViewEnvironment& environment, CardModel& model,
                                   const PellanView& view, const EmptyList& empty, QWidget* parent)
    : QWidget(parent)
    , environment_(&environment)
    , model_(&model)
    , title_(makeLabel(this))
    , detail_(makeLabel(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&environment, &ViewEnvironment::changed, this, &EmptyListMessage::restyle);
    setMessage(view, empty);
    restyle();
}

void EmptyListMessage::setMessage(const PellanView& view, const EmptyList& empty) {
    view_ = view;
    empty_ = empty;
    title_->setText(empty.title);
    detail_->setText(empty.detail);
    // The pill exists only while loading more is offered, and building one also needs a live model
    // and environment.
    const bool loads = view.cutOffNotice && view.cutOffNotice->offersLoadMore();
    if (loads && !pill_ && model_ && environment_) {
        pill_ = new LoadMorePill(*environment_, *model_, view, this);
        pill_->show();
    } else if (!loads && pill_) {
        delete pill_;
        pill_ = nullptr;
    }
    // An existing pill is updated in place rather than rebuilt, so it keeps its own state across
    // messages.
    if (pill_)
        pill_->setView(view);
    updateGeometry();
    // Children are placed at once at the current width, which may be whatever width the widget has
    // before it is first sized.
    place(width(), true);
    update();
}

QString EmptyListMessage::markSymbol() const {
    return empty_.mark == EmptyList::Mark::allDone ? u"checkmark"_s : u"tray"_s;
}

QColor EmptyListMessage::markColour() const {
    return empty_.mark == EmptyList::Mark::allDone ? successColor() : withOpacity(Qt::white, 0.6);
}

QRectF EmptyListMessage::markCircle() const {
    // Runs place without moving any children, only to refresh circle_, which place overwrites as a
    // side effect.
    place(width(), false);
    return circle_;
}

void EmptyListMessage::restyle() {
    if (!environment_)
        return;
    title_->setFont(environment_->font(TypeScale::Role::rowTitle, QFont::DemiBold));
    setColour(title_, environment_->style(ViewEnvironment::Level::primary));
    detail_->setFont(environment_->font(TypeScale::Role::body));
    setColour(detail_, environment_->faint());
    updateGeometry();
    place(width(), true);
    update();
}

// Walks y down the pieces. If scaled returns its argument: 14 at the top, a 36 circle, a 6 gap, 4
// plus each label's height, 4+8 plus the pill's height, then 14 at the bottom. With both texts
// empty and no pill this gives 14+36+6+4+4+14 = 78.
int EmptyListMessage::place(int width, bool apply) const {
    if (!environment_)
        return 0;
    const ViewEnvironment& e = *environment_;
    const int spacing = int(e.scaled(4));
    const qreal diameter = e.scaled(36);
    int y = int(e.scaled(14));
    circle_ = QRectF((width - diameter) / 2, y, diameter, diameter);
    y += int(diameter) + int(e.scaled(6));
    // Each label gets the full width; its own centred alignment does the centring.
    const auto put = [&](QWidget* child, int height) {
        y += spacing;
        if (apply)
            child->setGeometry(0, y, width, height);
        y += height;
    };
    put(title_, labelHeight(title_, width));
    put(detail_, labelHeight(detail_, width));
    if (pill_) {
        const QSize pill = pill_->sizeHint();
        y += spacing + int(e.scaled(8));
        if (apply)
            pill_->setGeometry((width - pill.width()) / 2, y, pill.width(), pill.height());
        y += pill.height();
    }
    return y + int(e.scaled(14));
}

QSize EmptyListMessage::sizeHint() const {
    // Until the widget has a width, the hint is measured at 200 pixels.
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize EmptyListMessage::minimumSizeHint() const {
    // A zero minimum lets layouts shrink the widget; the real height comes from heightForWidth.
    return {0, 0};
}

int EmptyListMessage::heightForWidth(int width) const {
    return place(width, false);
}

// Moves the children to match the new width after the base handler has run.
void EmptyListMessage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(width(), true);
}

void EmptyListMessage::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = markCircle();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(environment_->foreground(), 0.08));
    painter.drawEllipse(circle);
    paintSymbol(painter, circle, markSymbol(), markColour(), environment_->typeScale(),
                TypeScale::Role::icon);
}

} // namespace pellans
