/*
 * Replaces host names in a configuration's endpoints with addresses. The text is parsed, each
 * endpoint that is not yet an address is resolved and rewritten in the parsed form, and that form
 * is written out at the end. One endpoint that fails stops the whole, so no partly pinned
 * configuration is returned.
 */
#include "service/endpoint_pinning.h"

#include "tunnel_protocol/wireguard_config.h"

namespace tunnel {

std::optional<Pinned> pinEndpoints(const std::string &checkedConfig, const Resolver &resolve, std::string *why)
{
    Result<WireguardConfig> config = WireguardConfig::parse(QString::fromStdString(checkedConfig));
    if (!config) {
        *why = "refused WireGuard configuration: " + config.error().toStdString();
        return std::nullopt;
    }
    Pinned pinned;
    for (const QString &given : config->endpoints()) {
        const std::string value = given.toStdString();
        std::optional<AddressPort> endpoint = parseAddressPort(value);
        if (!endpoint) {
            const size_t colon = value.rfind(':');
            const std::string host = colon == std::string::npos ? value : value.substr(0, colon);
            // Without a colon there is no port to keep, so the lookup is skipped and the endpoint
            // refused.
            const std::optional<std::string> address = colon == std::string::npos ? std::nullopt : resolve(host);
            const bool v6 = address && address->find(':') != std::string::npos;
            // An IPv6 address needs brackets to part it from the port: 2001:db8::1 with ":51820"
            // becomes [2001:db8::1]:51820.
            const std::string literal = address ? (v6 ? "[" + *address + "]" : *address) : std::string();
            if (address)
                endpoint = parseAddressPort(literal + value.substr(colon));
            if (!endpoint) {
                *why = "cannot resolve the endpoint " + host;
                return std::nullopt;
            }
            config->pinEndpointHost(QString::fromStdString(host), QString::fromStdString(literal));
        }
        pinned.endpoints.push_back(*endpoint);
    }
    pinned.config = config->toText().toStdString();
    return pinned;
}

} // namespace tunnel
