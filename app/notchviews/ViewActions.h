#pragma once

#include "core/app/AppCommand.h"
#include "core/presentation/PellanView.h"
#include "core/support/Url.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace pellans {

// What the content views ask of the application model: the gestures they hand back. Each
// call starts its work and returns at once, except `toggleFinished`, which a view starts in
// a task of its own; a view never waits for a command's effect, which comes back only
// through the next rendered state.
class ViewActions {
public:
    virtual ~ViewActions() = default;

    // Opens an item's page, marking its notification thread read when one is given.
    virtual void openItem(const Url& url, const std::optional<QString>& threadId) = 0;
    // Starts a command on the command actor; nothing keeps or waits for the task.
    virtual void run(AppCommand command) = 0;
    // Closes the Pellan's recently finished list when open, else opens it and marks its
    // items seen.
    virtual QCoro::Task<void> toggleFinished(PellanView view) = 0;
};

} // namespace pellans
