#include "service/linux/socket_server.h"

#include "service/linux/linux_host.h"
#include "service/linux/polkit_check.h"
#include "service/tunnel_policy.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <fcntl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tunnelserver {

namespace {

using Clock = std::chrono::steady_clock;

// A caller has this long to send its request and take its reply; meanwhile
// nobody else is served.
constexpr auto kExchangeLimit = std::chrono::seconds(5);
// How often the rules are looked at when nftables has said nothing.
constexpr int kQuietCheckMs = 30000;

// The log is the journal: one line on standard error.
void note(const std::string &line)
{
    std::cerr << line << std::endl;
}

// Root's folder, writable by nobody else, not a link.
bool rootFolder(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0
        && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

int listenOn(const std::string &path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    if (folder == "/run/brontavia")
        ::mkdir(folder.c_str(), 0711);
    if (folder.empty() || !rootFolder(folder)) {
        note("refused: " + folder + " is not a folder of root's own");
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        note("the socket's path is too long: " + path);
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    struct stat there {};
    if (::lstat(path.c_str(), &there) == 0 && S_ISSOCK(there.st_mode))
        ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Anyone may connect; what they may do is decided per request.
    const mode_t before = ::umask(0111);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 16) != 0) {
        note("cannot listen on " + path + ": " + std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// nftables' change notifications: any table added, changed or deleted, by
// anyone. -1 where the kernel will not tell (the quiet check remains).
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

void keepKillSwitch(service::TunnelPolicy &policy)
{
    if (const std::optional<std::string> restored = policy.keepKillSwitch(tunnel::kTunnelName))
        note(*restored);
}

// Waits for fd to be ready for events until the deadline.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd ready{fd, events, 0};
    return ::poll(&ready, 1, int(left)) == 1 && (ready.revents & events);
}

std::optional<std::string> readRequestFrame(int fd, Clock::time_point deadline, tunnel::FrameState *state)
{
    std::string data;
    std::string payload;
    char buffer[4096];
    *state = tunnel::FrameState::incomplete;
    while (*state == tunnel::FrameState::incomplete && waitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        data.append(buffer, size_t(n));
        *state = tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload);
    }
    if (*state != tunnel::FrameState::complete)
        return std::nullopt;
    return payload;
}

void sendReply(int fd, const tunnel::Reply &reply, Clock::time_point deadline)
{
    const std::string message = tunnel::frame(tunnel::pipeReply(reply));
    size_t sent = 0;
    while (sent < message.size() && waitFor(fd, POLLOUT, deadline)) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

// The request's words ("up --kill-switch Brontavia"): never the configuration.
std::string requestLine(const tunnel::Request &request)
{
    std::string line;
    for (const std::string &word : tunnel::requestWords(request))
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// Whether the caller may have the command carried out; the reply goes to
// answer, once. Anyone may ask the status; a change needs root or polkit's
// yes for the caller's own process. The rest is the policy's to decide.
void decide(service::TunnelPolicy &policy, const tunnel::Request &request, const ucred &caller,
            const service::TunnelPolicy::Answer &answer)
{
    if (const auto name = tunnel::serviceTunnelName(request.name); !name)
        return answer({tunnel::Outcome::refused, name.error()});
    const bool root = caller.uid == 0;
    if (request.command != tunnel::Command::status && !root) {
        std::string why;
        if (!polkitAllows(caller.pid, caller.uid, &why))
            return answer({tunnel::Outcome::notAllowed, "refused: " + why});
    }
    policy.run(request, {service::Account::ofUid(caller.uid), root, false}, answer);
}

void serveCaller(service::TunnelPolicy &policy, int fd)
{
    const auto deadline = Clock::now() + kExchangeLimit;
    ucred caller{};
    socklen_t size = sizeof caller;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &caller, &size) != 0 || caller.pid <= 0)
        return;
    tunnel::FrameState state{};
    const std::optional<std::string> payload = readRequestFrame(fd, deadline, &state);
    if (!payload) {
        if (state == tunnel::FrameState::tooLong || state == tunnel::FrameState::broken)
            sendReply(fd, {tunnel::Outcome::refused, tunnel::usage()}, deadline);
        return;
    }
    const auto request = tunnel::readPipePayload(*payload);
    if (!request) {
        sendReply(fd, {tunnel::Outcome::refused, request.error()}, deadline);
        return;
    }
    decide(policy, *request, caller, [&](const tunnel::Reply &reply) {
        // A command may take seconds (wg-quick); the reply gets its own moment.
        sendReply(fd, reply, std::max(deadline, Clock::now() + std::chrono::seconds(2)));
        ::shutdown(fd, SHUT_WR);
        if (request->command != tunnel::Command::status)
            note("uid " + std::to_string(caller.uid) + " pid " + std::to_string(caller.pid) + ": "
                 + requestLine(*request) + " -> " + std::to_string(tunnel::exitCode(reply.outcome))
                 + (reply.done() ? std::string()
                                 : std::string(" ") + tunnel::outcomeName(reply.outcome) + " (" + reply.text + ")"));
    });
}

} // namespace

int serve(const Options &options)
{
    if (::geteuid() != 0) {
        note("brontavia-tunnel serve must run as root");
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const int listening = options.inheritedSocket >= 0
        ? options.inheritedSocket
        : listenOn(options.socketPath.empty() ? std::string(kSocketPath) : options.socketPath);
    if (listening < 0)
        return 1;
    const int ruleset = watchRuleset();
    if (ruleset < 0)
        note("nftables does not report changes here; the kill switch is checked every 30 s");
    LinuxHost host;
    service::TunnelPolicy policy(host);
    note("The tunnel service is ready");
    // Rules a service before this one kept are looked at first.
    keepKillSwitch(policy);
    for (;;) {
        pollfd ready[2] = {{listening, POLLIN, 0}, {ruleset, POLLIN, 0}};
        const int count = ::poll(ready, 2, kQuietCheckMs);
        if (count < 0 && errno != EINTR)
            return 1;
        if (count == 0 || ready[1].revents != 0) {
            if (ruleset >= 0)
                drain(ruleset);
            keepKillSwitch(policy);
            // Notices that came meanwhile are our own put-back, or another
            // change (a flush) while we looked: each round looks again,
            // until a look changed nothing. A bounded number of rounds; the
            // next notice or the quiet check carries on.
            for (int round = 0; round < 8 && ruleset >= 0 && drain(ruleset); ++round)
                keepKillSwitch(policy);
        }
        if (ready[0].revents & POLLIN) {
            const int caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (caller >= 0) {
                serveCaller(policy, caller);
                ::close(caller);
            }
        }
    }
}

} // namespace tunnelserver
