#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Which desktop application a systemd unit of a user's session runs, and
// whose session it is. Desktops that follow systemd's naming start each
// application in a unit of its own:
//   app[-<launcher>]-<ApplicationID>-<RANDOM>.scope   (GNOME, KDE, Flatpak)
//   app[-<launcher>]-<ApplicationID>[@<RANDOM>].service
// where ApplicationID is the desktop-file id without ".desktop", with
// systemd's escaping ("-" becomes "\x2d"), so the unit's own dashes split it.
// The units live in the user's manager, under
//   user.slice/user-<UID>.slice/user@<UID>.service/.../
// whose upper folders only root makes: the uid in that path is the owner.
namespace appscope {

// The desktop-file ids (with ".desktop") a unit's name may stand for: the
// launcher-less reading first. Nothing when the name is not an app unit.
std::vector<std::string> desktopIds(const std::string &unitName);

// systemd's unit-name escaping undone ("\x2d" -> "-"); nothing when the
// name holds a broken or unsafe escape.
std::optional<std::string> unescaped(const std::string &text);

// The uid a cgroup path under the cgroup file system's root belongs to
// ("user.slice/user-1000.slice/user@1000.service/app.slice/x.scope" -> 1000):
// the user's manager's folder and its slice must agree. Nothing elsewhere.
std::optional<uid_t> sessionOwner(const std::string &path);

// A desktop-file id as the lists hold it: "org.gnome.Terminal.desktop",
// letters, digits, "_", "-" and ".", at most 255 bytes.
bool desktopId(const std::string &text);

} // namespace appscope
