#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The shared main of the core's test programs: one Qt application object for the
// event loop that coroutines, timers and sockets need.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
