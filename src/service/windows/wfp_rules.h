#pragma once

#include "service/what_passes.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Windows kill switch as data: the Windows Filtering Platform filters the
// tunnel service installs in a sublayer of its own, as a list a table test
// can read. The policy is the Linux rules' one, point by point: everything
// is blocked at the ALE connect and receive/accept layers, IPv4 and IPv6,
// but loopback; the tunnel's own interface; the tunnel's own encrypted
// packets to its endpoints (sent by WireGuard's tunnel service, told by its
// service account as the Linux rules tell them by their mark); DHCP (v4 and
// v6) from the system's DHCP client service alone; IPv6 router and neighbour
// discovery with link-local and multicast addresses alone; and, during a
// location change, TCP to the next host's agent. The filters are made from
// the one list of what passes (service/what_passes.h), as the Linux rules
// are: "Always require VPN" adds TCP to the service API and the agents, and
// DNS from the tunnel service's own account; "Allow local network" the
// links' prefixes both ways, their broadcast and local discovery, under a
// block of DNS to anywhere but through the tunnel.
namespace wfprules {

enum class Layer { connectV4, connectV6, acceptV4, acceptV6 };
enum class Action { block, permit };

inline constexpr std::uint8_t kProtocolTcp = 6;
inline constexpr std::uint8_t kProtocolUdp = 17;
inline constexpr std::uint8_t kProtocolIcmpV6 = 58;
// FWP_CONDITION_FLAG_IS_LOOPBACK, for the flags condition.
inline constexpr std::uint32_t kFlagIsLoopback = 0x00000001;

// WireGuard for Windows' tunnel service for our tunnel: its account
// (NT SERVICE\WireGuardTunnel$Brontavia) sends the encrypted packets.
inline constexpr char kWireguardTunnelService[] = "WireGuardTunnel$Brontavia";
// The system's DHCP client (v4 and v6) runs as the service Dhcp.
inline constexpr char kDhcpService[] = "Dhcp";
// The tunnel service itself, by its own service account
// (NT SERVICE\BrontaviaTunnel, in its token with an unrestricted service SID).
inline constexpr char kTunnelService[] = "BrontaviaTunnel";

// What a filter matches: every condition that is set.
struct Match {
    bool loopback = false;                    // the loopback flag
    std::optional<std::uint64_t> interfaceLuid; // the local interface
    std::optional<std::uint8_t> protocol;
    std::optional<std::string> remoteAddress; // an address, or a prefix "fe80::/10"
    std::optional<std::uint16_t> remotePort;  // TCP and UDP
    std::optional<std::uint16_t> localPort;   // TCP and UDP
    std::optional<std::uint8_t> icmpType;     // ICMP and ICMPv6
    std::optional<std::uint8_t> icmpCode;
    std::optional<std::string> service;       // the sending process's service account
    bool operator==(const Match &) const = default;
};

// The engine's conditions, by the names fwpmu.h gives them
// (FWPM_CONDITION_FLAGS, FWPM_CONDITION_IP_LOCAL_INTERFACE, ...).
enum class Field { flags, ipLocalInterface, ipProtocol, ipLocalPort, ipRemoteAddress, ipRemotePort, aleUserId };

// One condition as the engine is given it. A number for the flags, the
// interface, the protocol and the ports; the text for an address or
// prefix, and for the user condition the service whose account it admits.
struct Condition {
    Field field;
    std::uint64_t number = 0;
    std::string text;
    bool operator==(const Condition &) const = default;
};

// A match as the engine's conditions. WFP has no ICMP fields: at the ALE
// layers it carries an ICMP message's type where a port would be the local
// port, and its code in the remote port.
std::vector<Condition> conditions(const Match &match);

struct Filter {
    std::string name; // says why it is there; WFP shows it
    Layer layer;
    Action action;
    std::uint8_t weight; // within our sublayer: every permit above the block
    Match match;
    bool operator==(const Filter &) const = default;
};

struct Inputs {
    std::optional<std::uint64_t> tunnelLuid; // once the tunnel's interface exists
    std::vector<tunnel::AddressPort> endpoints;
    std::vector<tunnel::AddressPort> agents; // during a location change
    // "Always require VPN" and "Allow local network" (service::Rules).
    std::vector<tunnel::AddressPort> services{};
    bool serviceLookups = false;
    bool localNetwork = false;
    std::vector<std::string> localPrefixes{};
};

std::vector<Filter> killSwitchFilters(const Inputs &inputs);
// The filters for these rows of what passes.
std::vector<Filter> filtersFor(const std::vector<whatpasses::Row> &rows, std::optional<std::uint64_t> tunnelLuid);

// What the filters are made of, as one number: every filter's layer, action,
// weight and conditions, for a sample tunnel with an endpoint of each family
// and a location change. The engine keeps it with each filter of ours, so
// that a service whose rules differ from the ones it finds (an upgrade that
// changed them, filters an earlier version left) knows to replace them.
std::uint64_t fingerprint(const std::vector<Filter> &filters);
std::uint64_t rulesFingerprint();

// "connect v4", "accept v6": for names and tests.
std::string layerName(Layer layer);
// "IP_LOCAL_PORT": the condition's name without FWPM_CONDITION_.
std::string fieldName(Field field);

} // namespace wfprules
