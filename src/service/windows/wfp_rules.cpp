/*
 * Turns the list of what may pass into Windows Filtering Platform filters, as plain data with no
 * call to the engine. killSwitchFilters packs its inputs into service::Rules, has
 * whatpasses::describe make rows of them, and filtersFor turns the rows into filters: blocks for
 * every layer, and exceptions that win over them by weight. conditions spells a filter's match out
 * as engine conditions, and fingerprint hashes those with the layer, action and weight. No state
 * is kept here between calls, but order counts: the same filters in another order give another
 * fingerprint.
 */
#include "service/windows/wfp_rules.h"

#include <algorithm>
#include <array>

namespace wfprules {

namespace {

// Must stay the lowest weight: the block has no conditions and so matches all traffic at its
// layer, and an exception passes only by outweighing it.
constexpr std::uint8_t kBlockWeight = 0;
constexpr std::uint8_t kPermitWeight = 15;

constexpr std::array kAllLayers{Layer::connectV4, Layer::connectV6, Layer::acceptV4, Layer::acceptV6};

// Router solicitation and advertisement, neighbour solicitation and
// advertisement; each has the code 0 alone (receivers drop any other).
constexpr std::array<std::uint8_t, 4> kDiscoveryTypes{133, 134, 135, 136};
constexpr std::uint8_t kDiscoveryCode = 0;
constexpr char kLinkLocal[] = "fe80::/10";
constexpr char kLinkMulticast[] = "ff02::/16";

Layer connectLayer(bool ipv6) { return ipv6 ? Layer::connectV6 : Layer::connectV4; }
Layer acceptLayer(bool ipv6) { return ipv6 ? Layer::acceptV6 : Layer::acceptV4; }

// Fixes the action and the weight together, so whatever is made here also beats the local DNS
// block. The local network's permits must not go through it; addPlain gives them their lower
// weight.
Filter permit(std::string name, Layer layer, Match match)
{
    return {std::move(name), layer, Action::permit, kPermitWeight, std::move(match)};
}

} // namespace

std::string layerName(Layer layer)
{
    switch (layer) {
    case Layer::connectV4:
        return "connect v4";
    case Layer::connectV6:
        return "connect v6";
    case Layer::acceptV4:
        return "accept v4";
    case Layer::acceptV6:
        return "accept v6";
    }
    // Reached only by a value outside the enumeration. With no default above, a compiler can warn
    // when a new layer lacks a name.
    return {};
}

std::string fieldName(Field field)
{
    switch (field) {
    case Field::flags:
        return "FLAGS";
    case Field::ipLocalInterface:
        return "IP_LOCAL_INTERFACE";
    case Field::ipProtocol:
        return "IP_PROTOCOL";
    case Field::ipLocalPort:
        return "IP_LOCAL_PORT";
    case Field::ipRemoteAddress:
        return "IP_REMOTE_ADDRESS";
    case Field::ipRemotePort:
        return "IP_REMOTE_PORT";
    case Field::aleUserId:
        return "ALE_USER_ID";
    }
    return {};
}

// An unset member adds no condition, so an empty match gives an empty list, which matches
// everything at the layer. The order of the tests below is the order fingerprint hashes, so moving
// one changes the number though the filters mean the same.
std::vector<Condition> conditions(const Match &match)
{
    std::vector<Condition> list;
    if (match.loopback)
        list.push_back({Field::flags, kFlagIsLoopback, {}});
    if (match.interfaceLuid)
        list.push_back({Field::ipLocalInterface, *match.interfaceLuid, {}});
    if (match.protocol)
        list.push_back({Field::ipProtocol, *match.protocol, {}});
    if (match.localPort)
        list.push_back({Field::ipLocalPort, *match.localPort, {}});
    // Uses the same field as localPort, so a match should set one or the other: WFP takes two
    // conditions on one field as alternatives, not as both required. The same holds for icmpCode
    // and remotePort.
    if (match.icmpType)
        list.push_back({Field::ipLocalPort, *match.icmpType, {}});
    if (match.remoteAddress)
        list.push_back({Field::ipRemoteAddress, 0, *match.remoteAddress});
    if (match.remotePort)
        list.push_back({Field::ipRemotePort, *match.remotePort, {}});
    if (match.icmpCode)
        list.push_back({Field::ipRemotePort, *match.icmpCode, {}});
    if (match.service)
        list.push_back({Field::aleUserId, 0, *match.service});
    return list;
}

namespace {

using whatpasses::Kind;
using whatpasses::Row;

// Within our sublayer the heaviest match decides: the local network's
// permits sit under the block of DNS to a local resolver, which sits under
// every other permit (the tunnel, the service's own lookups).
constexpr std::uint8_t kLocalWeight = 5;
// Example: a packet that both a localPrefix permit (5) and a localDns block (10) match is blocked;
// if it also leaves through the tunnel's interface, that permit (15) lets it pass.
constexpr std::uint8_t kLocalBlockWeight = 10;

// No value for a row of any protocol, which leaves the protocol condition out of the match.
std::optional<std::uint8_t> protocolOf(const Row &row)
{
    switch (row.protocol) {
    case whatpasses::Protocol::tcp:
        return kProtocolTcp;
    case whatpasses::Protocol::udp:
        return kProtocolUdp;
    case whatpasses::Protocol::icmpv6:
        return kProtocolIcmpV6;
    case whatpasses::Protocol::any:
        break;
    }
    return std::nullopt;
}

// No value means the filter asks for no particular account, so a row for anyone admits every
// process.
std::optional<std::string> senderOf(const Row &row)
{
    switch (row.sender) {
    case whatpasses::Sender::tunnel:
        return std::string(kWireguardTunnelService);
    case whatpasses::Sender::dhcpClient:
        return std::string(kDhcpService);
    case whatpasses::Sender::service:
        return std::string(kTunnelService);
    case whatpasses::Sender::anyone:
        break;
    }
    return std::nullopt;
}

// True stands for IPv6. Where the row names addresses, the first one decides and row.family is not
// read, so a row must not mix families: the others would land at the wrong family's layer.
std::vector<bool> familiesOf(const Row &row)
{
    if (!row.to.empty())
        return {whatpasses::isIpv6(row.to.front())};
    if (row.family == whatpasses::Family::v4)
        return {false};
    if (row.family == whatpasses::Family::v6)
        return {true};
    return {false, true};
}

std::string kindName(Kind kind)
{
    switch (kind) {
    case Kind::tunnelPackets:
        return "the tunnel's own packets";
    case Kind::agent:
        return "the next host's agent";
    case Kind::service:
        return "always require VPN: the service API or an agent";
    case Kind::serviceLookup:
        return "always require VPN: the service's own name lookups";
    case Kind::localDns:
        return "local network: no DNS to a local resolver";
    case Kind::localPrefix:
        return "local network";
    case Kind::localBroadcast:
        return "local network: broadcast";
    case Kind::localDiscovery:
        return "local network: discovery";
    // A kind without a name of its own still gets a filter; only the name shown is vague. The
    // kinds filtersFor hands to addPlain today all have a case above.
    default:
        return "passes";
    }
}

// Every filter a row of the plain kinds makes: one per family, protocol
// target and destination port, out at the connect layer, and in at the
// accept layer where the row is both ways.
void addPlain(std::vector<Filter> &filters, const Row &row, bool inbound, std::uint8_t weight)
{
    // The action comes from the row but the weight from the caller, so the two have to agree: a
    // row that blocks needs a weight above the permits it is meant to override.
    const Action action = row.verdict == whatpasses::Verdict::pass ? Action::permit : Action::block;
    // An empty list means no restriction, yet the loops must still run once, so one placeholder
    // stands in: an empty target or port 0, either of which adds no condition below. Example: no
    // targets, no ports, both families and inbound give 2 x 1 x 1 x 2 = 4 filters.
    const std::vector<std::string> targets = row.to.empty() ? std::vector<std::string>{""} : row.to;
    const std::vector<unsigned> ports = row.toPorts.empty() ? std::vector<unsigned>{0} : row.toPorts;
    for (const bool ipv6 : familiesOf(row)) {
        for (const std::string &target : targets) {
            for (const unsigned port : ports) {
                Match match;
                match.protocol = protocolOf(row);
                if (!target.empty())
                    match.remoteAddress = target;
                if (port)
                    match.remotePort = std::uint16_t(port);
                match.service = senderOf(row);
                std::string where = target.empty() ? std::string(ipv6 ? "IPv6" : "IPv4") : target;
                if (port)
                    where += " port " + std::to_string(port);
                const std::string name = "Brontavia kill switch: " + kindName(row.kind) + " " + where;
                filters.push_back({name + (inbound ? " (out)" : ""), connectLayer(ipv6), action, weight, match});
                // The inbound filter reuses the match unchanged: remote address and port still
                // mean the other end, and the service condition, if set, now tells the receiving
                // process.
                if (inbound)
                    filters.push_back({name + " (in)", acceptLayer(ipv6), action, weight, match});
            }
        }
    }
}

} // namespace

// The blocks do not depend on the rows: an empty list still gives four filters, one block for each
// layer. With loopback and tunnel rows and a LUID these first steps give twelve.
std::vector<Filter> filtersFor(const std::vector<Row> &rows, std::optional<std::uint64_t> tunnelLuid)
{
    std::vector<Filter> filters;
    const auto has = [&rows](Kind kind) {
        return std::any_of(rows.begin(), rows.end(), [kind](const Row &row) { return row.kind == kind; });
    };
    for (const Layer layer : kAllLayers) {
        filters.push_back({"Brontavia kill switch: block everything else (" + layerName(layer) + ")", layer,
                           Action::block, kBlockWeight, {}});
        if (has(Kind::loopback)) {
            Match loopback;
            loopback.loopback = true;
            filters.push_back(permit("Brontavia kill switch: loopback (" + layerName(layer) + ")", layer, loopback));
        }
        // Both are needed. Before the interface exists there is no LUID to match, and a permit
        // without that condition would let everything through, so none is made.
        if (tunnelLuid && has(Kind::tunnelInterface)) {
            Match tunnel;
            tunnel.interfaceLuid = tunnelLuid;
            filters.push_back(permit("Brontavia kill switch: the tunnel (" + layerName(layer) + ")", layer, tunnel));
        }
    }
    // The location change's agent is weighed after discovery, as it always was.
    std::vector<Filter> agents;
    for (const Row &row : rows) {
        switch (row.kind) {
        // Already handled for each layer above; only the presence of such a row counts.
        case Kind::loopback:
        case Kind::tunnelInterface:
            break;
        case Kind::tunnelPackets:
            // Out, and the answers in.
            addPlain(filters, row, true, kPermitWeight);
            break;
        case Kind::dhcp: {
            const bool ipv6 = row.family == whatpasses::Family::v6;
            Match dhcp;
            dhcp.protocol = kProtocolUdp;
            // Unlike in addPlain, a missing port is not left out here: it becomes a condition on
            // port 0, so an incomplete row matches too little instead of opening every port. Only
            // the first destination port is used.
            dhcp.localPort = std::uint16_t(row.fromPort.value_or(0));
            dhcp.remotePort = std::uint16_t(row.toPorts.empty() ? 0 : row.toPorts.front());
            dhcp.service = senderOf(row);
            const std::string version = ipv6 ? "DHCPv6" : "DHCP";
            filters.push_back(permit("Brontavia kill switch: " + version + " out", connectLayer(ipv6), dhcp));
            filters.push_back(permit("Brontavia kill switch: " + version + " in", acceptLayer(ipv6), dhcp));
            break;
        }
        case Kind::neighbourDiscovery:
            // By type, code 0 alone; out to the link and its groups, in from
            // the link's own addresses alone.
            for (const unsigned type : row.icmpTypes) {
                for (const std::string &prefix : row.to) {
                    Match out;
                    out.protocol = kProtocolIcmpV6;
                    out.icmpType = std::uint8_t(type);
                    out.icmpCode = kDiscoveryCode;
                    out.remoteAddress = prefix;
                    filters.push_back(permit("Brontavia kill switch: IPv6 discovery type " + std::to_string(type)
                                                 + " to " + prefix,
                                             Layer::connectV6, out));
                }
                // The row's prefixes are not reused for this direction: they are destinations and
                // may include multicast groups, and a multicast address is never a packet's
                // source.
                if (row.inbound) {
                    Match in;
                    in.protocol = kProtocolIcmpV6;
                    in.icmpType = std::uint8_t(type);
                    in.icmpCode = kDiscoveryCode;
                    in.remoteAddress = kLinkLocal;
                    filters.push_back(permit("Brontavia kill switch: IPv6 discovery type " + std::to_string(type)
                                                 + " from " + kLinkLocal,
                                             Layer::acceptV6, in));
                }
            }
            break;
        // Collected apart and appended at the end. The weight equals the other permits', so the
        // place does not change what passes, but it does change the fingerprint.
        case Kind::agent:
            addPlain(agents, row, false, kPermitWeight);
            break;
        // Out only: WFP lets the answers of a flow authorised at the connect layer back in, so no
        // accept filter is needed.
        case Kind::service:
        case Kind::serviceLookup:
            addPlain(filters, row, false, kPermitWeight);
            break;
        case Kind::localDns:
            addPlain(filters, row, false, kLocalBlockWeight);
            break;
        case Kind::localPrefix:
            addPlain(filters, row, true, kLocalWeight);
            break;
        case Kind::localBroadcast:
        case Kind::localDiscovery:
            // What comes back is from the link's own prefixes.
            addPlain(filters, row, false, kLocalWeight);
            break;
        case Kind::outsideApp:
            // Windows keeps no app outside the VPN: the service never has one.
            break;
        }
    }
    filters.insert(filters.end(), agents.begin(), agents.end());
    return filters;
}

// The tunnel's LUID travels beside the rules, since the rows only say that the tunnel's interface
// passes, not which one it is.
std::vector<Filter> killSwitchFilters(const Inputs &inputs)
{
    service::Rules rules;
    rules.endpoints = inputs.endpoints;
    rules.agents = inputs.agents;
    rules.services = inputs.services;
    rules.serviceLookups = inputs.serviceLookups;
    rules.localNetwork = inputs.localNetwork;
    rules.localPrefixes = inputs.localPrefixes;
    return filtersFor(whatpasses::describe(rules), inputs.tunnelLuid);
}

namespace {

// FNV-1a, 64 bits: a fixed function, so that every build agrees.
struct Fnv {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    // Takes eight bytes, lowest first, whatever the processor's byte order: 0x2c goes in as 2c and
    // then seven zero bytes.
    void add(std::uint64_t number)
    {
        for (int i = 0; i < 8; ++i)
            byte(std::uint8_t(number >> (8 * i)));
    }
    void add(const std::string &text)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // hashes differently from "a" then "bc".
        add(text.size());
        for (const char c : text)
            byte(std::uint8_t(c));
    }
    void byte(std::uint8_t b)
    {
        value ^= b;
        // Overflow is intended: unsigned arithmetic wraps modulo 2^64, as the hash requires.
        value *= 0x100000001b3ULL;
    }
};

} // namespace

