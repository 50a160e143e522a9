#pragma once

#include "app/appmodel/AppModel.h"
#include "app/notchviews/ViewActions.h"

#include <QPointer>

namespace pellans {

// The application model as the views' actions: items open and finished lists toggle through
// the model; other commands go straight to the model's command actor, in a task that nothing
// keeps. Once the model is gone every action does nothing.
class AppModelActions final : public ViewActions {
public:
    explicit AppModelActions(AppModel& model)
        : model_(&model) {}

    void openItem(const Url& url, const std::optional<QString>& threadId) override;
    void run(AppCommand command) override;
    QCoro::Task<void> toggleFinished(PellanView view) override;

private:
    QPointer<AppModel> model_;
};

} // namespace pellans
