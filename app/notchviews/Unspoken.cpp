#include "app/notchviews/Unspoken.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace pellans {

namespace {

class UnspokenAccessible final : public QAccessibleWidget {
public:
    explicit UnspokenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QSet<QString>& unspokenClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* unspokenFactory(const QString& className, QObject* object) {
    if (object && object->isWidgetType() && unspokenClasses().contains(className))
        return new UnspokenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void hideFromAccessibility(const char* className) {
    static const bool installed = [] {
        QAccessible::installFactory(unspokenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    unspokenClasses().insert(QString::fromLatin1(className));
}

} // namespace pellans
