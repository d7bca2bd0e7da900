#pragma once

#include <optional>
#include <string>
#include <vector>

// The kill switch's nftables rules: one table of our own ("inet brontavia")
// whose output chain drops every packet that does not leave through the
// tunnel. Loopback and the UDP to the tunnel's endpoints are the exceptions.
// The interface is matched by name (oifname), so the rules stay valid, and
// keep blocking, after the interface is gone.
namespace killswitch {

struct Endpoint {
    std::string address; // an IPv4 or IPv6 address, no brackets
    bool ipv6 = false;
    unsigned port = 0;
};

// The endpoints `wg show <interface> endpoints` printed ("<key>\t<ip>:<port>"
// per peer, "(none)" for a peer without one); nothing when a line is not in
// that form.
std::optional<std::vector<Endpoint>> parseWgEndpoints(const std::string &output);

// An nft script that replaces our table in one transaction.
std::string ruleset(const std::string &interfaceName, const std::vector<Endpoint> &endpoints);

// An nft script that removes our table (whether it is there or not).
std::string removal();

} // namespace killswitch
