#pragma once

#include "app/platform/LoginItem.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace pellans {

// The running program as an XDG autostart entry: the desktop session starts every entry of
// $XDG_CONFIG_HOME/autostart when the user logs in. Registering writes the entry
// org.pellans.Pellans.desktop there, atomically; unregistering removes it. The entry
// counts as enabled while it exists and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, which the desktops' startup settings write); Linux has
// no approval step, so the status is 1 or 0.
class MainAppLoginItem final : public LoginItem {
public:
    using OpenUrl = std::function<bool(const QUrl&)>;

    // The entry of the running program in the user's autostart folder.
    MainAppLoginItem();
    // The entry of `program` in `folder`; `openFolder` shows a folder to the user.
    MainAppLoginItem(QString folder, QString program, OpenUrl openFolder);

    int status() const override;
    void registerItem() override;
    void unregisterItem() override;
    // Opens the autostart folder (created when missing) in the file manager.
    void openSystemSettings() override;

    // The entry's file.
    QString filePath() const;

    // The entry's file name.
    static QString fileName();
    // The Exec value that starts `program` without arguments: quoted, with the characters
    // that desktop entries reserve escaped, so that any path survives.
    static QString execValue(const QString& program);
    // The whole entry that starts `program`.
    static QByteArray entryText(const QString& program);

private:
    QString folder_;
    QString program_;
    OpenUrl openFolder_;
};

} // namespace pellans
