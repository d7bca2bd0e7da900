#pragma once

#include <string>

#include <windows.h>

// Registering the service, for the installer: the path it registers is this
// program's own, quoted as the service control manager needs it, so no
// command line is assembled by a script.
//   brontavia-service /install     checks that only administrators can
//       change its folder, registers BrontaviaTunnel (automatic,
//       LocalSystem, restarted after a failure, its controls for the
//       administrators alone) or points an older registration at this
//       program, starts it and waits until it serves
//   brontavia-service /uninstall   asks the service to take down the tunnel
//       it raised with its kill switch and to remove its Data folder, then
//       removes the service and the last of its filters
// Neither opens Data: only the service, as SYSTEM, does. Before the files of
// an upgrade are replaced, the installer asks the running service to
// prepare (kPrepareForUpgrade), and waits until it has stopped.
//   brontavia-service /verify      prints the install folder's owner and
//       access list, and whether the service would run from it, then
//       whether it would run WireGuard for Windows' wireguard.exe and wg.exe
//       (their folder, their signatures); fails on either refusal
namespace serviceinstall {

inline constexpr wchar_t kName[] = L"BrontaviaTunnel";
inline constexpr wchar_t kDisplayName[] = L"Brontavia VPN tunnel";

// The installer's requests to the running service, as service control codes
// (which the service manager lets only the administrators and SYSTEM send,
// once /install has set the service's access list): the service ends the
// command in hand, takes no other, and stops.
//   kPrepareForUpgrade: the tunnel, its record and its kill switch stay, for
//       the next version to carry on with
//   kPrepareForRemoval: the tunnel and its kill switch go, and so does Data
// brontavia.nsi sends the first by its number.
inline constexpr DWORD kPrepareForUpgrade = 128;
inline constexpr DWORD kPrepareForRemoval = 129;

// The folder of this program, without a trailing separator.
std::wstring ownFolder();

int install();
int uninstall();
int verify();

} // namespace serviceinstall
