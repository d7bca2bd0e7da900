#pragma once

#include "tunnel_protocol/tunnel_request.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tunnel {

// A checked configuration whose endpoints are all addresses, and those
// endpoints; names are resolved by resolve (host -> address, nothing when it
// does not resolve). Before a tunnel is raised behind the kill switch, which
// lets no name lookup out, its endpoints must already be addresses; both
// services pin them so. Fails with the reason.
using Resolver = std::function<std::optional<std::string>(const std::string &host)>;
struct Pinned {
    std::string config;
    std::vector<AddressPort> endpoints;
};
std::optional<Pinned> pinEndpoints(const std::string &checkedConfig, const Resolver &resolve, std::string *why);

} // namespace tunnel
