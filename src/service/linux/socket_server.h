#pragma once

#include <optional>
#include <string>
#include <vector>

// The tunnel service: brontavia-tunnel serve. It listens on a Unix socket
// that anyone may reach and serves every caller at once: the main loop only
// accepts and reads, each whole request is served on a thread of its own,
// and the kill switch is watched on another (ruleset_watch.h), so a caller
// that stalls, or a polkit that is slow, holds nobody but that caller. Who a
// caller is, is fixed when it connects (peer_identity.h); how many
// connections an account may hold, by caller_admission.h.
//
// Who may ask: anyone for the status; for a change, root, or a caller polkit
// authorises for org.brontavia.vpn.tunnel (org.brontavia.vpn.settings for
// "Always require VPN" and "Allow local network"), asked about the caller's own
// process (its pid, start time and uid as they were at the connect, and
// still so once polkit has answered); where polkit cannot be asked, nobody.
// The rest is the policy's (service/tunnel_policy.h): a tunnel's owner is
// recorded at its up, and only that account (or root) may change it. Commands
// run one at a time; one whose caller has gone or stopped waiting is dropped.
//
// Apps outside the VPN (outside_apps.h): a caller reads and sets its own
// list and moves its own process out; set and launch need polkit's yes for
// org.brontavia.vpn.outside. The cgroups are followed on a thread of their
// own, and every change makes the rules again.
namespace tunnelserver {

struct Options {
    std::string socketPath; // where to listen when systemd hands over no socket
    int inheritedSocket = -1; // the socket systemd listens on for us
    std::optional<std::string> state; // where the record outlives a reboot (state_folder.h)
    std::vector<std::string> serviceUrls; // what "Always require VPN" lets the window reach
    std::string cgroups; // root's choice of where apps outside the VPN are followed (cgroup_place.h)
};

// The socket the window asks, in the package's installation.
inline constexpr char kSocketPath[] = "/run/brontavia/tunnel.sock";

// Runs until killed; answers the exit code when it cannot start.
int serve(const Options &options);

} // namespace tunnelserver
