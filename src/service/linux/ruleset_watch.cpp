#include "service/linux/ruleset_watch.h"

#include <cerrno>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace rulesetwatch {

namespace {

constexpr int kQuietCheckMs = 30000;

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

void watch(int ruleset, const std::function<void()> &look)
{
    look();
    for (;;) {
        pollfd ready{ruleset, POLLIN, 0};
        const int count = ::poll(&ready, ruleset >= 0 ? 1 : 0, kQuietCheckMs);
        if (count < 0 && errno != EINTR)
            return;
        if (count < 0)
            continue;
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
    std::thread([ruleset, look = std::move(look)] { watch(ruleset, look); }).detach();
    return ruleset >= 0;
}

} // namespace rulesetwatch
