#pragma once

#include "service/linux/peer_identity.h"

#include <string>

// Whether polkit allows the caller's process the tunnel's action without
// asking anyone (pkcheck, never interactive, within a time limit). The
// process is named as it was at the connect: its pid, its start time and the
// socket's peer uid; and once polkit has answered, the process must still be
// that one, or the answer is about someone else and counts for nothing.
enum class PolkitVerdict {
    allowed,
    refused,     // polkit's no; or the caller is gone, or no longer who connected
    unreachable, // polkit could not be asked (not installed, no answer in time, an error)
};

// The actions the package's polkit file declares: the tunnel and its kill
// switch; and the apps a user keeps outside the VPN, an action of its own so
// that an administrator may allow the one and not the other.
inline constexpr char kTunnelAction[] = "org.brontavia.vpn.tunnel";
inline constexpr char kOutsideAction[] = "org.brontavia.vpn.outside";

PolkitVerdict polkitAllows(const PeerIdentity &caller, std::string *why, const char *action = kTunnelAction);
