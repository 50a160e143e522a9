/*
 * Turns a filtered badge into what the folded Notch's badge draws, and paints it as a symbol over
 * a short text, as a spinner, or as nothing. setBadge and setReduceMotion both go through refresh,
 * which recomputes content_, renames the accessible button when the label changes and starts or
 * stops the spinner timer. The spinner timer runs only while the content asks for a spinner and
 * the widget is visible. A change of the pulse counter while folded starts the keyframe pulse on
 * the shared FrameDriver, whose frame signal repaints until the track settles. paintEvent reads
 * the pulse from the driver's clock and scales or dims the whole drawing around its centre.
 */
#include "app/notch/CollapsedBadge.h"

#include "app/notch/FrameDriver.h"
#include "app/notch/NotchColours.h"
#include "app/notch/Symbols.h"
#include "app/notch/TextFitting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// The pulse rises from 0 to 1 in 0.12 s and falls back to 0 over the next 0.24 s, both on cubic
// segments, so it lasts 0.36 s and ends at rest at 0.
KeyframeTrack pulseTrack() {
    return KeyframeTrack(0, {{Keyframe::Kind::cubic, 1, 0.12}, {Keyframe::Kind::cubic, 0, 0.24}});
}

} // namespace

bool CollapsedBadge::hasSomethingToShow(const std::optional<Badge>& shown) {
    // No badge counts as something to show because it stands for the loading indicator; a badge
    // needing no sign-in with a count of 0 shows nothing.
    return !shown || shown->isNeedsSignIn() || shown->count() > 0;
}

CollapsedBadge::Content CollapsedBadge::content(const std::optional<Badge>& shown,
                                                bool reduceMotion) {
    // No badge yet: without reduced motion the spinner stands in for the text, and the label is
    // fixed because there is no badge to ask.
    if (!shown) {
        // One character, the horizontal ellipsis, where motion is unwelcome.
        return {QString(), reduceMotion ? u"\u2026"_s : QString(), !reduceMotion, Qt::white,
                u"Loading Pellans"_s};
    }
    if (shown->isNeedsSignIn())
        return {u"person.crop.circle.badge.exclamationmark"_s, shown->text(), false, systemOrange(),
                shown->accessibilityLabel()};
    if (shown->count() > 0)
        return {u"arrow.triangle.branch"_s, shown->text(), false, Qt::white,
                shown->accessibilityLabel()};
    // A count of 0 draws neither symbol nor text but keeps the badge's accessible label.
    return {QString(), QString(), false, Qt::white, shown->accessibilityLabel()};
}

CollapsedBadge::Sizes CollapsedBadge::sizes(const TypeScale& typeScale) {
    // The values fill Sizes in field order: spacing, glyph height, text height.
    return {typeScale.scaled(2), typeScale.scaled(18), typeScale.scaled(12)};
}

qreal CollapsedBadge::pulseScale(qreal v, bool reduceMotion, bool allowed) {
    return allowed && !reduceMotion ? 1 + 0.08 * v : 1;
}

qreal CollapsedBadge::pulseOpacity(qreal v, bool reduceMotion, bool allowed) {
    return allowed && reduceMotion ? 1 - 0.25 * v : 1;
}

CollapsedBadge::CollapsedBadge(FrameDriver& driver, QWidget* parent)
    : QAbstractButton(parent)
    , driver_(&driver)
    , pulse_(pulseTrack()) {
    // Pointer hover over the folded Notch opens it through the panel; the badge itself
    // takes no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(u"Opens the list of Pellans"_s);
    spinnerTimer_.setInterval(spinnerInterval);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        // Steps the brightest spoke round the eight, wrapping 7 back to 0.
        spinnerPhase_ = (spinnerPhase_ + 1) % 8;
        update();
    });
    connect(&driver, &FrameDriver::frame, this, [this] {
        // Frames from other motions on the same driver cost no repaint once this pulse is done.
        if (!pulsing_)
            return;
        // The frame after the track ends draws the badge at rest.
        pulsing_ = !pulse_.isSettled(driver_->now());
        update();
    });
    refresh();
}

void CollapsedBadge::setBadge(const std::optional<Badge>& shown) {
    if (badge_ == shown)
        return;
    badge_ = shown;
    refresh();
}

void CollapsedBadge::setTypeScale(const TypeScale& typeScale) {
    if (typeScale_ == typeScale)
        return;
    typeScale_ = typeScale;
    updateGeometry();
    update();
}

void CollapsedBadge::setReduceMotion(bool reduceMotion) {
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    refresh();
}

void CollapsedBadge::setExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    // Only a pulse that may still show needs a repaint; it stays off until the counter changes
    // again while folded.
    if (expanded && pulseAllowed_) {
        pulseAllowed_ = false;
        update();
    }
}

