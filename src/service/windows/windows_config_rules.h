#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <string>

// What the Windows tunnel service accepts beyond the shared reader's rules.
// WireGuard for Windows names its service, its files and its adapter after
// the tunnel, and reads a configuration a little differently from wg-quick,
// so the service narrows both.
namespace tunnel {

inline constexpr const char *kWindowsTunnelName = kTunnelName;
inline Result<void, std::string> windowsTunnelName(const std::string &name) { return serviceTunnelName(name); }

// A name Windows reads as a device whatever follows its first dot: CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, in any case. Kept for anything that builds
// a file name on Windows from outside input.
bool windowsDeviceName(const std::string &name);

// The shared allow-list, then what only WireGuard for Windows would get
// wrong: "Table = off" (the tunnel would carry nothing while the window says
// connected; any table but "auto" means nothing there) and host names in DNS
// (which it turns into search suffixes for the whole machine). Answers the
// configuration in its one spelling, or "refused WireGuard configuration: <why>".
Result<std::string, std::string> checkedWindowsConfiguration(const std::string &text);

} // namespace tunnel
