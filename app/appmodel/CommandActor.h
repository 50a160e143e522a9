#pragma once

#include "core/app/AppCommand.h"

#include <QCoroTask>

namespace pellans {

// What the application model asks of the command actor. AppCommands does all of it (see
// AppCommandsActor); tests put a fake in its place.
class CommandActor {
public:
    virtual ~CommandActor() = default;

    // One full refresh; true when it went through. Never throws.
    virtual QCoro::Task<bool> refresh() = 0;
    // Carries one command out; true when it went through. Never throws.
    virtual QCoro::Task<bool> run(AppCommand command) = 0;
    // Tells the engine whether the user is looking at the open Notch; returns at once.
    virtual void setLooking(bool looking) = 0;
};

} // namespace pellans
