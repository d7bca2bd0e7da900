/*
 * Turns service URLs into addresses with ports. Each URL is cut down to host and port; a host that
 * is already an address is taken as it stands, and any other goes through the lookup the caller
 * supplies. URLs that cannot be parsed are skipped, and repeated results are kept once, in the
 * order first found.
 */
#include "service/service_urls.h"

#include "build_settings_values.h"

#include <algorithm>
#include <charconv>

namespace serviceurls {

std::optional<HostPort> hostOf(const std::string &url)
{
    unsigned port = 0;
    std::string rest;
    if (url.starts_with("https://"))
        port = 443, rest = url.substr(8);
    else if (url.starts_with("http://"))
        port = 80, rest = url.substr(7);
    else
        return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.find('@') != std::string::npos)
        return std::nullopt;
    HostPort where;
    std::string portText;
    if (rest.starts_with('[')) {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        where.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        portText = after.empty() ? "" : after.substr(1);
    } else {
        const size_t colon = rest.find(':');
        where.host = rest.substr(0, colon);
        portText = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    if (!portText.empty()) {
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            return std::nullopt;
    }
    if (where.host.empty())
        return std::nullopt;
    // A colon can only come from the bracketed form, since a plain host was cut at its first one.
    for (const char c : where.host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == ':';
        if (!plain)
            return std::nullopt;
    }
    where.port = port;
    return where;
}

std::string literalText(const HostPort &where)
{
    // Host "::1" with port 443 becomes "[::1]:443"; without brackets the port would run into the
    // address.
    const bool v6 = where.host.find(':') != std::string::npos;
    return (v6 ? "[" + where.host + "]" : where.host) + ':' + std::to_string(where.port);
}

std::vector<std::string> builtIn()
{
    return {BRONTAVIA_SERVICE_BASE_URL_VALUE, BRONTAVIA_PUBLIC_IP_URL_VALUE};
}

std::vector<Address> addressesOf(const std::vector<std::string> &urls,
                                 const std::function<std::vector<std::string>(const std::string &)> &lookup)
{
    std::vector<Address> found;
    for (const std::string &url : urls) {
        const std::optional<HostPort> where = hostOf(url);
        if (!where)
            continue;
        std::vector<std::string> addresses;
        std::string name;
        // The name stays empty for a literal, which marks the entry as needing no lookup.
        if (const auto literal = tunnel::parseAddressPort(literalText(*where)))
            addresses.push_back(literal->address);
        else
            addresses = lookup(where->host), name = where->host;
        for (const std::string &address : addresses) {
            const Address item{{address, address.find(':') != std::string::npos, where->port}, name};
            // The name is part of the comparison, so one address reached through two names is kept
            // under both.
            if (std::none_of(found.begin(), found.end(), [&](const Address &known) {
                    return known.where == item.where && known.name == item.name;
                }))
                found.push_back(item);
        }
    }
    return found;
}

} // namespace serviceurls
