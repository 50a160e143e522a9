#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellans::test {

// A settings file of its own in a temporary folder, in the format the application uses on
// Linux; reopen() reads it back from disk as the next launch would.
class TempSettings {
public:
    TempSettings() {
        EXPECT_TRUE(dir_.isValid());
        reopen();
    }

    QSettings* get() const { return settings_.get(); }
    QSettings& operator*() const { return *settings_; }
    QSettings* operator->() const { return settings_.get(); }

    void reopen() {
        if (settings_)
            settings_->sync();
        settings_.reset();
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("settings.conf")),
                                                QSettings::IniFormat);
    }

    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace pellans::test
