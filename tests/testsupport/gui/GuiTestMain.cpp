#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The shared main of the desktop layer's test programs: a widget application on the
// offscreen platform, unless a test program sets up a display of its own.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
