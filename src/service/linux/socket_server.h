#pragma once

#include <string>

// The tunnel service: brontavia-tunnel serve. It listens on a Unix socket
// that anyone may reach, reads each request through the protocol's one reader
// (the Windows service's frames), and answers one caller at a time.
//
// Who may ask: anyone for the status, which tells nothing secret; for a
// change, root, or a caller polkit authorises for org.brontavia.vpn.tunnel,
// asked about the caller's own process (its uid and pid from the socket, and
// its start time); where polkit cannot be asked, nobody. A tunnel's owner is
// recorded at its up, and only that account (or root) may change the tunnel
// afterwards.
//
// Between requests it keeps the kill switch: nftables tells it of every
// change to the ruleset, and rules that should hold and are gone or changed
// are put back at once, whether the window runs or not.
namespace tunnelserver {

struct Options {
    std::string socketPath; // where to listen when systemd hands over no socket
    int inheritedSocket = -1; // the socket systemd listens on for us
};

// The socket the window asks, in the package's installation.
inline constexpr char kSocketPath[] = "/run/brontavia/tunnel.sock";

// Runs until killed; answers the exit code when it cannot start.
int serve(const Options &options);

} // namespace tunnelserver
