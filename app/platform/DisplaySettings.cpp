/*
 * Keeps the Notch's display choice, edge and remembered positions in step with QSettings. The
 * constructor reads all three once. Each setter writes to the settings before comparing, so
 * setting the current value still stores it but raises no signal. display() resolves the chosen id
 * against the connected list, and positionKey() builds a key from that list, the resolved display
 * and the edge. position() and setPosition() read and write positions_ under that key, and
 * setPosition() goes through setPositions() so storing and signalling follow one path.
 */
#include "app/platform/DisplaySettings.h"

#include "app/platform/StoredValues.h"

#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Only real numeric types pass. A stored string such as "0.5" is rejected rather than converted.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The stored positions; empty when they are not a map of numbers, in part or whole.
QMap<QString, double> storedPositions(const QSettings& settings) {
    const QVariant value = settings.value(QString::fromLatin1(DisplaySettings::positionsKey));
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, double> positions;
    const QVariantMap map = value.toMap();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        // One bad entry discards the whole map, not just that entry, so a partly damaged value
        // restores no positions at all.
        if (!isNumber(entry.value()))
            return {};
        positions.insert(entry.key(), entry.value().toDouble());
    }
    return positions;
}

} // namespace

// available_ is filled by calling displays_ in its initialiser, so displays must be non-null and
// displays_ must stay declared before available_, since members initialise in declaration order.
DisplaySettings::DisplaySettings(std::unique_ptr<DisplayList> displays, QSettings* defaults,
                                 QObject* parent)
    : QObject(parent)
    , displays_(std::move(displays))
    , defaults_(defaults)
    , available_(displays_->displays())
    , chosenID_(storedText(*defaults_, QString::fromLatin1(displayKey)))
    , positions_(storedPositions(*defaults_)) {
    const std::optional<QString> edge = storedText(*defaults_, QString::fromLatin1(edgeKey));
    // A missing edge and an unrecognised stored edge both fall back to right, the same as the
    // field's default.
    edge_ = edge ? notchEdgeFromRawValue(*edge).value_or(NotchEdge::right) : NotchEdge::right;
}

DisplaySettings::~DisplaySettings() = default;

void DisplaySettings::setAvailable(QList<Display> available) {
    if (available == available_)
        return;
    available_ = std::move(available);
    Q_EMIT availableChanged();
}

void DisplaySettings::setChosenID(std::optional<QString> id) {
    // Clearing the choice removes the key rather than storing an empty value, so the next run
    // restores no choice.
    if (id)
        defaults_->setValue(QString::fromLatin1(displayKey), *id);
    else
        defaults_->remove(QString::fromLatin1(displayKey));
    if (id == chosenID_)
        return;
    chosenID_ = std::move(id);
    Q_EMIT chosenIDChanged();
}

void DisplaySettings::setEdge(NotchEdge edge) {
    defaults_->setValue(QString::fromLatin1(edgeKey), rawValue(edge));
    if (edge == edge_)
        return;
    edge_ = edge;
    Q_EMIT edgeChanged();
}

void DisplaySettings::setPositions(QMap<QString, double> positions) {
    QVariantMap stored;
    for (auto entry = positions.cbegin(); entry != positions.cend(); ++entry)
        stored.insert(entry.key(), entry.value());
    defaults_->setValue(QString::fromLatin1(positionsKey), stored);
    if (positions == positions_)
        return;
    positions_ = std::move(positions);
    Q_EMIT positionsChanged();
}

std::optional<Display> DisplaySettings::display() const {
    if (available_.isEmpty())
        return std::nullopt;
    // A chosen id that is not connected is kept but skipped: with a chosen id "B" and connected
    // displays [A, C], the result is A.
    if (chosenID_) {
        for (const Display& display : available_) {
            if (display.id == *chosenID_)
                return display;
        }
    }
    return available_.first();
}

std::optional<QString> DisplaySettings::positionKey() const {
    const std::optional<Display> shown = display();
    if (!shown)
        return std::nullopt;
    QStringList ids;
    for (const Display& display : available_)
        ids.append(display.id);
    // Sorting makes the key independent of the system's order: displays listed [B, A] with A shown
    // give "A,B/A/" followed by the edge's raw value, the same key as when they are listed [A, B].
    std::sort(ids.begin(), ids.end());
    return ids.join(u',') + u'/' + shown->id + u'/' + rawValue(edge_);
}

std::optional<double> DisplaySettings::position() const {
    const std::optional<QString> key = positionKey();
    if (!key)
        return std::nullopt;
    const auto found = positions_.constFind(*key);
    if (found == positions_.cend())
        return std::nullopt;
    return *found;
}

void DisplaySettings::setPosition(double fraction) {
    const std::optional<QString> key = positionKey();
    if (!key)
        return;
    // Copying, inserting and then passing through setPositions() persists the whole map and fires
    // positionsChanged only when the fraction differs from the stored one.
    QMap<QString, double> positions = positions_;
    positions.insert(*key, fraction);
    setPositions(std::move(positions));
}

} // namespace pellans
