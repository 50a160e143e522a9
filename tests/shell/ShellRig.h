#pragma once

// Fakes of everything outside the process that the application shell reaches, and a rig that
// composes the shell over them.

#include "app/platform/EscapeKeyGrab.h"
#include "app/platform/LoginItem.h"
#include "app/platform/UpdateChecker.h"
#include "app/shell/AppShell.h"
#include "core/persistence/JSONFileStore.h"

#include "tests/testsupport/Fakes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace pellans::test {

// What the fakes saw.
struct Record {
    int registrations = 0;
    int checkersMade = 0;
    int checkerStarts = 0;
    QList<QUrl> opened;
    int quits = 0;
    int heapTrims = 0;
    // The scheduler's network trigger, once the scheduler installed it.
    std::function<void(bool)> network;
};

class RecordingLoginItem final : public LoginItem {
public:
    explicit RecordingLoginItem(Record& record)
        : record_(record) {}
    int status() const override { return registered_ ? 1 : 0; }
    void registerItem() override {
        ++record_.registrations;
        registered_ = true;
    }
    void unregisterItem() override { registered_ = false; }
    void openSystemSettings() override {}

private:
    Record& record_;
    bool registered_ = false;
};

class RecordingUpdater final : public UpdateChecker {
public:
    explicit RecordingUpdater(Record& record)
        : record_(record) {}
    void start() override { ++record_.checkerStarts; }
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
    QString feedDomain() const override { return u"example.org"_s; }

private:
    Record& record_;
};

class QuietEscape final : public EscapeKeyGrab {
public:
    std::optional<QString> grab(std::function<void()>) override { return std::nullopt; }
    void ungrab() override {}
};

// Spins the event loop until the condition holds; a safety limit fails the test instead of
// hanging. The tests wait only for work that is already under way.
inline bool spinUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

inline int visibleTopLevels() {
    int count = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget* widget : widgets)
        count += widget->isVisible() ? 1 : 0;
    return count;
}

// A shell composed over the fakes. The login item is a fake unless `realLoginItem` is set.
class ShellRig {
public:
    // `supportFolder`: the normal run's data folder; none keeps the system's.
    explicit ShellRig(std::optional<QString> supportFolder = std::nullopt)
        : supportFolder_(std::move(supportFolder)) {}

    ~ShellRig() { shell.reset(); }

    shell::AppShell& compose(shell::Environment environment, shell::BuildConfiguration build = {},
                             bool realLoginItem = false) {
        shell::AppShell::Setup setup;
        if (realLoginItem)
            setup.loginItem = shell::AppShell::system().loginItem;
        else
            setup.loginItem = [this] { return std::make_unique<RecordingLoginItem>(record); };
        setup.environment = std::move(environment);
        setup.build = std::move(build);
        if (supportFolder_) {
            const QString support = *supportFolder_;
            setup.applicationSupport = [support] {
                return std::make_unique<JSONFileStore>(support);
            };
        }
        setup.transport = transport;
        setup.updateChecker = [this](HTTPTransport*, QSettings*) {
            ++record.checkersMade;
            return std::make_unique<RecordingUpdater>(record);
        };
        setup.network = [this](QObject*, std::function<void(bool)> changed) {
            record.network = std::move(changed);
        };
        setup.escapeGrab = [] { return std::make_unique<QuietEscape>(); };
        setup.openUrl = [this](const QUrl& url) {
            record.opened.append(url);
            return true;
        };
        setup.quit = [this] { ++record.quits; };
        setup.trimHeap = [this] { ++record.heapTrims; };
        shell = std::make_unique<shell::AppShell>(std::move(setup));
        return *shell;
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    Record record;
    std::unique_ptr<shell::AppShell> shell;

private:
    std::optional<QString> supportFolder_;
};

} // namespace pellans::test
