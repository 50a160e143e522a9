#pragma once

#include "core/support/Logging.h"

// "views": the Notch's and Settings' content views and the avatar loader.
PELLANS_DECLARE_LOG(pellansViewsLog)
