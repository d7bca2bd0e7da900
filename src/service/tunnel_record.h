#pragma once

#include "service/caller.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the tunnel service writes down about a tunnel it raised, where only
// the service may read or change it (Linux: "<name>.raised" in the root-only
// run folder; Windows: "Brontavia.raised" in the service's Data folder). One
// "key=value" per line, read with either line ending:
//   owner=<account>   the account that raised it: only it (or an
//                     administrator) may change it; a uid or a SID
//   index=<n>         the interface's index once it exists (Linux)
//   kind=<kind>       its link kind: "wireguard" or "tun" (Linux)
//   table=<n>         the mark and routing table wg-quick gave a full tunnel
//   port=<n>          the port the tunnel sends from
//   adapter=<luid>    the tunnel adapter's LUID (Windows)
//   endpoints=<a:p,...>   the endpoints, pinned to addresses at the up
//   guard=on          the kill switch holds, with the rules below:
//   guard-endpoints=<a:p,...>  the tunnel's own packets to these pass
//   guard-table= guard-port= guard-adapter=   how they are told (none: anything
//                     to the endpoints' ports, while the tunnel is raised)
//   guard-agents=<a:p,...>     TCP to these passes (a location change)
// Nothing of an interface is touched unless its index and kind are still the
// recorded ones: another program's interface that took the name meanwhile
// (a container bridge, another VPN's tun) is left alone.
namespace service {

using tunnel::AddressPort;

// How the firewall tells the tunnel's own encrypted packets from anyone
// else's. Zero: not known (yet).
struct TunnelTraffic {
    unsigned fwmark = 0;        // Linux: the mark wg-quick gives a full tunnel's packets, and its table
    unsigned listenPort = 0;    // Linux: the port the tunnel sends from
    std::uint64_t adapter = 0;  // Windows: the tunnel adapter's LUID
    std::vector<AddressPort> endpoints; // as WireGuard reports them; not part of the rules
    bool known() const { return fwmark != 0 || listenPort != 0 || adapter != 0; }
    bool sameMarks(const TunnelTraffic &other) const
    {
        return fwmark == other.fwmark && listenPort == other.listenPort && adapter == other.adapter;
    }
};

// Sockets the user chose to keep outside the tunnel (Linux: the sockets of
// one cgroup, by its path as nft resolves it, under /sys/fs/cgroup, and its
// depth in the cgroup hierarchy). They are the system's now, never recorded:
// the rules are made again whenever they change.
struct OutsideGroup {
    std::string path;
    unsigned level = 0;
    bool operator==(const OutsideGroup &) const = default;
};

// What the kill switch lets out besides what always passes (loopback, the
// tunnel's interface, DHCP, neighbour discovery). The record keeps the
// tunnel's part (the first three); the settings' parts are added to it from
// the settings (Intents) each time the rules go in.
struct Rules {
    std::vector<AddressPort> endpoints; // the tunnel's own packets to these
    TunnelTraffic traffic;              // told by this; not known: anything to their ports
    std::vector<AddressPort> agents;    // TCP to these: the next host's agent in a change
    // "Always require VPN": TCP to these (the service API, the public-IP
    // lookup, the catalogue's agents), and name lookups from the service's
    // own socket alone.
    std::vector<AddressPort> services{};
    bool serviceLookups = false;
    // "Allow local network": the prefixes of the links the machine is on
    // ("192.168.1.0/24", "fe80::/64"), their broadcast and local discovery.
    bool localNetwork = false;
    std::vector<std::string> localPrefixes{};
    // Everything from these passes, wherever it goes (apps outside the VPN).
    std::vector<OutsideGroup> outside{};
    bool operator==(const Rules &other) const
    {
        return endpoints == other.endpoints && traffic.sameMarks(other.traffic) && agents == other.agents
            && services == other.services && serviceLookups == other.serviceLookups
            && localNetwork == other.localNetwork && localPrefixes == other.localPrefixes
            && outside == other.outside;
    }
};

// The two settings that hold beside the tunnel, kept by the service where
// only it may read or change them ("intents": in the state folder on Linux,
// the Data folder on Windows), one "key=value" a line:
//   lockdown=on  lockdown-owner=<account>        "Always require VPN"
//   local-network=on  local-network-owner=<account>   "Allow local network"
//   hosts=<a:p,...>   the catalogue's agents the window last handed
struct Intents {
    bool lockdown = false;
    Account lockdownOwner;
    bool localNetwork = false;
    Account localNetworkOwner;
    std::vector<AddressPort> hosts;
    bool any() const { return lockdown || localNetwork; }
};
Intents readIntents(const std::string &text);
std::string intentsText(const Intents &intents);

struct TunnelRecord {
    // The owner; no account when it cannot be read (an earlier version's
    // record, a broken write): then only an administrator may act.
    Account owner;
    std::optional<int> index;
    std::string kind;
    TunnelTraffic traffic;
    std::vector<AddressPort> endpoints;
    std::optional<Rules> guard; // the kill switch's rules, while it holds
};

TunnelRecord readTunnelRecord(const std::string &text);
std::string tunnelRecordText(const TunnelRecord &record);

// "a:p,b:p" and back; items that are not ADDRESS:PORT are skipped.
std::vector<AddressPort> readAddressList(const std::string &text);
std::string addressListText(const std::vector<AddressPort> &list);

// An interface's index and link kind.
struct LinkIdentity {
    int index = 0;
    std::string kind;
};

} // namespace service
