#pragma once

#include "core/support/Logging.h"

#include <QString>

#include <exception>

// The command actor's log category: "org.pellans.Pellans.commands".
PELLANS_DECLARE_LOG(pellansCommandsLog)

namespace pellans {

// Writes "<message>: <failure>" at error level: `message` names what failed.
void logCommandFailure(const QString& message, std::exception_ptr failure);

} // namespace pellans
