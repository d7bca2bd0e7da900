/*
 * Turns wg's endpoint listing into nft script text; it only reads and builds strings and runs
 * nothing itself. parseWgEndpoints passes each peer's value through parseEndpoint, and ruleset
 * prints the resulting endpoints as exceptions to the drop policy. Those addresses enter the
 * script unquoted, so the strict parsing is what keeps other text out of it.
 */
#include "tunnel_helper/kill_switch_rules.h"

#include "engines/strict_values.h"

#include <QString>

#include <sstream>

namespace killswitch {

namespace {

constexpr const char *kTable = "inet brontavia";

std::optional<Endpoint> parseEndpoint(const std::string &text)
{
    // The last colon, since an IPv6 address has its own: "[::1]:80" splits into "[::1]" and "80".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    Endpoint endpoint;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        endpoint.ipv6 = true;
    }
    const QString qhost = QString::fromStdString(host);
    // Without brackets the host must be IPv4, so a bare "::1:80" is refused.
    if (endpoint.ipv6 ? !strict::isIpv6(qhost) : !strict::isIpv4(qhost))
        return std::nullopt;
    const auto port = strict::decimal(QString::fromStdString(text.substr(colon + 1)), 65535);
    if (!port || *port == 0)
        return std::nullopt;
    endpoint.address = host;
    endpoint.port = unsigned(*port);
    return endpoint;
}

} // namespace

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
        // One bad line drops the whole list, rather than leaving a peer's exception out unnoticed.
        if (!endpoint)
            return std::nullopt;
        endpoints.push_back(*endpoint);
    }
    return endpoints;
}

// The delete clears the earlier rules; the table block alone would append to the old chain and
// keep former endpoints' exceptions. With no endpoints, only loopback and the tunnel pass.
std::string ruleset(const std::string &interfaceName, const std::vector<Endpoint> &endpoints)
{
    std::ostringstream nft;
    // Adding first makes the delete valid when the table is not there yet.
    nft << "add table " << kTable << "\n"
        << "delete table " << kTable << "\n"
        << "table " << kTable << " {\n"
        << "\tchain output {\n"
        << "\t\ttype filter hook output priority 0; policy drop;\n"
        << "\t\toifname \"lo\" accept\n"
        << "\t\toifname \"" << interfaceName << "\" accept\n";
    for (const Endpoint &endpoint : endpoints)
        nft << "\t\t" << (endpoint.ipv6 ? "ip6" : "ip") << " daddr " << endpoint.address << " udp dport "
            << endpoint.port << " accept\n";
    nft << "\t}\n}\n";
    return nft.str();
}

std::string removal()
{
    return std::string("add table ") + kTable + "\ndelete table " + kTable + "\n";
}

} // namespace killswitch
