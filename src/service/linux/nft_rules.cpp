/*
 * Reads what the wg tool prints and writes nft scripts as text; running the programs is left to
 * the callers. A parser refuses the whole output when one line does not fit. For the kill switch,
 * whatpasses::describe() makes rows of endpoints and agents, line() makes a rule of a row from the
 * pieces destination() and transport() give, and ruleset() puts the rules into a table that is
 * deleted and made anew. outsideRoute() builds a second table for apps outside the tunnel and
 * shares outsideMatch() with line().
 */
#include "service/linux/nft_rules.h"

#include "tunnel_protocol/strict_values.h"

#include <QString>

#include <pwd.h>
#include <sstream>

namespace killswitch {

namespace {

std::optional<Endpoint> parseEndpoint(const std::string &text)
{
    return tunnel::parseAddressPort(text);
}

std::string trimmedLine(const std::string &output)
{
    const size_t end = output.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : output.substr(0, end + 1);
}

} // namespace

std::optional<unsigned> parseWgFwmark(const std::string &output)
{
    const std::string text = trimmedLine(output);
    if (text == "off")
        return 0u;
    const QString value = QString::fromStdString(text);
    // Ten characters are the prefix and eight hex digits, all that a 32-bit mark needs: "0xca6c"
    // gives 51820, a bare "0x" gives nothing.
    if (value.startsWith(QLatin1String("0x"))) {
        bool ok = false;
        const uint mark = value.mid(2).toUInt(&ok, 16);
        return ok && value.size() > 2 && value.size() <= 10 ? std::optional(unsigned(mark)) : std::nullopt;
    }
    const auto mark = strict::decimal(value, 0xffffffffLL);
    return mark ? std::optional(unsigned(*mark)) : std::nullopt;
}

std::optional<unsigned> parseWgListenPort(const std::string &output)
{
    const auto port = strict::decimal(QString::fromStdString(trimmedLine(output)), 65535);
    return port ? std::optional(unsigned(*port)) : std::nullopt;
}

// Empty output is an answer, an empty list. One line that does not parse discards the endpoints
// already read, so a caller cannot take half a list for the whole.
std::optional<std::vector<Endpoint>> parseWgEndpoints(const std::string &output)
{
    std::vector<Endpoint> endpoints;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return std::nullopt;
        const std::string value = line.substr(tab + 1);
        if (value == "(none)")
            continue;
        const std::optional<Endpoint> endpoint = parseEndpoint(value);
        if (!endpoint)
            return std::nullopt;
        endpoints.push_back(*endpoint);
    }
    return endpoints;
}

// The empty dump doubles as the state: until it holds a value, the next line with text must be the
// interface's, and after that a peer's. Output without lines therefore gives nothing, where
// parseWgEndpoints() gives an empty list.
std::optional<WgDump> parseWgDump(const std::string &output)
{
    constexpr size_t kInterfaceFields = 4;
    constexpr size_t kPeerFields = 8;
    constexpr size_t kEndpointField = 2;
    std::istringstream lines(output);
    std::string line;
    std::optional<WgDump> dump;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // An empty field between two tabs is kept, but one after the last tab is not, so a line
        // ending in a tab counts one field fewer.
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (!dump) {
            if (fields.size() != kInterfaceFields)
                return std::nullopt;
            const auto listenPort = parseWgListenPort(fields[2]);
            const auto fwmark = parseWgFwmark(fields[3]);
            if (!listenPort || !fwmark)
                return std::nullopt;
            dump = WgDump{{*fwmark, *listenPort}, {}};
            continue;
        }
        if (fields.size() != kPeerFields)
            return std::nullopt;
        if (fields[kEndpointField] == "(none)")
            continue;
        const std::optional<Endpoint> endpoint = parseEndpoint(fields[kEndpointField]);
        if (!endpoint)
            return std::nullopt;
        dump->endpoints.push_back(*endpoint);
    }
    return dump;
}

// Root is listed from the start, so an account with uid 0 is not added twice, and unknown names
// are left out. getpwnam may reuse its storage at the next call, so just the number is kept.
std::vector<unsigned> dhcpClientAccounts()
{
    std::vector<unsigned> accounts{0};
    for (const char *name : {"systemd-network", "dhcpcd"}) {
        if (const passwd *account = ::getpwnam(name); account && account->pw_uid != 0)
            accounts.push_back(account->pw_uid);
    }
    return accounts;
}

namespace {

using whatpasses::Kind;
using whatpasses::Row;

// One value stays bare, "53"; several become a set, "{ 67, 68 }". The list must not be empty,
// which would give a set without members; the callers test for that first.
std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return items.size() == 1 ? text : "{ " + text + " }";
}

std::string numbers(const std::vector<unsigned> &items)
{
    std::vector<std::string> texts;
    for (const unsigned item : items)
        texts.push_back(std::to_string(item));
    return joined(texts);
}

