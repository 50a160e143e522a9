#pragma once

#include "app/notch/Animation.h"
#include "app/notch/GripGoo.h"
#include "app/notch/NotchCardContent.h"
#include "app/notch/NotchControls.h"
#include "app/notch/SurfaceFill.h"
#include "app/notchgeometry/NotchPresence.h"
#include "app/notchgeometry/NotchStage.h"
#include "app/notchgeometry/NotchSurface.h"
#include "app/platform/AccessibilityOptions.h"
#include "core/engine/Badge.h"
#include "core/model/Pellan.h"
#include "core/presentation/NotchView.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellans {

class ClickOutsideMenu;
class CollapsedBadge;
class FrameDriver;
class LayerEffect;
class NotchColumnCells;
class NotchLayout;
class OutlineCache;

// What the root view follows of the Notch's layout: one snapshot of its observed properties.
struct NotchLayoutState {
    std::optional<NotchStage> stage;
    NotchEdge edge = NotchEdge::right;
    NotchPresence presence;
    bool attending = false;
    NotchFocus focus;
    CardHeights cardHeights;
    QString positionDescription;
    // The layout's surface is glass and the badge is shown.
    bool badgeOnGlass = false;

    static NotchLayoutState of(const NotchLayout& layout);

    // Open, folding up again, or attending to new activity.
    bool isExpanded() const { return presence.isExpanded() || attending; }

    friend bool operator==(const NotchLayoutState&, const NotchLayoutState&) = default;
};

// The four numbers the unfolding is drawn from, each 0 to 1 at rest (springs overshoot).
struct UnfoldingValues {
    double progress = 0;
    double gearOut = 0;
    double gripOut = 0;
    double gripHover = 0;

    friend bool operator==(const UnfoldingValues&, const UnfoldingValues&) = default;
};

// What the current frame shows, in the stage's window coordinates.
struct NotchScene {
    UnfoldingValues values;
    bool expanded = false;
    // The body's outline: a column shape in this frame with these radii.
    QRectF outline;
    qreal join = 0;
    qreal corner = 0;
    // Where the cells sit, and how far the folded pieces and the cells are faded in.
    QRectF slot;
    qreal fadeOut = 1;
    qreal fadeIn = 0;
    // Which of the optional layers are drawn.
    bool badgeBacking = false;
    bool gripGoo = false;
    bool glassGrip = false;
    bool clickOutside = false;
    // The card: the cell it shows, where its outline is drawn, and how opaque it is as a
    // whole, its outline and its content.
    std::optional<QString> card;
    QRectF cardFrame;
    QPointF cardTip;
    qreal cardOpacity = 0;
    qreal cardOutlineOpacity = 0;
    qreal contentOpacity = 0;
};

// Everything the Notch panel draws: the body unfolding from the folded tab into the column,
// the badge and its backing, the cells, the settings gear and the drag grip with the resting
// arc and the grip's beads, the focused cell's card, and the layer that closes menus on a
// click outside them. It keeps no state of its own beyond the animations: the owner hands it
// the layout's state and the model's values whenever they change (never per frame) and
// handles the actions it reports.
//
// Every animation of the unfolding runs on the shared frame driver and stops when it
// settles. Each frame repaints only what moved: the old and new extents of the outline, the
// controls and the card.
class NotchRootView final : public QWidget {
    Q_OBJECT

public:
    explicit NotchRootView(FrameDriver& driver, QWidget* parent = nullptr);
    ~NotchRootView() override;

    NotchRootView(const NotchRootView&) = delete;
    NotchRootView& operator=(const NotchRootView&) = delete;

    // The layout's state; the first one is shown at rest, later ones animate.
    void setLayoutState(const NotchLayoutState& state);
    // Takes the layout's state now and again whenever one of its properties changes.
    void follow(NotchLayout& layout);

    // The application model's values.
    void setNotchView(const NotchView& view);
    // The badge after CollapsedBadge::shownBadge; none shows the loading indicator.
    void setBadge(const std::optional<Badge>& shown);
    // The model's count of badge pulses: each change after the first pulses the badge.
    void setBadgePulses(int pulses);
    void setThreadActionsOpen(bool open);
    // Some account is connected (the gear then opens Settings without choosing a page).
    void setAccountConnected(bool connected);
    // The attention highlights: lit cells and, among them, those fading out.
    void setAttention(const QSet<QString>& lit, const QSet<QString>& fading);

    // The user's surface and the system's accessibility preferences.
    void setSurface(NotchSurface surface);
    void setAccessibility(const AccessibilitySettings& settings);

    // Where the stage's origin lies in this widget (the panel rounds its frame to whole
    // pixels); (0, 0) by default.
    void setOrigin(const QPointF& origin);

    // Puts the four numbers at these values at once, at rest, until the layout next changes
    // what they aim for. For snapshots and measurements.
    void showUnfolding(const UnfoldingValues& values);

