#pragma once

#include "core/support/Logging.h"

// The refresh engine's log category: "org.pellans.Pellans.engine".
PELLANS_DECLARE_LOG(pellansEngineLog)
