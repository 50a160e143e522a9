#pragma once

#include "tests/testsupport/Printers.h"

#include "app/settings/SettingsPage.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

namespace pellans {

inline void PrintTo(SettingsPage page, std::ostream* out) {
    *out << rawValue(page).toStdString();
}

} // namespace pellans

namespace pellans::test {

// A settings file of its own in a temporary folder, removed with the fixture.
class TemporaryDefaults {
public:
    TemporaryDefaults()
        : settings_(std::make_unique<QSettings>(folder_.filePath(QStringLiteral("defaults.ini")),
                                                QSettings::IniFormat)) {}

    QSettings* get() const { return settings_.get(); }
    QSettings* operator->() const { return settings_.get(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace pellans::test