    // A card's content reported its height: store it for that cell (the layout's
    // setCardHeight).
    std::function<void(const QString& cell, qreal height)> onContentHeight;
    // Show that cell's card (the layout's focusCell).
    std::function<void(const QString& cell)> focusCell;
    // Move the Notch that many steps along its edge (the layout's step).
    std::function<void(int steps)> step;
    // The model's presence operations: fold the Notch; open it (the badge's press for
    // assistive technologies).
    std::function<void()> closeNotch;
    std::function<void()> openNotch;
    // Open Settings, on the Accounts page or without choosing one.
    std::function<void(bool accountsPage)> openSettings;
    // Close the open menus.
    std::function<void()> dismissMenus;
    // Start signing in to a source.
    std::function<void(SourceName)> connectSource;
    // Makes a card's content; by default a content that shows the cell's name.
    CardContentFactory cardContent;

    // The panel's move, for the grip's drag.
    void setPanelMove(const PanelMove& move);

    const NotchLayoutState& layoutState() const { return layout_; }
    const NotchScene& scene() const { return scene_; }
    const NotchEnvironment& environment() const { return environment_; }
    // Whether some animation of this view still runs.
    bool isAnimating() const { return animating_; }

    // The child widgets, for the panel's owner and tests.
    CollapsedBadge* badge() const { return badge_; }
    NotchColumnCells* cells() const { return cells_; }
    GearButton* gear() const { return gear_; }
    GripArea* grip() const { return grip_; }
    ClickOutsideMenu* clickOutside() const { return clickOutside_; }
    NotchCardContent* cardContentWidget() const;
    // The children assistive technologies see now, in order.
    QList<QWidget*> accessibleChildren() const;

    // The pixels this frame draws, in this view's device pixels at that ratio: the body, the
    // badge's backing, the cards with their pointers and the resting arc with its bead, each
    // outline rasterised as it is filled, and the grip's beads by their extent. Everything
    // else the view shows lies within them.
    QRegion drawnRegion(qreal ratio) const;

Q_SIGNALS:
    // What drawnRegion() gives has changed (at most once a frame).
    void drawnChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Change {
        bool stage = false;
        bool expanded = false;
        bool focusCell = false;
    };
    struct ShownContent;
    struct Card;

    void onFrame();
    void gearPressed();
    void updateEnvironment();
    void placeCells();
    void updateCard(const Change& change);
    void retireCard(const Animation& animation);
    void reported(NotchCardContent* content, qreal height);
    static void dropContent(ShownContent& content);
    ShownContent makeContent(const NotchCell& cell, const QRectF& frame);
    // Computes the frame at the driver's time, places the children and repaints what moved;
    // `all` repaints the whole view.
    void refresh(bool all);
    const NotchStage& shownStage(double now);
    Animation motion(const Animation& animation) const;
    void animate(AnimatedValue& value, double target, const Animation& animation);
    double latestSettle() const;

    FrameDriver& driver_;
    NotchLayoutState layout_;
    bool hasLayout_ = false;
    NotchView notchView_;
    std::optional<Badge> shownBadge_;
    bool threadActionsOpen_ = false;
    bool accountConnected_ = false;
    QSet<QString> lit_;
    QSet<QString> fading_;
    NotchSurface surface_ = NotchSurface::dark;
    AccessibilitySettings accessibility_;
    NotchEnvironment environment_;
    QPointF origin_;

    // The four numbers and what they aim for.
    AnimatedValue progress_;
    AnimatedValue gearOut_;
    AnimatedValue gripOut_;
    AnimatedValue gripHover_;
    bool expanded_ = false;
    bool gearFlag_ = false;
    bool gripFlag_ = false;
    bool hoverFlag_ = false;

    // A change of stage eases from the stage drawn at that moment to the new one.
    AnimatedValue stageBlend_{1};
    std::optional<NotchStage> blendFrom_;
    NotchStage blended_;
    bool blending_ = false;

    std::unique_ptr<Card> card_;
    std::vector<Card> leaving_;
    // Set while a card's first height is handed on: what follows from it takes effect at once.
    bool suppressAnimations_ = false;

    CollapsedBadge* badge_ = nullptr;
    NotchColumnCells* cells_ = nullptr;
    GearButton* gear_ = nullptr;
    GripArea* grip_ = nullptr;
    ClickOutsideMenu* clickOutside_ = nullptr;
    LayerEffect* cellsEffect_ = nullptr;
    LayerEffect* badgeEffect_ = nullptr;

    Goo goo_;
    std::unique_ptr<OutlineCache> cardOutline_;
    NotchScene scene_;
    QRectF paintedBounds_;
    // The driver's time of the frame last computed.
    double frameTime_ = 0;
    bool animating_ = false;
    unsigned accessibleMembers_ = 0;
    // The cells' attention levels at the last frame: a change redraws the cells' layer.
    QVarLengthArray<qreal, 8> attentionLevels_;
    // The numbers the drawn region was last derived from.
    QVarLengthArray<qreal, 32> drawnKey_;
};

} // namespace pellans
