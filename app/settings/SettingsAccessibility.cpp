/*
 * Supplies custom accessible interfaces through a factory that is installed once per process. A
 * sidebar row becomes a pressable, selectable button; its name falls back to the row title, and
 * its value comes from the row. A widget carrying the heading property becomes a childless heading
 * element. markAsHeading installs the factory, sets the property and discards any plain interface
 * already cached, so the factory is asked again.
 */
#include "app/settings/SettingsAccessibility.h"

#include "app/settings/SidebarRows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include <mutex>

namespace pellans {

namespace {

// markAsHeading sets this dynamic property, and the factory tests it.
constexpr char headingProperty[] = "pellansAccessibleHeading";

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            // An explicit accessible name wins over a label's text; a widget that is not a label
            // and has no name falls through to the base class.
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(kind);
    }
    // One element: what it holds is read in its name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

class SidebarRowAccessible : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(SidebarRow* row)
        : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // selectable is always set, so an unselected row is reported as unselected rather than as
        // unselectable.
        state.selected = row()->isSelected();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return row()->accessibleValue();
        if (kind == QAccessible::Name)
            return row()->accessibleName().isEmpty() ? row()->title() : row()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    // Press is the only action, and doAction answers it by clicking the row.
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction())
            row()->click();
    }

private:
    // The static_cast holds because the factory creates this interface only for objects that
    // qobject_cast has confirmed are SidebarRow.
    SidebarRow* row() const { return static_cast<SidebarRow*>(widget()); }
};

QAccessibleInterface* settingsAccessibleFactory(const QString&, QObject* object) {
    // Sidebar rows are tested first, so a row that also carries the heading property still gets
    // the row interface.
    if (auto* row = qobject_cast<SidebarRow*>(object))
        return new SidebarRowAccessible(row);
    if (object && object->isWidgetType() && object->property(headingProperty).toBool())
        return new HeadingAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installSettingsAccessibility() {
    static std::once_flag once;
    // call_once installs the factory a single time, however many widgets are marked.
    std::call_once(once, [] { QAccessible::installFactory(settingsAccessibleFactory); });
}

void markAsHeading(QWidget* widget) {
    installSettingsAccessibility();
    widget->setProperty(headingProperty, true);
    // Setting a text or name while accessibility is on already made (and cached) the plain
    // interface; drop it so that the next query makes the heading.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    // An interface that is already a heading is kept, since deleting it would only rebuild the
    // same thing.
    if (made && made->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace pellans
