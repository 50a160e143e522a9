#pragma once

#include "core/support/Logging.h"

// The Settings window's messages: opening it and bringing it forward.
PELLANS_DECLARE_LOG(lcSettings)
