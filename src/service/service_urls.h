#pragma once

#include "tunnel_protocol/tunnel_request.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The hosts and ports of the addresses the window reaches before a tunnel is
// up (the service API, the public-IP lookup), read from their URLs:
// "https://api.example/v1/" is api.example port 443, "http://10.0.0.1:8787/"
// 10.0.0.1 port 8787, "https://[2001:db8::1]/" that address, port 443.
namespace serviceurls {

struct HostPort {
    std::string host; // a name, or an address without brackets
    unsigned port = 0;
};

std::optional<HostPort> hostOf(const std::string &url);
// "host:port", with brackets around an IPv6 address.
std::string literalText(const HostPort &where);
// The service's own build: the service API's and the IP lookup's URLs.
std::vector<std::string> builtIn();

// An address a URL's host is reached at, and the name the URL gives that
// host (empty when the URL gives the address itself).
struct Address {
    tunnel::AddressPort where;
    std::string name;
};
// Every address of the URLs' hosts, each once: an address as given, a name
// as lookup(name) finds it.
std::vector<Address> addressesOf(const std::vector<std::string> &urls,
                                 const std::function<std::vector<std::string>(const std::string &)> &lookup);

} // namespace serviceurls
