#pragma once

#include "app/notch/Animation.h"
#include "app/notch/TypeScale.h"
#include "core/engine/Badge.h"
#include "core/model/Pellan.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace pellans {

class FrameDriver;

// The folded Notch's badge: the review requests waiting, a sign-in mark, or a loading
// indicator, pulsing once when the count rises while the Notch is folded. It takes no pointer
// clicks (hovering the folded Notch opens it); for assistive technologies it is one button
// whose press opens the Notch (`clicked`).
class CollapsedBadge : public QAbstractButton {
    Q_OBJECT

public:
    // The badge worth showing: none while the pull-requests Pellan has not been counted (the
    // review count cannot be trusted yet), unless a sign-in is needed. `Views` is a list of
    // Pellan views (each with `pellan` and `itemCount`).
    template <typename Views>
    static std::optional<Badge> shownBadge(const std::optional<Badge>& badge, const Views& views) {
        if (!badge)
            return std::nullopt;
        for (const auto& view : views) {
            if (view.pellan.id == Pellan::pullRequests().id && !view.itemCount)
                return badge->isNeedsSignIn() ? badge : std::nullopt;
        }
        return badge;
    }

    // Whether a filtered badge shows anything: the loading indicator, the sign-in mark or a
    // count above 0.
    static bool hasSomethingToShow(const std::optional<Badge>& shown);

    // What the badge draws for a filtered badge.
    struct Content {
        // A symbol name above the text, or empty for none.
        QString symbol;
        QString text;
        // The spinning indicator in place of a text.
        bool spinner = false;
        QColor colour;
        QString label;
        friend bool operator==(const Content&, const Content&) = default;
    };
    static Content content(const std::optional<Badge>& shown, bool reduceMotion);

    // The stack's spacing and the heights of its glyph and text frames.
    struct Sizes {
        qreal spacing = 0;
        qreal glyphHeight = 0;
        qreal textHeight = 0;
        friend bool operator==(const Sizes&, const Sizes&) = default;
    };
    static Sizes sizes(const TypeScale& typeScale);

    // How the pulse shows at value v (0 to 1): growing by up to 8 %, or with reduced motion
    // dimming to 75 %; not at all when no pulse is allowed.
    static qreal pulseScale(qreal v, bool reduceMotion, bool allowed);
    static qreal pulseOpacity(qreal v, bool reduceMotion, bool allowed);

    // The spinner's frame rate.
    static constexpr int spinnerInterval = 100;

    explicit CollapsedBadge(FrameDriver& driver, QWidget* parent = nullptr);

    // The filtered badge; none shows the loading indicator.
    void setBadge(const std::optional<Badge>& shown);
    void setTypeScale(const TypeScale& typeScale);
    void setReduceMotion(bool reduceMotion);
    // The application model's expanded flag: becoming expanded stops any pulse.
    void setExpanded(bool expanded);
    // The application model's pulse counter. The first value is taken as it is (the badge's
    // first appearance does not pulse); a later change pulses unless expanded.
    void setPulses(int pulses);

    const Content& currentContent() const { return content_; }
    bool pulseAllowed() const { return pulseAllowed_; }
    int pulseTrigger() const { return pulseTrigger_; }
    qreal pulseValue() const;
    bool isSpinning() const { return spinnerTimer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void updateSpinner();
    void paintSpinner(QPainter& painter, const QRectF& rect) const;

    QPointer<FrameDriver> driver_;
    std::optional<Badge> badge_;
    TypeScale typeScale_;
    bool reduceMotion_ = false;
    bool expanded_ = false;
    std::optional<int> pulses_;
    bool pulseAllowed_ = false;
    int pulseTrigger_ = 0;
    KeyframePlayer pulse_;
    bool pulsing_ = false;
    Content content_;
    QTimer spinnerTimer_;
    int spinnerPhase_ = 0;
};

} // namespace pellans
