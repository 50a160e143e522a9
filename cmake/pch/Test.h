// Precompiled for the core's test programs.
#include "Core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