std::string hex(unsigned value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// "ip daddr 10.0.0.1", "ip6 daddr { fe80::/10, ff02::/16 }", or
// "meta nfproto ipv4" for a family alone; nothing for anywhere.
std::string destination(const Row &row)
{
    // The first address picks ip or ip6 for the whole list, so a row must hold addresses of one
    // family.
    if (!row.to.empty())
        return std::string(whatpasses::isIpv6(row.to.front()) ? "ip6" : "ip") + " daddr " + joined(row.to);
    if (row.family == whatpasses::Family::v4)
        return "meta nfproto ipv4";
    if (row.family == whatpasses::Family::v6)
        return "meta nfproto ipv6";
    return {};
}

// Each piece begins with a space so that it can follow a destination; a caller that puts it first
// cuts that space off. Ports 68 to 67 over udp give " udp sport 68 udp dport 67".
std::string transport(const Row &row)
{
    const std::string protocol = row.protocol == whatpasses::Protocol::tcp ? "tcp" : "udp";
    std::ostringstream text;
    if (row.fromPort)
        text << ' ' << protocol << " sport " << *row.fromPort;
    if (!row.toPorts.empty())
        text << ' ' << protocol << " dport " << numbers(row.toPorts);
    else if (row.protocol == whatpasses::Protocol::tcp || row.protocol == whatpasses::Protocol::udp)
        text << " meta l4proto " << protocol;
    return text.str();
}

std::string line(const Row &row, const std::string &interfaceName, const TunnelTraffic &traffic,
                 const std::vector<unsigned> &dhcpAccounts)
{
    const std::string verdict = row.verdict == whatpasses::Verdict::pass ? " accept" : " drop";
    switch (row.kind) {
    case Kind::loopback:
        return "oifname \"lo\" accept";
    case Kind::tunnelInterface:
        return "oifname \"" + interfaceName + "\" accept";
    case Kind::tunnelPackets: {
        std::string own;
        // The mark is preferred, the port serves without one: 51820 gives " meta mark 0xca6c" or "
        // udp sport 51820". With both zero, the row's destination and ports alone decide.
        if (traffic.fwmark != 0)
            own = " meta mark " + hex(traffic.fwmark);
        else if (traffic.listenPort != 0)
            own = " udp sport " + std::to_string(traffic.listenPort);
        return destination(row) + transport(row) + own + verdict;
    }
    case Kind::dhcp: {
        // With no account to match, the row gets no rule at all: one without an owner would let
        // any socket send.
        if (dhcpAccounts.empty())
            return {};
        std::vector<unsigned> owners(dhcpAccounts);
        return destination(row) + transport(row) + " meta skuid " + numbers(owners) + verdict;
    }
    case Kind::neighbourDiscovery:
        // The kernel's own neighbour discovery has no socket, so no owner:
        // its destinations and the hop limit only a link keeps bound it.
        return "icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert }"
               " ip6 hoplimit 255 " + destination(row) + verdict;
    case Kind::outsideApp:
        return outsideMatch(row.app) + verdict;
    case Kind::serviceLookup:
        return transport(row).substr(1) + " meta mark " + hex(kServiceMark) + " meta skuid 0" + verdict;
    case Kind::agent:
    case Kind::service:
    case Kind::localDns:
    case Kind::localPrefix:
    case Kind::localBroadcast:
    case Kind::localDiscovery: {
        const std::string where = destination(row);
        const std::string what = transport(row);
        // Without a destination the transport comes first and loses its leading space. A row with
        // neither would leave a bare verdict that applies to whatever packet reaches it.
        return (where.empty() ? what.substr(what.empty() ? 0 : 1) : where + what) + verdict;
    }
    }
    return {};
}

} // namespace

// The order of the rows matters: the first rule that accepts or drops a packet settles it within
// this chain, so a drop must stand before a broader accept. A packet that no rule matches meets
// the drop policy.
std::string ruleset(const std::string &interfaceName, const std::vector<whatpasses::Row> &rows,
                    const TunnelTraffic &traffic, const std::vector<unsigned> &dhcpAccounts)
{
    std::ostringstream nft;
    // Adding first makes the delete valid when the table is not there yet.
    nft << "add table " << kTable << "\n"
        << "delete table " << kTable << "\n"
        << "table " << kTable << " {\n"
        << "\tchain output {\n"
        << "\t\ttype filter hook output priority 0; policy drop;\n";
    for (const Row &row : rows) {
        if (const std::string text = line(row, interfaceName, traffic, dhcpAccounts); !text.empty())
            nft << "\t\t" << text << "\n";
    }
    nft << "\t}\n";
    // What the machine routes for others (containers, virtual machines
    // behind its NAT) goes through the tunnel or nowhere.
    nft << "\tchain forward {\n"
        << "\t\ttype filter hook forward priority 0; policy drop;\n"
        << "\t\toifname \"" << interfaceName << "\" accept\n"
        << "\t\tiifname \"" << interfaceName << "\" accept\n"
        << "\t}\n}\n";
    return nft.str();
}

