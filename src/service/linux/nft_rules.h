#pragma once

#include "service/tunnel_record.h"
#include "service/what_passes.h"
#include "tunnel_protocol/tunnel_request.h"

#include <optional>
#include <string>
#include <vector>

// The kill switch's nftables rules: one table of our own ("inet brontavia")
// whose output chain drops every packet that does not leave through the
// tunnel. The exceptions: loopback; the tunnel's own encrypted packets to
// its endpoints; and what keeps the machine on its own link: DHCP (v4 and
// v6) from the system's DHCP client alone, and IPv6 router and neighbour
// discovery to link-local and multicast destinations alone. DNS to a resolver outside
// the tunnel stays blocked like everything else. Its forward chain holds
// what the machine routes for others (containers, virtual machines) to the
// same rule: through the tunnel or not at all. The interface is matched by
// name (oifname), so the rules stay valid, and keep blocking, after the
// interface is gone.
namespace killswitch {

using Endpoint = tunnel::AddressPort;

// Our table, as nft names it.
inline constexpr char kTable[] = "inet brontavia";

// The endpoints `wg show <interface> endpoints` printed ("<key>\t<ip>:<port>"
// per peer, "(none)" for a peer without one); nothing when a line is not in
// that form.
std::optional<std::vector<Endpoint>> parseWgEndpoints(const std::string &output);

// What tells the tunnel's own packets to an endpoint from anyone else's: the
// firewall mark wg-quick gives them in a full tunnel, else the port the
// tunnel sends from. Zero: not known.
struct TunnelTraffic {
    unsigned fwmark = 0;
    unsigned listenPort = 0;
};

// `wg show <interface> fwmark` ("off" or a number, 0x-prefixed hex or
// decimal); 0 for off, nothing when the output is neither.
std::optional<unsigned> parseWgFwmark(const std::string &output);
// `wg show <interface> listen-port`; nothing when it is not a port.
std::optional<unsigned> parseWgListenPort(const std::string &output);

// Everything the rules need of a raised tunnel, from one `wg show <interface>
// dump`: its first line is the interface's (private key, public key, listen
// port, fwmark), each further line a peer's (public key, preshared key,
// endpoint, allowed IPs, latest handshake, bytes in, bytes out, keepalive),
// tab-separated. Nothing when a line is not in that form. The output holds
// the private key: it is read here and never quoted.
struct WgDump {
    TunnelTraffic traffic;
    std::vector<Endpoint> endpoints;
};
std::optional<WgDump> parseWgDump(const std::string &output);

// The accounts whose sockets may send DHCP through the switch: root and the
// system's own DHCP clients' accounts where they exist (systemd-network,
// dhcpcd). A user who may bind the client port (a lowered
// ip_unprivileged_port_start) sends nothing out that way.
std::vector<unsigned> dhcpClientAccounts();

// The mark the tunnel service gives its own sockets (its name lookups under
// "Always require VPN"): setting a mark needs CAP_NET_ADMIN, so no user's
// program can give its packets this one.
inline constexpr unsigned kServiceMark = 0x62726e; // "brn"

// An nft script that replaces our table in one transaction with the rows of
// what passes (service/what_passes.h), in their order; everything else is
// dropped.
std::string ruleset(const std::string &interfaceName, const std::vector<whatpasses::Row> &rows,
                    const TunnelTraffic &traffic, const std::vector<unsigned> &dhcpAccounts = dhcpClientAccounts());

// An nft script that replaces our table in one transaction. With traffic
// not known (zero), anything may reach an endpoint's port: the rules a
// tunnel is raised behind, until it has its mark or port. agents: TCP
// destinations let out as well, for a connect that must reach a host's agent
// before its tunnel exists (a location change behind the switch).
std::string ruleset(const std::string &interfaceName, const std::vector<Endpoint> &endpoints,
                    const TunnelTraffic &traffic, const std::vector<Endpoint> &agents = {},
                    const std::vector<unsigned> &dhcpAccounts = dhcpClientAccounts());

// The match of one group of sockets: `socket cgroupv2 level N "path"`. nft
// turns the path into the cgroup's id as the rule goes in, so a cgroup made
// later needs the rule put in again.
std::string outsideMatch(const service::OutsideGroup &group);

// The route of apps outside the VPN beside a running tunnel: a table of its
// own ("inet brontavia-outside"), there whether or not the kill switch is.
//   - their packets carry the mark a full tunnel's policy routing skips
//     (wg-quick's), so they take the machine's own route; the mark goes on
//     the connection too, so the answers pass the reverse-path check;
//   - what leaves by another interface with one of the tunnel's own
//     addresses as its source (chosen before the mark re-routed it) takes
//     the address of the interface it leaves by;
//   - their name lookups to the tunnel's DNS servers go to the system's own
//     resolver instead.
struct OutsideRoute {
    std::vector<service::OutsideGroup> groups;
    std::string interfaceName;
    unsigned fwmark = 0;                      // 0: not a full tunnel; the main table is theirs already
    std::vector<std::string> tunnelAddresses; // the tunnel's Address= (no prefix length)
    std::vector<std::string> tunnelDns;       // the tunnel's DNS= addresses
    std::string resolver;                     // the system's own IPv4 resolver; "" none known
    std::string resolver6;                    // and its IPv6 one
};
inline constexpr char kOutsideTable[] = "inet brontavia-outside";
// A script that makes the table exactly that, or removes it when there is
// nothing to route (no groups, or no tunnel).
std::string outsideRoute(const OutsideRoute &route);

// An nft script that removes our table (whether it is there or not).
std::string removal();

} // namespace killswitch
