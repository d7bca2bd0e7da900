#pragma once

#include <chrono>
#include <string>
#include <vector>

// A name's IPv4 and IPv6 addresses, asked of the DNS servers of the links
// that are up over a socket of the service's own. Under "Always require VPN"
// the filters let the service's account out to port 53 and nobody else: the
// system's resolver (the DNS Client service) runs under another account and
// is blocked with everyone. Each server is asked in turn within the limit;
// nothing when none answers.
namespace ownlookup {

std::vector<std::string> addresses(const std::string &name,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// The DNS servers of the links that are up, at most three, in the order
// Windows lists them.
std::vector<std::string> servers();

// One server (an address) and port asked for both kinds of address.
std::vector<std::string> askServer(const std::string &server, unsigned port, const std::string &name,
                                   std::chrono::milliseconds limit);

} // namespace ownlookup
