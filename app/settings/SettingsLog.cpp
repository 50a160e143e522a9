/*
 * Defines the "settings" log category that the header declares.
 */
#include "app/settings/SettingsLog.h"

PELLANS_LOG(lcSettings, "settings")
