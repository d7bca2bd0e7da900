/*
 * Turns the machine's interface addresses into a sorted list of network prefixes. The kernel's
 * list, from getifaddrs, holds one entry per address, so a link with several addresses is met
 * several times. Each entry that passes the filters is written as text and joined with its mask's
 * length, and whatpasses::networkOf makes the prefix of the two. When the list can't be read the
 * result is empty, the same as when no link qualifies.
 */
#include "service/linux/local_links.h"

#include "service/what_passes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace locallinks {

namespace {

unsigned maskLength(const sockaddr *mask)
{
    unsigned length = 0;
    if (mask->sa_family == AF_INET) {
        // The count is the same in either byte order, so the network-order value needs no ntohl.
        length = unsigned(std::popcount(reinterpret_cast<const sockaddr_in *>(mask)->sin_addr.s_addr));
    } else {
        for (const unsigned char byte : reinterpret_cast<const sockaddr_in6 *>(mask)->sin6_addr.s6_addr)
            length += unsigned(std::popcount(byte));
    }
    return length;
}

} // namespace

std::vector<std::string> prefixes(const std::string &tunnelName)
{
    std::vector<std::string> found;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs *item = list; item; item = item->ifa_next) {
        // getifaddrs may give an entry without an address or a netmask, and both are dereferenced
        // below.
        if (!item->ifa_addr || !item->ifa_netmask || !item->ifa_name)
            continue;
        const int family = item->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6)
            continue;
        const unsigned flags = item->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & (IFF_LOOPBACK | IFF_POINTOPOINT))
            || tunnelName == item->ifa_name)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void *address = family == AF_INET
            ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(item->ifa_addr)->sin_addr)
            : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(item->ifa_addr)->sin6_addr);
        if (!::inet_ntop(family, address, text, sizeof text))
            continue;
        if (const auto prefix = whatpasses::networkOf(text, maskLength(item->ifa_netmask)))
            found.push_back(*prefix);
    }
    ::freeifaddrs(list);
    // unique drops only neighbouring duplicates, so the sort has to come first. Two addresses in
    // one subnet yield the same prefix twice.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace locallinks
