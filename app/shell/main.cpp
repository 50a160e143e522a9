#include "app/BuildConfig.h"
#include "app/settings/AppIcon.h"
#include "app/shell/AppShell.h"
#include "app/shell/ShellLog.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/Storage.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace pellans::shell;

int main(int argc, char** argv) {
    // The Notch is an X11 panel (a dock that lets clicks through by its input shape); a
    // Wayland session runs it through XWayland. A platform the user names is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));

    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Pellans"_s);
    QApplication::setApplicationVersion(QString::fromUtf8(pellans::buildconfig::version));
    QApplication::setDesktopFileName(u"org.pellans.Pellans"_s);
    QApplication::setWindowIcon(pellans::appIconFromResources());
    // There is no main window: closing Settings leaves the Notch running.
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per store: a second start hands its arguments (the browser's Linear
    // callback, or none, which brings Settings up) to the running one and ends.
    const Environment environment = processEnvironment();
    SingleInstance instance(dataFolder(environment, BuildConfiguration::current()));
    switch (instance.start(QApplication::arguments().mid(1))) {
    case SingleInstance::Role::first:
        break;
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::failed:
        qCCritical(lcApp) << "Pellans already runs, but it did not take this start's arguments";
        return 1;
    }

    AppShell shell(AppShell::system());
    shell.takeStartsFrom(instance);
    // Launching runs on the first turn of the event loop, when the application is up.
    QTimer::singleShot(0, &shell, &AppShell::launch);
    const int status = QApplication::exec();
    shell.defaults().sync();
    return status;
}
