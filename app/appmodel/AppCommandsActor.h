#pragma once

#include "app/appmodel/CommandActor.h"
#include "core/app/AppCommands.h"

#include <memory>

namespace pellans {

// The application's command actor as the application model sees it.
class AppCommandsActor final : public CommandActor {
public:
    explicit AppCommandsActor(std::shared_ptr<AppCommands> commands);

    QCoro::Task<bool> refresh() override;
    QCoro::Task<bool> run(AppCommand command) override;
    void setLooking(bool looking) override;

    const std::shared_ptr<AppCommands>& commands() const { return commands_; }

private:
    std::shared_ptr<AppCommands> commands_;
};

} // namespace pellans
