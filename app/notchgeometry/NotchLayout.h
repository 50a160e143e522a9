#pragma once

#include "app/notchgeometry/NotchEdge.h"
#include "app/notchgeometry/NotchGeometry.h"
#include "app/notchgeometry/NotchPresence.h"
#include "app/notchgeometry/NotchStage.h"
#include "app/notchgeometry/NotchSurface.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellans {

// The Notch's layout state: the geometry it was last given, the stage built from it, the
// focus under the pointer, the measured card heights, and copies of the model's inputs that
// decide the folded or unfolded look. Its owner feeds it and follows it through `changed`;
// views observe its properties, each of which is signalled only when its value changes.
class NotchLayout : public QObject {
    Q_OBJECT
    Q_PROPERTY(pellans::NotchEdge edge READ edge NOTIFY edgeChanged)
    Q_PROPERTY(std::optional<pellans::NotchStage> stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(pellans::NotchFocus focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(pellans::CardHeights cardHeights READ cardHeights NOTIFY cardHeightsChanged)
    Q_PROPERTY(
        QString positionDescription READ positionDescription NOTIFY positionDescriptionChanged)
    Q_PROPERTY(pellans::NotchPresence presence READ presence NOTIFY presenceChanged)
    Q_PROPERTY(bool attending READ attending NOTIFY attendingChanged)
    Q_PROPERTY(bool awaitsPointer READ awaitsPointer NOTIFY awaitsPointerChanged)
    Q_PROPERTY(bool showsBadge READ showsBadge NOTIFY showsBadgeChanged)
    Q_PROPERTY(pellans::NotchSurface surface READ surface NOTIFY surfaceChanged)

public:
    explicit NotchLayout(QObject* parent = nullptr);

    NotchEdge edge() const { return edge_; }
    const std::optional<NotchStage>& stage() const { return stage_; }
    const NotchFocus& focus() const { return focus_; }
    const CardHeights& cardHeights() const { return cardHeights_; }
    const QString& positionDescription() const { return positionDescription_; }
    NotchPresence presence() const { return presence_; }
    bool attending() const { return attending_; }
    bool awaitsPointer() const { return awaitsPointer_; }
    bool showsBadge() const { return showsBadge_; }
    NotchSurface surface() const { return surface_; }
    // The last pointer position reported, in screen coordinates.
    const std::optional<QPointF>& lastPointer() const { return lastPointer_; }
    const std::optional<NotchGeometry>& geometry() const { return geometry_; }
    const QStringList& cells() const { return cells_; }

    // Open, folding up again, or attending to new activity.
    bool isUnfolded() const;
    // The badge is drawn on glass, joined to the tab.
    bool badgeOnGlass() const;
    // The rectangles that take the pointer, in window coordinates; none before a stage.
    QList<QRectF> hotRegions() const;

    // Called when the panel must take a new frame or new hot rectangles, or the Notch folds or
    // unfolds. Runs synchronously, after every store of the operation that fires it.
    std::function<void()> changed;
    // Moves the Notch by that many accessibility steps.
    std::function<void(int)> step;

    // Stores the geometry (also when absent) and relayouts.
    void apply(const std::optional<NotchGeometry>& geometry);
    // Copies the model's snapshot in. It does not look for changes itself: callers wrap it in
    // withChangeTest and apply the geometry afterwards.
    void update(NotchPresence presence, bool attending, bool showsBadge, NotchSurface surface,
                const QStringList& cells);
    // A pointer report in window coordinates.
    void pointer(const QPointF& point);
    // A card's measured content height.
    void setCardHeight(const QString& cell, qreal height);
    // Shows that cell's card.
    void focusCell(const QString& cell);
    void setSurface(NotchSurface surface);

    // Runs `work` and calls `changed` once when the panel's frame, its hot rectangles or the
    // unfolded state differ afterwards.
    template <typename Work>
    void withChangeTest(Work&& work) {
        const Snapshot before = snapshot();
        std::forward<Work>(work)();
        emitPending();
        finishChangeTest(before);
    }

Q_SIGNALS:
    void edgeChanged();
    void stageChanged();
    void focusChanged();
    void cardHeightsChanged();
    void positionDescriptionChanged();
    void presenceChanged();
    void attendingChanged();
    void awaitsPointerChanged();
    void showsBadgeChanged();
    void surfaceChanged();

private:
    struct Snapshot {
        std::optional<QRectF> frame;
        QList<QRectF> hotRegions;
        bool unfolded = false;
    };

    // The observed properties, one bit each, for signals held back until an operation has
    // made all its stores.
    enum Property : unsigned {
        edgeProperty = 1u << 0,
        stageProperty = 1u << 1,
        focusProperty = 1u << 2,
        cardHeightsProperty = 1u << 3,
        positionDescriptionProperty = 1u << 4,
        presenceProperty = 1u << 5,
        attendingProperty = 1u << 6,
        awaitsPointerProperty = 1u << 7,
        showsBadgeProperty = 1u << 8,
        surfaceProperty = 1u << 9,
    };

    void emitPending();
    Snapshot snapshot() const;
    void finishChangeTest(const Snapshot& before);
    void relayout();
    void refocus(const QPointF& point);

    void setEdge(NotchEdge edge);
    void setStage(NotchStage stage);
    void setFocus(const NotchFocus& focus);
    void setCardHeights(const CardHeights& heights);
    void setPositionDescription(const QString& text);
    void setPresence(NotchPresence presence);
    void setAttending(bool attending);
    void setAwaitsPointer(bool awaits);
    void setShowsBadge(bool shows);
    void storeSurface(NotchSurface surface);

    NotchEdge edge_ = NotchEdge::right;
    std::optional<NotchStage> stage_;
    NotchFocus focus_;
    CardHeights cardHeights_;
    QString positionDescription_;
    NotchPresence presence_;
    bool attending_ = false;
    bool awaitsPointer_ = false;
    std::optional<QPointF> lastPointer_;
    bool showsBadge_ = false;
    NotchSurface surface_ = NotchSurface::dark;
    std::optional<NotchGeometry> geometry_;
    QStringList cells_;
    unsigned pending_ = 0;
};

} // namespace pellans
