#pragma once

#include <string>
#include <vector>

// The prefixes "Allow local network" lets through: those of the addresses of
// every link that is up and running, other than loopback, the tunnel and
// point-to-point links (another VPN's tun): "192.168.1.0/24",
// "fe80::/64", sorted, each once.
namespace locallinks {

std::vector<std::string> prefixes(const std::string &tunnelName);

} // namespace locallinks
