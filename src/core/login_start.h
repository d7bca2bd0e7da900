#pragma once

#include "core/result.h"

#include <QLatin1StringView>
#include <QString>

// Starting the client with the user's session, in the tray without its
// window. On Linux an XDG autostart entry in the user's own config folder;
// on Windows the per-user Run entry. Each platform's half is in its folder.
namespace loginstart {

// The argument the session starts the client with.
inline constexpr QLatin1StringView kInTrayArgument{"--in-tray"};

bool isEnabled();

// Adds the entry, which starts program with kInTrayArgument, or removes it.
Result<> setEnabled(bool enabled, const QString &program);

} // namespace loginstart
