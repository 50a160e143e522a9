#include "tests/e2e/TimerCensus.h"

#include "app/BuildConfig.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The application object as the program makes it (app/shell/main.cpp), on the X display the
// test's wrapper started; the timer census follows every object from the start.
int main(int argc, char** argv) {
    pellans::test::TimerCensus::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));

    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Pellans"_s);
    QApplication::setApplicationVersion(QString::fromUtf8(pellans::buildconfig::version));
    QApplication::setDesktopFileName(u"org.pellans.Pellans"_s);
    QApplication::setQuitOnLastWindowClosed(false);

    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
