/*
 * Draws an account's round face in Settings: a picture, the account's initials, the source's mark,
 * or an empty ringed circle when there is no account, with a small source badge past the
 * bottom-right corner. setAvatar stores the account and, once the widget is shown, load asks
 * AvatarCache for a picture sized to the face in device pixels. It draws a cached picture at once
 * and otherwise starts a detached download that deliver applies later. deliver drops a result
 * whose view has gone or whose address has changed meanwhile. Text-size changes from
 * SettingsEnvironment resize the widget and fetch a picture at the new size.
 */
#include "app/settings/AccountAvatarView.h"

#include "app/notch/MarkPainting.h"
#include "app/notch/SourceMark.h"
#include "app/notchgeometry/NotchMetrics.h"
#include "app/notchviews/AvatarCache.h"
#include "app/settings/SettingsEnvironment.h"
#include "app/settings/SettingsLog.h"
#include "core/support/Detached.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Scales the foreground's own alpha, so an opaque text colour at `secondary` ends at 0.55 alpha
// whatever the theme's colour.
QColor level(const QWidget* widget, qreal opacity) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The foreground's strengths, as every text and fill of Settings uses them.
constexpr qreal primary = 1.0;
constexpr qreal secondary = 0.55;
constexpr qreal tertiary = 0.30;
constexpr qreal quaternary = 0.18;
constexpr qreal quinary = 0.08;
constexpr qreal separator = 0.12;

// A circle with a ring of one pixel inside its edge.
void paintRingedCircle(QPainter& painter, const QRectF& rect, const QColor& fill,
                       const QColor& ring) {
    // The ring is inset half a pixel so the 1-pixel pen falls wholly inside `rect` instead of
    // straddling its edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 1));
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace

AccountAvatarView::AccountAvatarView(SettingsEnvironment* environment, AvatarCache* avatars,
                                     QWidget* parent)
    : QWidget(parent)
    , environment_(environment)
    , avatars_(avatars) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks go to whatever lies beneath, the view being only a picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (environment)
        connect(environment, &SettingsEnvironment::changed, this, &AccountAvatarView::restyle);
}

void AccountAvatarView::setAvatar(SourceName source, std::optional<AccountAvatar> avatar) {
    const std::optional<Url> before = key();
    source_ = source;
    avatar_ = std::move(avatar);
    update();
    // Only a changed address triggers a fetch; a hidden view waits for showEvent to load.
    if (key() != before && isVisible())
        load();
}

AccountAvatarView::Face AccountAvatarView::face() const {
    if (!avatar_)
        return Face::noAccount;
    // A picture is drawn only while the account still has an address; without one the initials or
    // mark are shown even if an image is held.
    if (image_ && avatar_->url)
        return Face::image;
    return avatar_->initials.isEmpty() ? Face::mark : Face::initials;
}

int AccountAvatarView::diameter(TextSize size) {
    return int(NotchMetrics{size}.scaled(34));
}

int AccountAvatarView::badgeDiameter(TextSize size) {
    return int(NotchMetrics{size}.scaled(15));
}

int AccountAvatarView::diameter() const {
    return diameter(environment_ ? environment_->textSize() : TextSize::standard);
}

int AccountAvatarView::badgeDiameter() const {
    return badgeDiameter(environment_ ? environment_->textSize() : TextSize::standard);
}

QRectF AccountAvatarView::faceRect() const {
    return QRectF(0, 0, diameter(), diameter());
}

QRectF AccountAvatarView::badgeRect() const {
    const qreal side = badgeDiameter();
    // The badge's bottom-right corner sits at diameter + badgeOffset, the same corner as the size
    // hint, so the badge overlaps the face's bottom-right.
    const qreal corner = diameter() + badgeOffset;
    return QRectF(corner - side, corner - side, side, side);
}

QSize AccountAvatarView::sizeHint() const {
    // Room for the badge that stands out past the face.
    const int side = diameter() + badgeOffset;
    return {side, side};
}

std::optional<Url> AccountAvatarView::key() const {
    return avatar_ ? avatar_->url : std::nullopt;
}

void AccountAvatarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void AccountAvatarView::load(bool keepPicture) {
    const std::optional<Url> url = key();
    // Kept as large as the face is drawn, in the screen's pixels.
    const int side = AvatarCache::deviceSide(diameter(), devicePixelRatioF());
    std::optional<QImage> kept = url && avatars_ ? avatars_->cachedImage(*url, side) : std::nullopt;
    // A picture of another address goes at once, also when the new one is still to load.
    const bool found = kept.has_value();
    // With keepPicture, a cache miss leaves the current picture drawn until the download lands;
    // without it, a miss clears the picture so the initials or mark show meanwhile.
    if (found || !keepPicture)
        image_ = std::move(kept);
    update();
    if (!url || found || !avatars_)
        return;
    QCoro::Task<std::optional<QImage>> download = avatars_->image(*url, side);
    startDetached(deliver(QPointer(this), std::move(download), *url), lcSettings(),
                  u"Showing an account picture"_s);
}

QCoro::Task<void> AccountAvatarView::deliver(QPointer<AccountAvatarView> view,
                                             QCoro::Task<std::optional<QImage>> download, Url url) {
    // The download runs detached, so by now the view may be destroyed; the QPointer turns null
    // then.
    std::optional<QImage> image = co_await std::move(download);
    // A view that is gone, or that shows another address by now, takes nothing.
    if (!view || view->key() != url)
        co_return;
    // A failed download stores no picture, so the face falls back to initials or the mark.
    view->image_ = std::move(image);
    view->update();
}

void AccountAvatarView::restyle() {
    updateGeometry();
    update();
    // A larger face wants a larger picture.
    if (isVisible())
        load(true);
}

void AccountAvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TypeScale scale = environment_ ? environment_->typeScale() : TypeScale{};
    const QRectF faceArea = faceRect();
    const QColor secondaryColour = level(this, secondary);
    const qreal iconSide = SourceMark::side(scale, TypeScale::Role::icon);

    switch (face()) {
    case Face::noAccount:
        paintRingedCircle(painter, faceArea, level(this, quinary), level(this, tertiary));
        SourceMark::paint(painter, centredSquare(faceArea, iconSide), source_, secondaryColour);
        break;
    case Face::image: {
        painter.save();
        QPainterPath circle;
        circle.addEllipse(faceArea);
        painter.setClipPath(circle);
        // Fills the circle with the picture's proportions kept; the clip crops the rest.
        const QSizeF filled =
            QSizeF(image_->size()).scaled(faceArea.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), filled);
        target.moveCenter(faceArea.center());
        painter.drawImage(target, *image_);
        painter.restore();
        break;
    }
    case Face::initials:
    case Face::mark:
        painter.setPen(Qt::NoPen);
        painter.setBrush(level(this, quaternary));
        painter.drawEllipse(faceArea);
        if (face() == Face::initials) {
            painter.setFont(scale.font(TypeScale::Role::title));
            painter.setPen(secondaryColour);
            painter.drawText(faceArea, Qt::AlignCenter, avatar_->initials);
        } else {
            SourceMark::paint(painter, centredSquare(faceArea, iconSide), source_, secondaryColour);
        }
        break;
    }

    if (!showsBadge())
        return;
    const QRectF badge = badgeRect();
    // The badge is filled with the window colour so it reads as cut out of the face beneath it.
    paintRingedCircle(painter, badge, palette().color(QPalette::Window), level(this, separator));
    SourceMark::paint(painter,
                      centredSquare(badge, SourceMark::side(scale, TypeScale::Role::glyph)),
                      source_, level(this, primary));
}

} // namespace pellans
