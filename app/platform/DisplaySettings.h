#pragma once

#include "app/notchgeometry/NotchEdge.h"
#include "app/platform/Display.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace pellans {

// Where the Notch stands: the connected displays, the display the user chose, the edge, and
// the positions along the edge the user left it at, remembered per arrangement of
// displays, display and edge. The choice, edge and positions are kept in the run's
// settings; each signal fires only when its value changed.
class DisplaySettings : public QObject {
    Q_OBJECT

public:
    static constexpr char displayKey[] = "notchDisplay";
    static constexpr char edgeKey[] = "notchEdge";
    // One map value: its keys hold "/", which QSettings would read as groups.
    static constexpr char positionsKey[] = "notchPositions";

    // Restores the choice, edge and positions; writes nothing. `defaults` is the run's
    // settings and must outlive this object.
    DisplaySettings(std::unique_ptr<DisplayList> displays, QSettings* defaults,
                    QObject* parent = nullptr);
    ~DisplaySettings() override;

    // The connected displays, in the system's order. Not stored.
    const QList<Display>& available() const { return available_; }
    void setAvailable(QList<Display> available);

    // The display the user chose; none until the user chooses.
    const std::optional<QString>& chosenID() const { return chosenID_; }
    void setChosenID(std::optional<QString> id);

    NotchEdge edge() const { return edge_; }
    void setEdge(NotchEdge edge);

    // The position along the edge (0 to 1) per position key.
    const QMap<QString, double>& positions() const { return positions_; }
    void setPositions(QMap<QString, double> positions);

    // Called by the Settings pickers after the user chose a display or an edge.
    const std::function<void()>& onChoose() const { return onChoose_; }
    void setOnChoose(std::function<void()> onChoose) { onChoose_ = std::move(onChoose); }

    // Where the connected displays come from.
    const DisplayList& displays() const { return *displays_; }

    // The chosen display while it is connected, else the first connected one; none without
    // displays. The choice itself stays.
    std::optional<Display> display() const;
    // "<ids of all displays, sorted, joined with ','>/<id of display()>/<edge>"; none
    // without a display.
    std::optional<QString> positionKey() const;
    // The stored position for the current arrangement, display and edge.
    std::optional<double> position() const;
    // Stores a position for the current arrangement, display and edge; nothing without a
    // display.
    void setPosition(double fraction);

Q_SIGNALS:
    void availableChanged();
    void chosenIDChanged();
    void edgeChanged();
    void positionsChanged();

private:
    std::unique_ptr<DisplayList> displays_;
    QSettings* defaults_;
    QList<Display> available_;
    std::optional<QString> chosenID_;
    NotchEdge edge_ = NotchEdge::right;
    QMap<QString, double> positions_;
    std::function<void()> onChoose_ = [] {};
};

} // namespace pellans
