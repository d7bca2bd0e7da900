#include "service/windows/wfp_rules.h"

#include <array>

namespace wfprules {

namespace {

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

std::vector<Filter> killSwitchFilters(const Inputs &inputs)
{
    std::vector<Filter> filters;
    for (const Layer layer : kAllLayers) {
        filters.push_back({"Brontavia kill switch: block everything else (" + layerName(layer) + ")", layer,
                           Action::block, kBlockWeight, {}});
        Match loopback;
        loopback.loopback = true;
        filters.push_back(permit("Brontavia kill switch: loopback (" + layerName(layer) + ")", layer, loopback));
        if (inputs.tunnelLuid) {
            Match tunnel;
            tunnel.interfaceLuid = inputs.tunnelLuid;
            filters.push_back(permit("Brontavia kill switch: the tunnel (" + layerName(layer) + ")", layer, tunnel));
        }
    }
    for (const tunnel::AddressPort &endpoint : inputs.endpoints) {
        Match own;
        own.protocol = kProtocolUdp;
        own.remoteAddress = endpoint.address;
        own.remotePort = std::uint16_t(endpoint.port);
        own.service = kWireguardTunnelService;
        const std::string where = tunnel::addressPortText(endpoint);
        filters.push_back(permit("Brontavia kill switch: the tunnel's own packets to " + where,
                                 connectLayer(endpoint.ipv6), own));
        filters.push_back(permit("Brontavia kill switch: the tunnel's own packets from " + where,
                                 acceptLayer(endpoint.ipv6), own));
    }
    for (const bool ipv6 : {false, true}) {
        Match dhcp;
        dhcp.protocol = kProtocolUdp;
        dhcp.localPort = ipv6 ? 546 : 68;
        dhcp.remotePort = ipv6 ? 547 : 67;
        dhcp.service = kDhcpService;
        const std::string version = ipv6 ? "DHCPv6" : "DHCP";
        filters.push_back(permit("Brontavia kill switch: " + version + " out", connectLayer(ipv6), dhcp));
        filters.push_back(permit("Brontavia kill switch: " + version + " in", acceptLayer(ipv6), dhcp));
    }
    for (const std::uint8_t type : kDiscoveryTypes) {
        for (const char *prefix : {kLinkLocal, kLinkMulticast}) {
            Match out;
            out.protocol = kProtocolIcmpV6;
            out.icmpType = type;
            out.icmpCode = kDiscoveryCode;
            out.remoteAddress = prefix;
            filters.push_back(permit("Brontavia kill switch: IPv6 discovery type " + std::to_string(type) + " to "
                                         + prefix,
                                     Layer::connectV6, out));
        }
        Match in;
        in.protocol = kProtocolIcmpV6;
        in.icmpType = type;
        in.icmpCode = kDiscoveryCode;
        in.remoteAddress = kLinkLocal;
        filters.push_back(permit("Brontavia kill switch: IPv6 discovery type " + std::to_string(type) + " from "
                                     + kLinkLocal,
                                 Layer::acceptV6, in));
    }
    for (const tunnel::AddressPort &agent : inputs.agents) {
        Match next;
        next.protocol = kProtocolTcp;
        next.remoteAddress = agent.address;
        next.remotePort = std::uint16_t(agent.port);
        filters.push_back(permit("Brontavia kill switch: the next host's agent " + tunnel::addressPortText(agent),
                                 connectLayer(agent.ipv6), next));
    }
    return filters;
}

namespace {

// FNV-1a, 64 bits: a fixed function, so that every build agrees.
struct Fnv {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    void add(std::uint64_t number)
    {
        for (int i = 0; i < 8; ++i)
            byte(std::uint8_t(number >> (8 * i)));
    }
    void add(const std::string &text)
    {
        add(text.size());
        for (const char c : text)
            byte(std::uint8_t(c));
    }
    void byte(std::uint8_t b)
    {
        value ^= b;
        value *= 0x100000001b3ULL;
    }
};

} // namespace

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

std::uint64_t rulesFingerprint()
{
    Inputs sample;
    sample.tunnelLuid = 0x2c;
    sample.endpoints = {*tunnel::parseAddressPort("198.51.100.7:51820"), *tunnel::parseAddressPort("[2001:db8::7]:443")};
    sample.agents = {*tunnel::parseAddressPort("203.0.113.5:5000")};
    return fingerprint(killSwitchFilters(sample));
}

} // namespace wfprules
