/*
 * Builds the list of applications by walking the folders and parsing each entry found there.
 * folders() yields the search order, installed() walks it and passes each file's bytes to read(),
 * and read() turns the text into an application or rejects it. The folder order carries meaning:
 * when two folders hold the same id, installed() takes the earlier one.
 */
#include "models/desktop_apps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace desktopapps {

namespace {

// A .desktop file worth reading is small; anything larger is not one.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// The value's escapes as desktop entry files write them (\s, \n, \t, \r, \\).
QString unescaped(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing after it to escape, so it is kept as it
        // stands.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar next = value[++i];
        // Other characters stand for themselves, which also covers the escaped backslash. The
        // index has already moved past it, so \\s gives a backslash and an s, not a space.
        plain += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return plain;
}

} // namespace

std::optional<DesktopApp> read(const QString &id, const QByteArray &text, const QString &locale)
{
    // "de_DE" gives "de"; a locale without an underscore, such as "en", is its own language.
    const QString language = locale.section(u'_', 0, 0);
    QString name;
    QString localName;
    int localRank = 0; // 2: the whole locale, 1: its language
    QString icon;
    QString type;
    bool hidden = false;
    bool inEntry = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups in the file can carry Name and Icon keys too; leaving the flag false
            // there keeps them from overwriting the application's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Below 1 covers both a line without "=" (-1) and one with nothing before it (0).
        if (!inEntry || line.startsWith(u'#') || equals < 1)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        // The ranks make the order of lines irrelevant: for de_DE, a Name[de] read after
        // Name[de_DE] is ignored, while the other way round the fuller match replaces it.
        if (key == QLatin1String("Name"))
            name = value;
        else if (key == QStringLiteral("Name[%1]").arg(locale) && localRank < 2)
            localName = value, localRank = 2;
        else if (key == QStringLiteral("Name[%1]").arg(language) && localRank < 1)
            localName = value, localRank = 1;
        else if (key == QLatin1String("Icon"))
            icon = value;
        else if (key == QLatin1String("Type"))
            type = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
            hidden = true;
    }
    if (type != QLatin1String("Application") || hidden || name.isEmpty())
        return std::nullopt;
    return DesktopApp{id, localName.isEmpty() ? name : localName, icon};
}

QStringList folders()
{
    QStringList roots;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    roots << (home.startsWith(u'/') ? home : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (dir.startsWith(u'/'))
            roots << dir;
    // These come last, so an id that the session's own folders also hold is taken from there.
    for (const QString &exports : {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share"),
                                   QStringLiteral("/var/lib/flatpak/exports/share")})
        roots << exports;
    QStringList result;
    for (const QString &root : roots) {
        // Cleaning makes "/usr/share/" and "/usr/share" one spelling, so the check below drops the
        // repeat.
        const QString folder = QDir::cleanPath(root + QStringLiteral("/applications"));
        if (!result.contains(folder))
            result << folder;
    }
    return result;
}

QList<DesktopApp> installed(const QStringList &folders, const QString &locale)
{
    QList<DesktopApp> apps;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // "kde/konsole.desktop" below the folder becomes "kde-konsole.desktop".
            const QString id = QDir(folder).relativeFilePath(path).replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // The first folder's entry stands, even one that hides itself.
            seen.insert(id);
            QFile file(path);
            if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<DesktopApp> app = read(id, file.readAll(), locale))
                apps << *app;
        }
    }
    std::sort(apps.begin(), apps.end(), [](const DesktopApp &a, const DesktopApp &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        // Ids are unique here, so equal names still get a fixed order that does not depend on how
        // the directories were iterated.
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return apps;
}

} // namespace desktopapps
