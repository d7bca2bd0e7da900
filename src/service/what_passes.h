#pragma once

#include "service/tunnel_record.h"

#include <optional>
#include <string>
#include <vector>

// What passes the kill switch, as one list of rows both platforms' firewalls
// are made from: the Linux nftables script (linux/nft_rules) and the Windows
// filter list (windows/wfp_rules). Everything not in the list is blocked.
// Rows are in the order they are weighed: a drop row stops what a later pass
// row would let through (DNS to a local resolver, before the local network).
//
// A new kind of exception is one more Kind, the row(s) describe() adds for
// it, and one case in each platform's renderer.
namespace whatpasses {

enum class Kind {
    loopback,           // anything on the loopback interface
    tunnelInterface,    // anything that leaves by the tunnel's interface
    tunnelPackets,      // the tunnel's own encrypted packets to an endpoint
    agent,              // TCP to the next host's agent, during a location change
    service,            // "Always require VPN": TCP to the service API, the IP lookup, an agent
    serviceLookup,      // "Always require VPN": DNS from the service's own socket
    dhcp,               // DHCP and DHCPv6 from the system's DHCP client
    neighbourDiscovery, // IPv6 router and neighbour discovery, on the link
    localDns,           // "Allow local network": DNS to a resolver on the link stays out
    localPrefix,        // "Allow local network": a prefix the machine is on, both ways
    localBroadcast,     // "Allow local network": the limited broadcast
    localDiscovery,     // "Allow local network": mDNS, SSDP, LLMNR multicast
    outsideApp,         // an app the user keeps outside the VPN: anything its sockets send
};

enum class Verdict { pass, drop };
enum class Family { both, v4, v6 };
enum class Protocol { any, tcp, udp, icmpv6 };
// Who may send it: anyone; the tunnel's own program (its mark or port on
// Linux, its service account on Windows); the system's DHCP client; the
// tunnel service itself (its socket mark on Linux, its account on Windows);
// the sockets of one app outside the VPN (its cgroup on Linux).
enum class Sender { anyone, tunnel, dhcpClient, service, app };

struct Row {
    Kind kind;
    Verdict verdict = Verdict::pass;
    Family family = Family::both;
    Protocol protocol = Protocol::any;
    std::vector<std::string> to{};  // addresses or prefixes ("fe80::/10"), one family; empty: anywhere
    std::vector<unsigned> toPorts{}; // TCP or UDP destination ports; empty: any
    std::optional<unsigned> fromPort{}; // TCP or UDP source port
    std::vector<unsigned> icmpTypes{}; // ICMPv6 types; empty: any
    Sender sender = Sender::anyone;
    bool inbound = false; // also let in from there (where the firewall weighs what comes in)
    service::OutsideGroup app; // Sender::app: whose sockets
    bool operator==(const Row &) const = default;
};

// The ports of local discovery: mDNS, SSDP, LLMNR.
inline constexpr unsigned kMdnsPort = 5353;
inline constexpr unsigned kSsdpPort = 1900;
inline constexpr unsigned kLlmnrPort = 5355;
inline constexpr unsigned kDnsPort = 53;

// The rows for these rules, in order.
std::vector<Row> describe(const service::Rules &rules);

// Whether an address or prefix text is IPv6 (it holds a colon).
bool isIpv6(const std::string &addressOrPrefix);

// "10.1.2.3/24" → "10.1.2.0/24", "fe80::1/64" → "fe80::/64": the prefix a
// link's address is on; nothing when the text is not an address and length.
std::optional<std::string> networkOf(const std::string &address, unsigned length);

} // namespace whatpasses
