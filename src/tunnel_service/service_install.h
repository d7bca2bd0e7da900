#pragma once

// Registering the service, for the installer: the path it registers is this
// program's own, quoted as the service control manager needs it, so no
// command line is assembled by a script.
//   brontavia-service /install     registers BrontaviaTunnel (automatic,
//       LocalSystem) or points an older registration at this program, then
//       starts it
//   brontavia-service /uninstall   takes down every tunnel the service
//       raised, stops and removes the service, and removes its folder
namespace serviceinstall {

inline constexpr wchar_t kName[] = L"BrontaviaTunnel";
inline constexpr wchar_t kDisplayName[] = L"Brontavia VPN tunnel";

int install();
int uninstall();

} // namespace serviceinstall
