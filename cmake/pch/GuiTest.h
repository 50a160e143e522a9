// Precompiled for the desktop application's test programs.
#include "Gui.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
