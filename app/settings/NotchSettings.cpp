/*
 * Builds the Notch's three Settings rows (edge, display and look), each a widget that wraps one
 * control in a SettingRow and follows a settings object held through a QPointer. A control only
 * reports the user's choice: its handler stores it in the settings object, asks for the Notch to
 * be placed again for edge and display, then calls sync() so the control shows what was actually
 * stored. The settings objects' change signals also run sync(), with rebuild() first when the
 * display list changes, so changes made elsewhere show up too. With no settings object the pop-ups
 * show no selection and the look shows Dark.
 */
#include "app/settings/NotchSettings.h"

#include "app/platform/AccessibilityOptions.h"
#include "app/platform/DisplaySettings.h"
#include "app/platform/SurfaceSettings.h"
#include "app/settings/SettingRow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// One segment of a segmented choice: the outer ends rounded, the chosen segment filled with
// the highlight. A click only reports; the owner shows what it stored.
class SegmentButton : public QPushButton {
public:
    SegmentButton(const QString& text, bool first, bool last, QWidget* parent)
        : QPushButton(text, parent)
        , first_(first)
        , last_(last) {
        setCheckable(true);
    }

protected:
    // Left empty so a click never changes the checked state by itself; the owner's handler stores
    // the choice and sync() checks the stored segment.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel border lands on whole pixels instead of blurring
        // across two.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        constexpr qreal radius = 6;
        // Round only the outer corners: draw a rounded rectangle that runs past the inner
        // edges, clipped to this segment.
        QRectF shape = area;
        // With radius 6 an inner side moves out 12 pixels, twice the radius, so its rounded corner
        // lies wholly outside the clip and the inner corner looks square.
        if (!first_)
            shape.setLeft(shape.left() - 2 * radius);
        if (!last_)
            shape.setRight(shape.right() + 2 * radius);
        painter.setClipRect(rect());
        QColor foreground = palette().color(QPalette::WindowText);
        QColor fill = foreground;
        // Unchosen segments get a faint tint of the text colour: 7% of its opacity, 16% while
        // pressed, so an opaque text colour gives alpha 0.07 or 0.16.
        fill.setAlphaF(fill.alphaF() * (isDown() ? 0.16f : 0.07f));
        QColor text = foreground;
        if (isChecked()) {
            fill = palette().color(QPalette::Highlight);
            text = palette().color(QPalette::HighlightedText);
        }
        QColor border = foreground;
        border.setAlphaF(border.alphaF() * 0.18f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, radius, radius);
        // Each segment but the first draws its own left divider, so a line sits between each pair
        // of neighbours and none is drawn twice.
        if (!first_)
            painter.drawLine(area.topLeft(), area.bottomLeft());
        // Disabled text keeps 40% of its opacity.
        if (!isEnabled())
            text.setAlphaF(text.alphaF() * 0.4f);
        painter.setPen(text);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, this->text());
        // The focus ring sits one pixel inside the border, with a radius one smaller so it follows
        // the outer curve.
        if (hasFocus()) {
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
    }

private:
    bool first_;
    bool last_;
};

// Only glass has its own label; any other surface reads Dark.
QString optionText(NotchSurface surface) {
    return surface == NotchSurface::glass ? u"Glass"_s : u"Dark"_s;
}

// The row fills the owner with no margin around it.
void addRow(QWidget* owner, SettingRow* row) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
}

} // namespace

void placeNotchAgain(const DisplaySettings& displays) {
    if (displays.onChoose())
        displays.onChoose()();
}

// EdgePicker

EdgePicker::EdgePicker(DisplaySettings* displays, SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , displays_(displays) {
    picker_ = new QComboBox;
    picker_->setAccessibleName(u"Edge"_s);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item's data is the edge's raw value: the handler turns it back into an edge, and sync()
    // finds the stored edge by the same value.
    for (NotchEdge edge : allNotchEdges)
        picker_->addItem(title(edge), rawValue(edge));
    row_ = new SettingRow(u"Edge"_s, u"Drag the Notch to move it along its edge."_s, picker_,
                          environment, this);
    addRow(this, row_);

    // QComboBox emits activated only for a choice the user makes, never for sync()'s
    // setCurrentIndex, so following the settings never stores anything.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const std::optional<NotchEdge> edge =
            notchEdgeFromRawValue(picker_->itemData(index).toString());
        if (displays_ && edge) {
            displays_->setEdge(*edge);
            placeNotchAgain(*displays_);
        }
        sync();
    });
    if (displays)
        connect(displays, &DisplaySettings::edgeChanged, this, &EdgePicker::sync);
    sync();
}

void EdgePicker::sync() {
    // findData gives -1 when no item matches the stored edge, which clears the selection just as a
    // missing settings object does.
    picker_->setCurrentIndex(displays_ ? picker_->findData(rawValue(displays_->edge())) : -1);
}

