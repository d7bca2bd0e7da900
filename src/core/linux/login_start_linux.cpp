/*
 * Turns the start at login on and off by writing or removing a desktop entry in the user's
 * autostart folder. The file's existence is the only state kept: isEnabled() looks for it without
 * reading it. Writing replaces the entry as a whole, so an update that fails leaves the earlier
 * one in place.
 */
#include "core/login_start.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace loginstart {

namespace {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/brontavia.desktop");
}

// One argument of an Exec line: quoted, with the characters the desktop
// entry format reserves inside quotes escaped, then escaped again as a
// string value; "%" is a field code unless doubled.
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Must follow the loop, so that the backslashes added there are doubled too: a$b becomes a\$b
    // and then a\\$b, and a single backslash in the path ends up as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

} // namespace

bool isEnabled()
{
    return QFile::exists(entryPath());
}

Result<> setEnabled(bool enabled, const QString &program)
{
    const QString path = entryPath();
    if (!enabled) {
        // Turning it off when there is no entry is a success.
        if (QFile::exists(path) && !QFile::remove(path))
            return failure(QStringLiteral("cannot remove ") + path);
        return success();
    }
    // A line break would end the Exec line and turn the rest of the path into a line of its own.
    if (program.contains(u'\n') || program.contains(u'\r'))
        return failure(QStringLiteral("the program's path holds a line break"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failure(QStringLiteral("cannot make the folder of ") + path);
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return failure(path + QStringLiteral(": ") + entry.errorString());
    // Both values go in through a single arg() call; with chained calls, a "%2" within the path
    // would be replaced as well.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Brontavia VPN\n"
                                        "Comment=Starts Brontavia VPN in the tray\n"
                                        "Exec=%1 %2\n"
                                        "Icon=org.brontavia.Brontavia\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(program), QString(kInTrayArgument));
    entry.write(text.toUtf8());
    // QSaveFile remembers a failed write, so commit() reports that too and leaves the old file
    // untouched.
    if (!entry.commit())
        return failure(path + QStringLiteral(": ") + entry.errorString());
    return success();
}

} // namespace loginstart
