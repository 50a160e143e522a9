/*
 * A capsule button that shows the recently finished count and toggles that list. setFinished
 * stores the view and finished items and takes the button text from chipText. Painting picks a
 * background opacity and a text colour from the unseen count and whether the list is open. A click
 * calls the view actions' toggle through startDetached. An accessibility factory, installed when
 * the first chip is built, presents the chip as a button named by its label, with a value of
 * expanded or collapsed.
 */
#include "app/notchviews/FinishedChip.h"

#include "app/notch/NotchColours.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/ViewActions.h"
#include "app/notchviews/ViewColours.h"
#include "app/notchviews/ViewEnvironment.h"
#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

constexpr qreal finishedHorizontalPadding = 6;
constexpr qreal finishedVerticalPadding = 1;

// Answers accessibility queries for a chip; its only action is press, which maps to click.
class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(FinishedChip* chip)
        : QAccessibleWidget(chip, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const auto* chip = static_cast<const FinishedChip*>(widget());
        switch (t) {
        case QAccessible::Name:
            return chip->finished().label;
        case QAccessible::Value:
            return chip->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<FinishedChip*>(widget())->click();
    }
};

// Returns null for any other class, so Qt asks other factories or uses its default interfaces.
QAccessibleInterface* chipAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::FinishedChip"_s && object && object->isWidgetType())
        return new ChipAccessible(static_cast<FinishedChip*>(object));
    return nullptr;
}

} // namespace

FinishedChip::FinishedChip(ViewEnvironment& environment, ViewActions& actions, QWidget* parent)
    : QAbstractButton(parent)
    , environment_(&environment)
    , actions_(actions) {
    // A function-local static runs the install once per process, however many chips are built.
    static const bool installed = [] {
        QAccessible::installFactory(chipAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &FinishedChip::toggle);
    connect(&environment, &ViewEnvironment::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void FinishedChip::setFinished(const PellanView& view, const RecentlyFinishedView& finished,
                               bool isShown) {
    view_ = view;
    finished_ = finished;
    shown_ = isShown;
    setText(finished_.chipText());
    setToolTip(finished_.label);
    updateGeometry();
    update();
}

QColor FinishedChip::textColour() const {
    // An unseen count of zero or less uses the secondary style, or an invalid colour when there is
    // no environment.
    if (finished_.unseen < 1)
        return environment_ ? environment_->style(ViewEnvironment::Level::secondary) : QColor();
    return unseenFinishedColor();
}

qreal FinishedChip::backgroundOpacity() const {
    // For example, unseen 0 with the list closed gives 0, so paintEvent skips the fill; unseen 2,
    // or an open list, gives 0.12.
    return finished_.unseen >= 1 || shown_ ? 0.12 : 0;
}

QString FinishedChip::accessibleValue() const {
    return shown_ ? u"expanded"_s : u"collapsed"_s;
}

QSize FinishedChip::sizeHint() const {
    if (!environment_)
        return {};
    const QFont font = environment_->font(TypeScale::Role::caption, QFont::DemiBold, true);
    const QFontMetricsF metrics(font);
    // This must be the same font paintEvent uses, or the centred text would not fit the padding.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * finishedHorizontalPadding)),
            int(std::ceil(metrics.height() + 2 * finishedVerticalPadding))};
}

void FinishedChip::paintEvent(QPaintEvent*) {
    if (!environment_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    const qreal opacity = backgroundOpacity();
    if (opacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(environment_->foreground(), opacity));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    const QFont font = environment_->font(TypeScale::Role::caption, QFont::DemiBold, true);
    painter.setFont(font);
    painter.setPen(textColour());
    painter.drawText(capsule, Qt::AlignCenter, text());
}

// A click counts only inside the rounded shape, so the corners outside the capsule's round ends do
// not toggle.
bool FinishedChip::hitButton(const QPoint& pos) const {
    const QRectF capsule = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    return shape.contains(QPointF(pos));
}

// Connected to clicked in the constructor.
void FinishedChip::toggle() {
    // The chip shows no busy state; the list opens or closes with the next rendered state.
    startDetached(actions_.toggleFinished(view_), pellansViewsLog(),
                  u"Opening or closing the recently finished list"_s);
}

} // namespace pellans
