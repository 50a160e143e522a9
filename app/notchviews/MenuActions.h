#pragma once

#include "core/presentation/NotchCommand.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace pellans {

class AppModel;

// What the Notch's menus ask of the application model: which thread row's actions menu is
// open, closing every menu, and the commands of the headings' menus. Each call returns at
// once; `perform` starts its command in a task that nothing waits for.
class MenuActions : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The id of the thread row whose actions menu is open.
    virtual std::optional<QString> threadActionsOpen() const = 0;
    virtual void setThreadActionsOpen(std::optional<QString> id) = 0;
    // Closes both kinds of menu (and drops a bulk run that is still only counting or asking).
    virtual void dismissMenus() = 0;
    virtual void perform(NotchCommand command) = 0;

Q_SIGNALS:
    void threadActionsOpenChanged();
};

// Opens a row's actions menu, or closes it when it is the one open: any other open menu
// closes first.
void toggleThreadActions(MenuActions& menus, const QString& rowId);

// The application model as the menus' actions. Once the model is gone every action does
// nothing and no menu is open.
class AppModelMenuActions final : public MenuActions {
    Q_OBJECT

public:
    explicit AppModelMenuActions(AppModel& model, QObject* parent = nullptr);

    std::optional<QString> threadActionsOpen() const override;
    void setThreadActionsOpen(std::optional<QString> id) override;
    void dismissMenus() override;
    void perform(NotchCommand command) override;

private:
    QPointer<AppModel> model_;
};

} // namespace pellans