// DisplayPicker

DisplayPicker::DisplayPicker(DisplaySettings* displays, SettingsEnvironment* environment,
                             QWidget* parent)
    : QWidget(parent)
    , displays_(displays) {
    picker_ = new QComboBox;
    picker_->setAccessibleName(u"Display"_s);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row_ = new SettingRow(u"Display"_s, u"Which screen the Notch is on."_s, picker_, environment,
                          this);
    addRow(this, row_);

    // Filling the options again (a screen plugged in or out) moves the current index without
    // the user; only a choice the user made may be stored.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (!displays_)
            return;
        // The item data is the display's id, matched against the list the settings hold now.
        const QString id = picker_->itemData(index).toString();
        const QList<Display>& available = displays_->available();
        const auto found = std::find_if(available.begin(), available.end(),
                                        [&id](const Display& display) { return display.id == id; });
        // The display may have gone while the menu was open.
        if (found != available.end()) {
            displays_->setChosenID(found->id);
            placeNotchAgain(*displays_);
        }
        sync();
    });
    if (displays) {
        connect(displays, &DisplaySettings::availableChanged, this, &DisplayPicker::rebuild);
        connect(displays, &DisplaySettings::chosenIDChanged, this, &DisplayPicker::sync);
    }
    rebuild();
}

void DisplayPicker::rebuild() {
    picker_->clear();
    if (displays_) {
        for (const Display& display : displays_->available())
            picker_->addItem(display.name, display.id);
    }
    // Disabled when no display is listed, so an empty menu cannot be opened.
    picker_->setEnabled(picker_->count() > 0);
    // The refill leaves the index wherever the combo box put it; sync() then moves it to the
    // display the settings report.
    sync();
}

void DisplayPicker::sync() {
    // The shown display is whatever display() reports, found by id; none, or an id with no item,
    // shows no selection.
    const std::optional<Display> shown = displays_ ? displays_->display() : std::nullopt;
    picker_->setCurrentIndex(shown ? picker_->findData(shown->id) : -1);
}

// SurfacePicker

SurfacePicker::SurfacePicker(SurfaceSettings* surfaces, AccessibilityOptions* accessibility,
                             SettingsEnvironment* environment, QWidget* parent)
    : QWidget(parent)
    , surfaces_(surfaces)
    , accessibility_(accessibility) {
    auto* segments = new QWidget;
    segments->setAccessibleName(u"Look"_s);
    auto* segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    // No spacing: the segments touch, and the dividers SegmentButton draws separate them.
    segmentsLayout->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (NotchSurface surface : allNotchSurfaces) {
        // First and last are found by comparing with the list's ends, so only the outer segments
        // get rounded corners.
        auto* button = new SegmentButton(optionText(surface), surface == allNotchSurfaces.front(),
                                         surface == allNotchSurfaces.back(), segments);
        button->setMinimumWidth(64);
        // The button id is the surface's integer value, which idClicked hands back and button()
        // looks up.
        group_->addButton(button, int(surface));
        segmentsLayout->addWidget(button);
    }
    // The explanation starts empty; sync() fills it in.
    row_ = new SettingRow(u"Look"_s, QString(), segments, environment, this);
    addRow(this, row_);

    // idClicked still fires even though the click leaves the button unchecked; the id is cast back
    // to a surface.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (surfaces_)
            surfaces_->setSurface(NotchSurface(id));
        sync();
    });
    if (surfaces)
        connect(surfaces, &SurfaceSettings::surfaceChanged, this, &SurfacePicker::sync);
    // Reduce transparency only changes the explanation text, so its change signal runs sync() as
    // well.
    if (accessibility)
        connect(accessibility, &AccessibilityOptions::changed, this, &SurfacePicker::sync);
    sync();
}

QAbstractButton* SurfacePicker::button(NotchSurface surface) const {
    return group_->button(int(surface));
}

void SurfacePicker::sync() {
    const NotchSurface surface = surfaces_ ? surfaces_->surface() : NotchSurface::dark;
    // The group unchecks the other button through the click step these buttons leave out,
    // so the other one is unchecked here, after the stored one became the group's choice.
    button(surface)->setChecked(true);
    for (NotchSurface other : allNotchSurfaces) {
        if (other != surface)
            button(other)->setChecked(false);
    }
    // The choice stays enabled and stored while the system keeps the Notch dark.
    const bool keptDark =
        surface == NotchSurface::glass && accessibility_ && accessibility_->reduceTransparency();
    // Set on every sync so the text follows both the stored look and the accessibility option.
    row_->label()->explanation()->setText(
        keptDark ? u"Reduce Transparency is on, so the Notch stays dark."_s
                 : u"Glass lets the screen behind show through."_s);
}

} // namespace pellans
