#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop applications installed for the user, as the XDG application
// folders list them: one .desktop file each, named by its desktop-file id
// (its path under an "applications" folder, "/" turned into "-"; the first
// folder that has an id wins, so the user's own copy hides the system's).
// Entries that hide themselves (NoDisplay, Hidden) and those that are not
// applications are left out.
struct DesktopApp {
    QString id;   // "org.gnome.Terminal.desktop"
    QString name; // in the user's language where the entry has it
    QString icon; // a theme icon's name or an absolute path; may be empty
    bool operator==(const DesktopApp &) const = default;
};

namespace desktopapps {

// One entry's [Desktop Entry] values; nothing when it is not an application
// to show. locale: "de_DE", "pt_BR", "en".
std::optional<DesktopApp> read(const QString &id, const QByteArray &text, const QString &locale);

// The application folders in XDG order: $XDG_DATA_HOME (or ~/.local/share),
// then $XDG_DATA_DIRS (or /usr/local/share:/usr/share), and the Flatpak
// exports where the session does not list them.
QStringList folders();

// Every application in those folders, sorted by name.
QList<DesktopApp> installed(const QStringList &folders, const QString &locale);

} // namespace desktopapps
