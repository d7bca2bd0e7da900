#pragma once

#include "service/linux/peer_identity.h"
#include "tunnel_protocol/tunnel_request.h"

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

// The action a command needs: the settings' own for "Always require VPN"
// and "Allow local network", one for the apps a user keeps outside the VPN
// (so that an administrator may allow the tunnel and not those), the
// tunnel's for everything else.
const char *polkitAction(tunnel::Command command);

PolkitVerdict polkitAllows(const PeerIdentity &caller, const char *action, std::string *why);
