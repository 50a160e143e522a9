#pragma once

#include "core/support/Logging.h"

// The application's own messages: where it keeps its data, and how it starts.
PELLANS_DECLARE_LOG(lcApp)
