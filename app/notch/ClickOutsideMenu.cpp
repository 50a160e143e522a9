#include "app/notch/ClickOutsideMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace pellans {

namespace {

// Present in the widget tree, absent for assistive technologies.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* hiddenAccessible(const QString& className, QObject* object) {
    if (className == u"pellans::ClickOutsideMenu"_s && object && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ClickOutsideMenu::ClickOutsideMenu(QWidget* parent)
    : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // It draws nothing: a widget takes the clicks over its whole rectangle whether or not it
    // paints, so no nearly transparent fill is needed to catch them.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ClickOutsideMenu::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickOutsideMenu::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
}

void ClickOutsideMenu::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && dismissMenus)
        dismissMenus();
}

} // namespace pellans
