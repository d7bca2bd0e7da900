/*
 * Rewrites a checked configuration so that its Endpoint lines hold numeric addresses, and gathers
 * those endpoints beside the new text. One pass copies the lines; a host name goes through resolve
 * and comes back with its port kept. An endpoint that cannot be resolved ends the pass with no
 * result, only the reason in why.
 */
#include "tunnel_protocol/endpoint_pinning.h"

#include <sstream>

namespace tunnel {

std::optional<Pinned> pinEndpoints(const std::string &checkedConfig, Resolver resolve, std::string *why)
{
    static const std::string kKey = "Endpoint = ";
    Pinned pinned;
    std::istringstream lines(checkedConfig);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(kKey, 0) == 0) {
            const std::string value = line.substr(kKey.size());
            std::optional<AddressPort> endpoint = parseAddressPort(value);
            if (!endpoint) {
                const size_t colon = value.rfind(':');
                const std::string host = colon == std::string::npos ? value : value.substr(0, colon);
                const std::optional<std::string> address = colon == std::string::npos ? std::nullopt : resolve(host);
                // An IPv6 answer needs brackets before the port is joined on: 2001:db8::7 with
                // :51820 becomes [2001:db8::7]:51820, which parseAddressPort can split.
                const bool v6 = address && address->find(':') != std::string::npos;
                if (address)
                    endpoint = parseAddressPort((v6 ? "[" + *address + "]" : *address) + value.substr(colon));
                if (!endpoint) {
                    *why = "cannot resolve the endpoint " + host;
                    return std::nullopt;
                }
                line = kKey + (endpoint->ipv6 ? "[" + endpoint->address + "]" : endpoint->address) + ':'
                    + std::to_string(endpoint->port);
            }
            pinned.endpoints.push_back(*endpoint);
        }
        pinned.config += line + '\n';
    }
    return pinned;
}

} // namespace tunnel
