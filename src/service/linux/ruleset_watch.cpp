#include "service/linux/ruleset_watch.h"

#include <cerrno>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace rulesetwatch {

namespace {

constexpr int kQuietCheckMs = 30000;
constexpr int kLinkSettleMs = 200;

int watchRuleset()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_NETFILTER);
    if (fd < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    int group = NFNLGRP_NFTABLES;
    const int buffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::setsockopt(fd, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The links' changes: a link up or down, an address added or removed
// ("Allow local network" follows them).
int watchLinks()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads every notice there is; true when there was any. A burst larger than
// the socket's buffer (ENOBUFS) loses notices, not the fact that something
// changed: the rules are looked at all the same.
bool drain(int fd)
{
    char buffer[16384];
    bool any = false;
    for (int reads = 0; reads < 4096; ++reads) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno != ENOBUFS && errno != EINTR)
            return any;
        any = true;
    }
    return any;
}

void watch(int ruleset, int links, const std::function<void()> &look)
{
    look();
    for (;;) {
        pollfd ready[2] = {{ruleset, POLLIN, 0}, {links, POLLIN, 0}};
        const int count = ::poll(ready, 2, kQuietCheckMs);
        if (count < 0 && errno != EINTR)
            return;
        if (count < 0)
            continue;
        // A link's change comes as a burst (the link, then each address):
        // a short pause lets the burst end before the rules follow it.
        if (links >= 0 && (ready[1].revents & POLLIN)) {
            drain(links);
            for (int pauses = 0; pauses < 5; ++pauses) {
                pollfd more{links, POLLIN, 0};
                if (::poll(&more, 1, kLinkSettleMs) <= 0)
                    break;
                drain(links);
            }
        }
        if (ruleset >= 0)
            drain(ruleset);
        look();
        // Notices that came meanwhile are our own put-back, or another change
        // (a flush) while we looked: each round looks again, until a look
        // changed nothing. A bounded number of rounds; the next notice or the
        // quiet check carries on.
        for (int round = 0; round < 8 && ruleset >= 0 && drain(ruleset); ++round)
            look();
    }
}

} // namespace

bool start(std::function<void()> look)
{
    const int ruleset = watchRuleset();
    const int links = watchLinks();
    std::thread([ruleset, links, look = std::move(look)] { watch(ruleset, links, look); }).detach();
    return ruleset >= 0 && links >= 0;
}

} // namespace rulesetwatch
