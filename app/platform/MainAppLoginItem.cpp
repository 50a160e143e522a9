/*
 * Implements LoginItem as a desktop entry file in an autostart folder. registerItem() writes the
 * text built by entryText() and execValue() through QSaveFile, and unregisterItem() deletes the
 * file. status() reads the file back and reports 1 unless it is missing, unreadable or switched
 * off. The folder, program path and folder opener are injected, and the default constructor
 * supplies the config location, the running executable and the desktop's URL handler.
 */
#include "app/platform/MainAppLoginItem.h"

#include "core/support/Logging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

PELLANS_LOG(lcLoginItem, "loginitem")

namespace pellans {

namespace {

QString autostartFolder() {
    // Honours $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart"_s;
}

// Whether the entry's text switches it off. Only the main group counts, and only the exact
// values that the desktop-entry format allows for booleans.
bool switchedOff(const QByteArray& text) {
    // Starts outside any group, so keys before the first header are ignored, as are keys under
    // headers such as "[Desktop Action x]".
    bool inMainGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || line.startsWith('#') || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // The comparison is exact, so "Hidden=True" or "X-GNOME-Autostart-enabled=0" leaves the
        // entry enabled.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

MainAppLoginItem::MainAppLoginItem()
    : MainAppLoginItem(autostartFolder(), QCoreApplication::applicationFilePath(),
                       [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

MainAppLoginItem::MainAppLoginItem(QString folder, QString program, OpenUrl openFolder)
    : folder_(std::move(folder))
    , program_(std::move(program))
    , openFolder_(std::move(openFolder)) {}

QString MainAppLoginItem::fileName() {
    return QString::fromLatin1(bundleIdentifier) + u".desktop"_s;
}

QString MainAppLoginItem::filePath() const {
    return folder_ + u'/' + fileName();
}

int MainAppLoginItem::status() const {
    QFile file(filePath());
    // An unreadable file counts as not registered, the same as a missing one.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return switchedOff(file.readAll()) ? 0 : 1;
}

QString MainAppLoginItem::execValue(const QString& program) {
    // Two layers, undone in this order by a reader: the string escapes of every value
    // ("\\", "\n", ...), then the quoting of Exec arguments, in which '"', '`', '$' and
    // '\' are escaped with a backslash. A literal "%" is "%%" anywhere in Exec.
    QString quoted;
    // First layer: for "/opt/a"b%c" this pass yields /opt/a\"b%%c, and the second pass then
    // doubles the backslash, giving "/opt/a\\"b%%c".
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        // The '%' is appended before its duplicate, so each single '%' becomes "%%".
        if (c == u'%')
            quoted += u'%';
    }
    // Spaces need no escape because the whole value is quoted.
    QString value = u"\""_s;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            value += u"\\\\"_s;
            break;
        case u'\n':
            value += u"\\n"_s;
            break;
        case u'\t':
            value += u"\\t"_s;
            break;
        case u'\r':
            value += u"\\r"_s;
            break;
        default:
            value += c;
        }
    }
    return value + u'"';
}

QByteArray MainAppLoginItem::entryText(const QString& program) {
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Pellans\n"
                             "Exec=") +
           execValue(program).toUtf8() + QByteArrayLiteral("\nTerminal=false\n");
}

void MainAppLoginItem::registerItem() {
    if (!QDir().mkpath(folder_))
        throw LoginItemError(u"Could not create the folder %1."_s.arg(folder_));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier entry untouched.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        throw LoginItemError(u"Could not write %1: %2"_s.arg(filePath(), file.errorString()));
    file.write(entryText(program_));
    if (!file.commit())
        throw LoginItemError(u"Could not write %1: %2"_s.arg(filePath(), file.errorString()));
}

void MainAppLoginItem::unregisterItem() {
    QFile file(filePath());
    // QFileInfo::exists follows links, so a dangling symlink reads as absent and needs the
    // isSymLink test to be removed.
    if (!QFileInfo::exists(filePath()) && !QFileInfo(filePath()).isSymLink())
        return;
    if (!file.remove())
        throw LoginItemError(u"Could not remove %1: %2"_s.arg(filePath(), file.errorString()));
}

void MainAppLoginItem::openSystemSettings() {
    // A failure to create the folder is ignored here. Only the opener's failure is logged.
    QDir().mkpath(folder_);
    if (!openFolder_(QUrl::fromLocalFile(folder_)))
        qCWarning(lcLoginItem) << "Opening the autostart folder failed:" << folder_;
}

} // namespace pellans
