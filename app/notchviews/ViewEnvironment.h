#pragma once

#include "app/notch/FrameDriver.h"
#include "app/notch/TypeScale.h"
#include "app/notchviews/AvatarCache.h"
#include "app/platform/AccessibilityOptions.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

namespace pellans {

// What every content view reads from its host: the user's text size and the accessibility
// options (together the type scale), the frame driver whose clock times small animations,
// the avatar loader, and the foreground the text styles are made from. Views restyle on
// `changed`.
class ViewEnvironment : public QObject {
    Q_OBJECT

public:
    // Who hosts the views: the Notch draws white on its dark surface, Settings the palette's
    // window text.
    enum class Host { notch, settings };
    // The hierarchical text styles: the foreground at 100, 55, 30, 18 and 8 %.
    enum class Level { primary, secondary, tertiary, quaternary, quinary };

    ViewEnvironment(Host host, AccessibilityOptions& accessibility, FrameDriver& frames,
                    AvatarCache* avatars = nullptr, QObject* parent = nullptr);

    Host host() const { return host_; }

    TextSize textSize() const { return textSize_; }
    // Emits `changed` only when the size differs.
    void setTextSize(TextSize size);

    // The user's text size, with every weight stepped up when the system asks for bold
    // text (the host's own scale never sets it).
    TypeScale typeScale() const;
    // A role's font at the current scale; kept until the scale changes.
    QFont font(TypeScale::Role role, std::optional<QFont::Weight> weight = std::nullopt,
               bool monospacedDigits = false) const;
    // A length given at 100 %, for the current text size.
    qreal scaled(qreal length) const { return typeScale().scaled(length); }

    const AccessibilitySettings& accessibility() const { return accessibility_->settings(); }

    // White in the Notch, the palette's window text in Settings.
    QColor foreground() const;
    QColor style(Level level) const;
    // The faint text: in the Notch white at 42 % (the secondary style with increased
    // contrast); in Settings the tertiary style (the secondary with increased contrast).
    QColor faint() const;

    FrameDriver& frames() const { return *frames_; }
    // The animation clock's reading, in seconds.
    double now() const;
    // The shared avatar loader; none where a host has no network.
    AvatarCache* avatars() const { return avatars_; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    Host host_;
    QPointer<AccessibilityOptions> accessibility_;
    QPointer<FrameDriver> frames_;
    QPointer<AvatarCache> avatars_;
    TextSize textSize_ = TextSize::standard;
    mutable QHash<int, QFont> fonts_;
};

// The opacity of each text style.
qreal levelOpacity(ViewEnvironment::Level level);

} // namespace pellans
