/*
 * Defines the application's logging category, named "app".
 */
#include "app/shell/ShellLog.h"

PELLANS_LOG(lcApp, "app")