std::string outsideMatch(const service::OutsideGroup &group)
{
    // The path comes from a folder name a user may choose: only what nft
    // reads back as the same text goes in.
    std::string quoted;
    for (const char c : group.path)
        quoted += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    // nft compares the socket's ancestor cgroup at this level with the path, so cgroups further
    // down match too. The level must be the path's own depth.
    return "socket cgroupv2 level " + std::to_string(group.level) + " \"" + quoted + "\"";
}

std::string outsideRoute(const OutsideRoute &route)
{
    const std::string table(kOutsideTable);
    // A mark or a DNS server counts as a tunnel; tunnel addresses alone do not. Otherwise the
    // script stops after the delete, which takes an earlier table away.
    const bool tunnel = route.fwmark != 0 || !route.tunnelDns.empty();
    if (route.groups.empty() || !tunnel)
        return "add table " + table + "\ndelete table " + table + "\n";
    std::ostringstream mark;
    mark << "0x" << std::hex << route.fwmark;
    // Picks the addresses of one family, told by the colon that IPv6 text has and IPv4 text lacks.
    // Empty means no rule for that family.
    const auto set = [](const std::vector<std::string> &items, bool ipv6) {
        std::string text;
        for (const std::string &item : items) {
            if ((item.find(':') != std::string::npos) == ipv6)
                text += (text.empty() ? "" : ", ") + item;
        }
        return text.empty() ? text : "{ " + text + " }";
    };
    std::ostringstream nft;
    nft << "add table " << table << "\n"
        << "delete table " << table << "\n"
        << "table " << table << " {\n";
    if (route.fwmark != 0) {
        // The chain type has to be route: it makes the kernel look up the route again once the
        // mark has changed, which a filter chain does not.
        nft << "\tchain marking {\n"
            << "\t\ttype route hook output priority mangle; policy accept;\n";
        // The answers chain reads the connection's mark, because an incoming packet brings no mark
        // of its own.
        for (const service::OutsideGroup &group : route.groups)
            nft << "\t\t" << outsideMatch(group) << " meta mark set " << mark.str() << " ct mark set " << mark.str()
                << "\n";
        nft << "\t}\n"
            << "\tchain answers {\n"
            << "\t\ttype filter hook prerouting priority mangle; policy accept;\n"
            << "\t\tct mark " << mark.str() << " meta mark set ct mark\n"
            << "\t}\n";
    }
    nft << "\tchain lookups {\n"
        << "\t\ttype nat hook output priority -100; policy accept;\n";
    // IPv4 first, then IPv6. A family without tunnel DNS servers or without a system resolver gets
    // no rule, and its lookups go on unchanged.
    for (const auto &[ipv6, resolver] : {std::pair{false, route.resolver}, std::pair{true, route.resolver6}}) {
        const std::string servers = set(route.tunnelDns, ipv6);
        if (servers.empty() || resolver.empty())
            continue;
        // DNS uses udp and tcp, and th dport matches the port of either. An inet table holds both
        // families, so dnat must name the one it rewrites to.
        for (const service::OutsideGroup &group : route.groups)
            nft << "\t\t" << outsideMatch(group) << (ipv6 ? " ip6" : " ip") << " daddr " << servers
                << " meta l4proto { tcp, udp } th dport 53 dnat" << (ipv6 ? " ip6 to " : " ip to ") << resolver << "\n";
    }
    nft << "\t}\n"
        << "\tchain leave {\n"
        << "\t\ttype nat hook postrouting priority srcnat; policy accept;\n";
    for (const bool ipv6 : {false, true}) {
        if (const std::string own = set(route.tunnelAddresses, ipv6); !own.empty())
            nft << "\t\t" << (ipv6 ? "ip6" : "ip") << " saddr " << own << " oifname != \"" << route.interfaceName
                << "\" masquerade\n";
    }
    nft << "\t}\n}\n";
    return nft.str();
}

std::string ruleset(const std::string &interfaceName, const std::vector<Endpoint> &endpoints,
                    const TunnelTraffic &traffic, const std::vector<Endpoint> &agents,
                    const std::vector<unsigned> &dhcpAccounts)
{
    service::Rules rules;
    rules.endpoints = endpoints;
    rules.agents = agents;
    return ruleset(interfaceName, whatpasses::describe(rules), traffic, dhcpAccounts);
}

// The same add and delete as in ruleset(), with no table defined after them. The table for apps
// outside the tunnel stays; outsideRoute() without groups removes that one.
std::string removal()
{
    const std::string table(kTable);
    return "add table " + table + "\ndelete table " + table + "\n";
}

} // namespace killswitch