// Names are left out, so rewording one does not make installed filters look outdated. The
// enumerations go in by their numeric values, so reordering Layer, Action or Field changes the
// result.
std::uint64_t fingerprint(const std::vector<Filter> &filters)
{
    Fnv hash;
    hash.add(filters.size());
    for (const Filter &filter : filters) {
        hash.add(std::uint64_t(filter.layer));
        hash.add(std::uint64_t(filter.action));
        hash.add(filter.weight);
        const std::vector<Condition> list = conditions(filter.match);
        hash.add(list.size());
        for (const Condition &condition : list) {
            hash.add(std::uint64_t(condition.field));
            hash.add(condition.number);
            hash.add(condition.text);
        }
    }
    return hash.value;
}

// The sample is fixed, so the number follows the code and not the user's settings or servers.
// Editing a sample value changes it as a rule change would, and filters already installed then no
// longer count as made by these rules.
std::uint64_t rulesFingerprint()
{
    Inputs sample;
    sample.tunnelLuid = 0x2c;
    // The parsed results are dereferenced unchecked, so these literals must stay valid address and
    // port pairs.
    sample.endpoints = {*tunnel::parseAddressPort("198.51.100.7:51820"), *tunnel::parseAddressPort("[2001:db8::7]:443")};
    sample.agents = {*tunnel::parseAddressPort("203.0.113.5:5000")};
    return fingerprint(killSwitchFilters(sample));
}

} // namespace wfprules
