/*
 * Builds the ordered list of rows that says what gets past the kill switch, and does the address
 * arithmetic for link prefixes. describe() turns one Rules value into rows: some are there
 * whatever the rules say, the others follow from the lists and flags that are set. It touches no
 * firewall and keeps no state. The marks in rules.traffic are not copied into the rows; a row says
 * only Sender::tunnel, so whoever renders it needs the rules as well.
 */
#include "service/what_passes.h"

#include <array>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace whatpasses {

namespace {

Family familyOf(const std::string &addressOrPrefix)
{
    return isIpv6(addressOrPrefix) ? Family::v6 : Family::v4;
}

Row to(Kind kind, const tunnel::AddressPort &where, Protocol protocol, Sender sender)
{
    Row row{kind};
    // The family comes from the endpoint's own flag; where there is only text, familyOf goes by
    // the colon.
    row.family = where.ipv6 ? Family::v6 : Family::v4;
    row.protocol = protocol;
    row.to = {where.address};
    row.toPorts = {where.port};
    row.sender = sender;
    return row;
}

Row multicast(const char *group, unsigned port)
{
    Row row{Kind::localDiscovery};
    row.family = familyOf(group);
    row.protocol = Protocol::udp;
    row.to = {group};
    row.toPorts = {port};
    row.inbound = true;
    return row;
}

} // namespace

bool isIpv6(const std::string &addressOrPrefix)
{
    return addressOrPrefix.find(':') != std::string::npos;
}

std::optional<std::string> networkOf(const std::string &address, unsigned length)
{
    const bool v6 = isIpv6(address);
    std::array<std::uint8_t, 16> bytes{};
    // A length beyond the family's width is refused here; the loop below would clear nothing and
    // the text would end in an impossible length such as "/33" for IPv4.
    if (::inet_pton(v6 ? AF_INET6 : AF_INET, address.c_str(), bytes.data()) != 1 || length > (v6 ? 128u : 32u))
        return std::nullopt;
    const unsigned size = v6 ? 16 : 4;
    for (unsigned bit = length; bit < size * 8; ++bit)
        bytes[bit / 8] &= std::uint8_t(~(0x80u >> (bit % 8)));
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), text, sizeof text))
        return std::nullopt;
    return std::string(text) + '/' + std::to_string(length);
}

std::vector<Row> describe(const service::Rules &rules)
{
    std::vector<Row> rows;
    rows.push_back(Row{Kind::loopback});
    rows.push_back(Row{Kind::tunnelInterface});
    // One row for each endpoint keeps an address tied to its own port.
    for (const tunnel::AddressPort &endpoint : rules.endpoints)
        rows.push_back(to(Kind::tunnelPackets, endpoint, Protocol::udp, Sender::tunnel));
    for (const tunnel::AddressPort &agent : rules.agents)
        rows.push_back(to(Kind::agent, agent, Protocol::tcp, Sender::anyone));
    for (const tunnel::AddressPort &service : rules.services)
        rows.push_back(to(Kind::service, service, Protocol::tcp, Sender::anyone));
    if (rules.serviceLookups) {
        for (const Protocol protocol : {Protocol::udp, Protocol::tcp}) {
            // DNS may use either protocol, as long answers move to TCP. No address is set, so any
            // resolver will do, and the sender alone narrows the row.
            Row lookup{Kind::serviceLookup};
            lookup.protocol = protocol;
            lookup.toPorts = {kDnsPort};
            lookup.sender = Sender::service;
            rows.push_back(lookup);
        }
    }
    // The user chose these apps to be outside the VPN: before the drop rows,
    // so their lookups reach whichever resolver they ask.
    for (const service::OutsideGroup &group : rules.outside) {
        Row app{Kind::outsideApp};
        app.sender = Sender::app;
        app.app = group;
        rows.push_back(app);
    }
    Row dhcp4{Kind::dhcp, Verdict::pass, Family::v4, Protocol::udp};
    dhcp4.toPorts = {67};
    dhcp4.fromPort = 68;
    dhcp4.sender = Sender::dhcpClient;
    // Kind, verdict, protocol and sender carry over from the IPv4 row; only the family and the
    // ports differ.
    Row dhcp6 = dhcp4;
    dhcp6.family = Family::v6;
    dhcp6.toPorts = {547};
    dhcp6.fromPort = 546;
    rows.push_back(dhcp4);
    rows.push_back(dhcp6);
    // In from the link's own addresses alone; out to them and to the link's
    // multicast groups.
    Row discovery{Kind::neighbourDiscovery, Verdict::pass, Family::v6, Protocol::icmpv6};
    discovery.to = {"fe80::/10", "ff02::/16"};
    // Without these messages an IPv6 link cannot find its router or its neighbours' hardware
    // addresses, so not even an IPv6 endpoint could be reached.
    discovery.icmpTypes = {133, 134, 135, 136};
    discovery.inbound = true;
    rows.push_back(discovery);
    if (rules.localNetwork) {
        // The tunnel's DNS answers names; a resolver on the link would see
        // every name the user looks up.
        for (const Protocol protocol : {Protocol::udp, Protocol::tcp}) {
            // With no address and both families, this drops all DNS that no earlier row let
            // through; lookups by the tunnel's interface, the service or an outside app have
            // passed by then. It must stay ahead of the prefix rows, which pass every port.
            Row dns{Kind::localDns, Verdict::drop};
            dns.protocol = protocol;
            dns.toPorts = {kDnsPort};
            rows.push_back(dns);
        }
        for (const std::string &prefix : rules.localPrefixes) {
            Row local{Kind::localPrefix};
            local.family = familyOf(prefix);
            local.to = {prefix};
            local.inbound = true;
            rows.push_back(local);
        }
        // The limited broadcast address lies in none of the links' prefixes, so it needs a row of
        // its own.
        Row broadcast{Kind::localBroadcast, Verdict::pass, Family::v4, Protocol::udp};
        broadcast.to = {"255.255.255.255"};
        broadcast.inbound = true;
        rows.push_back(broadcast);
        // Each protocol has an IPv4 and an IPv6 group on the same port; multicast() tells the
        // family from the text.
        for (const auto &[group, port] : {std::pair{"224.0.0.251", kMdnsPort}, std::pair{"ff02::fb", kMdnsPort},
                                          std::pair{"239.255.255.250", kSsdpPort}, std::pair{"ff02::c", kSsdpPort},
                                          std::pair{"224.0.0.252", kLlmnrPort}, std::pair{"ff02::1:3", kLlmnrPort}})
            rows.push_back(multicast(group, port));
    }
    return rows;
}

} // namespace whatpasses
