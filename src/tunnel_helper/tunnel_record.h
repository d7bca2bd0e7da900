#pragma once

#include <optional>
#include <string>

// What the tunnel service writes down about a tunnel it raised, in the
// root-only run folder as "<name>.raised", one "key=value" per line:
//   owner=<uid>     the account that raised it; only it (or root) may change it
//   index=<n>       the interface's index once it exists
//   kind=<kind>     its link kind: "wireguard" (kernel) or "tun" (wireguard-go)
//   table=<n>       the routing table wg-quick gave a full tunnel (0: none)
// Nothing of an interface is touched unless its index and kind are still the
// recorded ones: another program's interface that took the name meanwhile
// (a container bridge, another VPN's tun) is left alone.
struct TunnelRecord {
    unsigned owner = 0;
    std::optional<int> index;
    std::string kind;
    unsigned table = 0;
};

// The record as written; an earlier version's record ("raised") reads as
// one raised by root.
TunnelRecord readTunnelRecord(const std::string &text);
std::string tunnelRecordText(const TunnelRecord &record);

// The link kinds a tunnel of ours can have.
bool tunnelKind(const std::string &kind);

// An interface's index and link kind. The service reads them over netlink
// (netlink_link.h); readLinkIdentity() reads them from what `ip -details
// -json link show dev NAME` prints, or nothing when the text is not that.
struct LinkIdentity {
    int index = 0;
    std::string kind;
};
std::optional<LinkIdentity> readLinkIdentity(const std::string &json);
