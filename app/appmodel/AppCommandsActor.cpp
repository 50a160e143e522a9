/*
 * Adapts a shared AppCommands to the CommandActor interface: refresh, run and setLooking each
 * forward straight to it, with the command moved through.
 */
#include "app/appmodel/AppCommandsActor.h"

namespace pellans {

AppCommandsActor::AppCommandsActor(std::shared_ptr<AppCommands> commands)
    : commands_(std::move(commands)) {}

QCoro::Task<bool> AppCommandsActor::refresh() {
    return commands_->refresh();
}

QCoro::Task<bool> AppCommandsActor::run(AppCommand command) {
    return commands_->run(std::move(command));
}

void AppCommandsActor::setLooking(bool looking) {
    commands_->setLooking(looking);
}

} // namespace pellans
