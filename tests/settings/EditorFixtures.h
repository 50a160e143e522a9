#pragma once

#include "tests/settings/SettingsFixtures.h"

#include "app/platform/Display.h"
#include "app/platform/LoginItem.h"
#include "app/platform/UpdateChecker.h"
#include "core/app/AppCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellans::test {

// A login item whose status the test sets; registering and removing may be refused, and
// when they succeed they set the status the test asks for.
class FakeLoginItem : public LoginItem {
public:
    struct Log {
        int code = 0;
        std::optional<QString> refusal;
        // The code a successful registration leaves behind.
        int codeAfterRegister = 1;
        int registers = 0;
        int unregisters = 0;
        int opens = 0;
    };

    explicit FakeLoginItem(std::shared_ptr<Log> log)
        : log_(std::move(log)) {}

    int status() const override { return log_->code; }
    void registerItem() override {
        ++log_->registers;
        if (log_->refusal)
            throw LoginItemError(*log_->refusal);
        log_->code = log_->codeAfterRegister;
    }
    void unregisterItem() override {
        ++log_->unregisters;
        if (log_->refusal)
            throw LoginItemError(*log_->refusal);
        log_->code = 0;
    }
    void openSystemSettings() override { ++log_->opens; }

private:
    std::shared_ptr<Log> log_;
};

// An updater that starts or refuses as told, and whose automatic-checks flag may refuse to
// change.
class FakeUpdateChecker : public UpdateChecker {
public:
    std::optional<QString> startRefusal;
    bool canCheck = true;
    bool automatic = false;
    bool refusesAutomaticChange = false;
    int checks = 0;

    void start() override {
        if (startRefusal)
            throw UpdateError(*startRefusal);
    }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        if (refusesAutomaticChange || on == automatic)
            return;
        automatic = on;
        Q_EMIT automaticallyChecksForUpdatesChanged(on);
    }
    void checkForUpdates() override { ++checks; }
    QString feedDomain() const override { return QStringLiteral("updates.pellans.example"); }
};

// The connected displays, as the test sets them.
class FakeDisplayList : public DisplayList {
public:
    explicit FakeDisplayList(QList<Display> displays = {})
        : displays_(std::move(displays)) {}
    QList<Display> displays() const override { return displays_; }

private:
    QList<Display> displays_;
};

// Every command the editors sent, in order.
struct SentCommands {
    QList<AppCommand> commands;
    std::function<void(AppCommand)> run() {
        return [this](AppCommand command) { commands.append(std::move(command)); };
    }
};

inline void expectMove(const AppCommand& command, std::set<qint64> from, qint64 to,
                       SourceName among) {
    const auto* move = std::get_if<AppCommand::Move>(&command.value);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->fromOffsets, from);
    EXPECT_EQ(move->toOffset, to);
    EXPECT_EQ(move->among, among);
}

inline void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Opens a tool button's menu with a click and clicks the action with `text` in it. The
// menu runs its own event loop, so the pick happens from inside it.
inline void chooseFromMenu(QToolButton* button, const QString& text) {
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == text && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                picked = true;
                return;
            }
        }
        menu->close();
    });
    click(button);
    EXPECT_TRUE(picked) << "no enabled action " << text.toStdString();
}

// Opens a picker's list and clicks the option with `text`, as the user does.
inline void choose(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseMove(list->viewport(), item.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    if (picker->view()->isVisible())
        picker->hidePopup();
}

inline QStringList optionTexts(const QComboBox* picker) {
    QStringList texts;
    for (int index = 0; index < picker->count(); ++index)
        texts.append(picker->itemText(index));
    return texts;
}

// Snapshots for review, beside the test program; nothing compares their pixels.
inline QString snapshotFolder() {
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/snapshots/settings");
    QDir().mkpath(folder);
    return folder;
}

inline QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

inline QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x26, 0x26, 0x28);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xee, 0xee, 0xf0);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

inline void saveSnapshot(QWidget& window, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(snapshotFolder() + u'/' + name + QStringLiteral(".png")))
        << name.toStdString();
}

} // namespace pellans::test