void CollapsedBadge::setPulses(int pulses) {
    // The first value arrives with pulses_ empty, so it is stored below without pulsing; an
    // unchanged value returns at once.
    const bool first = !pulses_;
    if (pulses_ == pulses)
        return;
    pulses_ = pulses;
    // While expanded the counter is recorded but starts no pulse.
    if (first || expanded_)
        return;
    pulseAllowed_ = true;
    pulseTrigger_ = pulses;
    // Without a driver the pulse is allowed but never runs; pulseValue then stays 0, so scale and
    // opacity stay at 1.
    if (driver_) {
        driver_->play(pulse_);
        pulsing_ = true;
    }
    update();
}

qreal CollapsedBadge::pulseValue() const {
    return driver_ ? pulse_.value(driver_->now()) : 0;
}

void CollapsedBadge::refresh() {
    const Content next = content(badge_, reduceMotion_);
    if (next.label != content_.label)
        setAccessibleName(next.label);
    content_ = next;
    updateSpinner();
    update();
}

void CollapsedBadge::updateSpinner() {
    // showEvent and hideEvent call back here, so the timer stops while hidden and resumes when
    // shown again.
    const bool spin = content_.spinner && isVisible();
    if (spin && !spinnerTimer_.isActive())
        spinnerTimer_.start();
    else if (!spin)
        spinnerTimer_.stop();
}

void CollapsedBadge::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void CollapsedBadge::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    updateSpinner();
}

QSize CollapsedBadge::sizeHint() const {
    const Sizes s = sizes(typeScale_);
    // Always square, sized for the full glyph-plus-text stack rounded up, even when no glyph is
    // drawn.
    const int height = int(std::ceil(s.glyphHeight + s.spacing + s.textHeight));
    return {height, height};
}

void CollapsedBadge::paintSpinner(QPainter& painter, const QRectF& rect) const {
    // Eight spokes, the brightest one stepping round at the spinner's frame rate.
    const QPointF centre = rect.center();
    const qreal outer = std::min(rect.width(), rect.height()) / 2;
    const qreal inner = outer * 0.45;
    QPen pen(content_.colour, std::max(1.0, outer * 0.22), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < 8; ++i) {
        // Age counts how many steps spoke i lies behind the phase: with phase 2, spoke 2 (age 0)
        // is at full colour, spoke 1 (age 1) at 0.89, and spoke 3 (age 7) at 0.23.
        const int age = (spinnerPhase_ - i + 8) % 8;
        pen.setColor(withOpacity(content_.colour, 1 - age * 0.11));
        painter.setPen(pen);
        // Spoke 0 points straight up, and each next spoke turns a further pi/4 clockwise because
        // Qt's y axis points down.
        const qreal angle = i * std::numbers::pi / 4 - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The outer end is pulled in by half the pen width so the round cap stays within the outer
        // radius.
        painter.drawLine(centre + direction * inner,
                         centre + direction * (outer - pen.widthF() / 2));
    }
}

void CollapsedBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = rect();
    const qreal v = pulseValue();
    const qreal scale = pulseScale(v, reduceMotion_, pulseAllowed_);
    painter.setOpacity(pulseOpacity(v, reduceMotion_, pulseAllowed_));
    // Scaling about the widget's centre: move the origin there, scale, then move it back.
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());

    const Sizes s = sizes(typeScale_);
    const bool hasGlyph = !content_.symbol.isEmpty();
    // With a glyph the whole glyph, spacing and text stack is centred vertically; without one the
    // text frame alone is.
    const qreal stack = hasGlyph ? s.glyphHeight + s.spacing + s.textHeight : s.textHeight;
    const qreal top = area.center().y() - stack / 2;
    const QRectF textRect(area.left(), hasGlyph ? top + s.glyphHeight + s.spacing : top,
                          area.width(), s.textHeight);
    if (hasGlyph) {
        const QRectF glyphRect(area.left(), top, area.width(), s.glyphHeight);
        paintSymbol(painter, glyphRect, content_.symbol, content_.colour, typeScale_,
                    TypeScale::Role::icon);
    }
    if (content_.spinner) {
        // The spinner is a square of the text height, centred horizontally in the text frame, and
        // replaces the text.
        paintSpinner(painter, QRectF(textRect.center().x() - s.textHeight / 2, textRect.top(),
                                     s.textHeight, s.textHeight));
        return;
    }
    if (content_.text.isEmpty())
        return;
    const QFont font = shrunkToFit(typeScale_.font(TypeScale::Role::badge, std::nullopt, true),
                                   content_.text, area.width(), 0.6);
    painter.setFont(font);
    painter.setPen(content_.colour);
    // Text still wider than the widget after shrinking is cut at the right with an ellipsis.
    const QString shown =
        QFontMetricsF(font).elidedText(content_.text, Qt::ElideRight, area.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace pellans
