#pragma once

#include <string>

// Registering the service, for the installer: the path it registers is this
// program's own, quoted as the service control manager needs it, so no
// command line is assembled by a script.
//   brontavia-service /install     checks that only administrators can
//       change its folder, registers BrontaviaTunnel (automatic,
//       LocalSystem, restarted after a failure) or points an older
//       registration at this program, starts it and waits until it serves
//   brontavia-service /uninstall   stops and removes the service, takes down
//       the tunnel it raised, and removes its Data folder
//   brontavia-service /verify      prints the install folder's owner and
//       access list, and whether the service would run from it, then
//       whether it would run WireGuard for Windows' wireguard.exe and wg.exe
//       (their folder, their signatures); fails on either refusal
namespace serviceinstall {

inline constexpr wchar_t kName[] = L"BrontaviaTunnel";
inline constexpr wchar_t kDisplayName[] = L"Brontavia VPN tunnel";

// The folder of this program, without a trailing separator.
std::wstring ownFolder();

int install();
int uninstall();
int verify();

} // namespace serviceinstall
