/*
 * Asks the tunnel service over a Unix socket to place this process outside the VPN, then replaces
 * the process with the given command. run() checks the arguments, ask() sends one request and
 * collects one framed reply, and only a reply that is done() leads to execvp. That order matters,
 * because the process keeps its identity when it becomes the command. On Windows a well-formed
 * command line still ends in an error.
 */
#include "app/outside_launch.h"

#include "engines/tunnel_service_client.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef Q_OS_WIN
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace outsidelaunch {

namespace {

using Clock = std::chrono::steady_clock;

// polkit may take its time; the service answers within its own limits.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

int usage()
{
    std::fprintf(stderr, "usage: brontavia --outside-vpn -- COMMAND [ARGS]\n");
    return 2;
}

#ifndef Q_OS_WIN
// The service's answer to one request, or a sentence saying why there is none.
bool ask(const tunnel::Request &request, tunnel::Reply *reply, std::string *why)
{
    const std::string path = TunnelServiceClient::addressForThisSystem().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed array must keep one byte for the closing null, so a path that exactly fills it is
    // refused too.
    if (path.size() >= sizeof address.sun_path) {
        *why = "the service's socket path is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        *why = "the Brontavia tunnel service is not running";
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const std::string message = tunnel::pipeRequest(request);
    bool sent = true;
    for (size_t at = 0; sent && at < message.size();) {
        // send() may take only part of the message, so the loop goes on from the first unsent
        // byte. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(fd, message.data() + at, message.size() - at, MSG_NOSIGNAL);
        sent = n > 0;
        at += sent ? size_t(n) : 0;
    }
    std::string data;
    std::string payload;
    const auto deadline = Clock::now() + kAnswerLimit;
    tunnel::FrameState state = tunnel::FrameState::incomplete;
    while (sent && state == tunnel::FrameState::incomplete) {
        // The limit covers the whole answer, not each piece: when 12 s have gone, the next poll
        // waits at most 18 000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, int(left)) != 1)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, size_t(n));
        state = tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload);
    }
    ::close(fd);
    if (state != tunnel::FrameState::complete) {
        *why = "the Brontavia tunnel service did not answer";
        return false;
    }
    const auto read = tunnel::readPipeReply(payload);
    if (!read) {
        *why = read.error();
        return false;
    }
    *reply = *read;
    return true;
}
#endif

} // namespace

// For "brontavia --outside-vpn -- ls -l", argc is 5 and argv + 3 is the list "ls", "-l" with its
// closing null, as execvp expects.
int run(int argc, char *argv[])
{
    // brontavia --outside-vpn -- COMMAND [ARGS]
    if (argc < 4 || std::strcmp(argv[2], "--") != 0 || argv[3][0] == '\0')
        return usage();
#ifdef Q_OS_WIN
    std::fprintf(stderr, "Apps outside the VPN are unavailable on Windows\n");
    return 1;
#else
    tunnel::Request request;
    request.command = tunnel::Command::outsideLaunch;
    request.name = tunnel::kTunnelName;
    request.withinMs = unsigned(std::chrono::milliseconds(kAnswerLimit).count());
    tunnel::Reply reply;
    std::string why;
    if (!ask(request, &reply, &why) || !reply.done()) {
        // ask() fills why when it gets no usable reply; left empty, the service did answer and its
        // own text tells the reason.
        std::fprintf(stderr, "brontavia: %s is not started outside the VPN: %s\n", argv[3],
                     why.empty() ? reply.text.c_str() : why.c_str());
        return 1;
    }
    ::execvp(argv[3], argv + 3);
    // Reached only when execvp fails, since success does not return. 127 is the shell's code for a
    // command not found.
    std::fprintf(stderr, "brontavia: cannot start %s: %s\n", argv[3], std::strerror(errno));
    return 127;
#endif
}

} // namespace outsidelaunch
