#pragma once

#include <chrono>
#include <string>
#include <vector>

// A name's IPv4 and IPv6 addresses, asked of the resolvers /etc/resolv.conf
// names over a socket of the service's own, carrying its mark: the one way
// "Always require VPN" lets a name lookup out. Each resolver is asked in
// turn within the limit; nothing when none answers. (A resolver on loopback
// that forwards, such as systemd-resolved's stub, sends its own query
// unmarked, and so is not let out.)
namespace markedlookup {

std::vector<std::string> addresses(const std::string &name, unsigned mark,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// One resolver (an address) and port asked for both kinds of address.
std::vector<std::string> askServer(const std::string &server, unsigned port, const std::string &name, unsigned mark,
                                   std::chrono::milliseconds limit);

// The resolvers' addresses in a resolv.conf text, at most three, as the
// system's resolver reads them.
std::vector<std::string> nameservers(const std::string &resolvConf);

} // namespace markedlookup
