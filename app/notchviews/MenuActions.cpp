/*
 * Implements the menu actions on top of AppModel. Each call is forwarded while the model lives,
 * and after it is gone the answer is "none open" and calls do nothing. The model's change signal
 * is re-emitted as the interface's own. The file also holds the toggle helper shared by the rows.
 */
#include "app/notchviews/MenuActions.h"

#include "app/appmodel/AppModel.h"
#include "app/notchviews/ViewsLog.h"
#include "core/support/Detached.h"

using namespace Qt::StringLiterals;

namespace pellans {

void toggleThreadActions(MenuActions& menus, const QString& rowId) {
    // The open row is read before dismissMenus, which closes this menu as well.
    const bool open = menus.threadActionsOpen() == rowId;
    menus.dismissMenus();
    if (!open)
        menus.setThreadActionsOpen(rowId);
}

AppModelMenuActions::AppModelMenuActions(AppModel& model, QObject* parent)
    : MenuActions(parent)
    , model_(&model) {
    connect(&model, &AppModel::threadActionsOpenChanged, this,
            &MenuActions::threadActionsOpenChanged);
}

std::optional<QString> AppModelMenuActions::threadActionsOpen() const {
    return model_ ? model_->threadActionsOpen() : std::nullopt;
}

void AppModelMenuActions::setThreadActionsOpen(std::optional<QString> id) {
    if (model_)
        model_->setThreadActionsOpen(std::move(id));
}

void AppModelMenuActions::dismissMenus() {
    if (model_)
        model_->dismissMenus();
}

void AppModelMenuActions::perform(NotchCommand command) {
    // The command's task is not awaited; it runs detached and reports through the views log
    // category.
    if (model_)
        startDetached(model_->perform(std::move(command)), pellansViewsLog(),
                      u"Performing a menu's command"_s);
}

} // namespace pellans
