// Asks the tunnel service one thing, as the window would, from whichever
// account runs it:
//   tunnel_ask SOCKET WORDS...           an up's configuration on standard
//                                        input; prints the reply's text and
//                                        exits with its code, 99 without one
//   tunnel_ask SOCKET --leave WORDS...   sends the request and exits at once,
//                                        as a caller that gives up would
//   tunnel_ask SOCKET --hold N [--drip]  opens N connections and holds them,
//                                        idle or sending a byte each half
//                                        second, until killed; prints how
//                                        many the service kept open
#include "tunnel_protocol/tunnel_request.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int connectTo(const char *path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the service has closed its end.
bool closedByService(int fd)
{
    pollfd ready{fd, POLLIN | POLLRDHUP, 0};
    char byte;
    return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

int hold(const char *path, int count, bool drip)
{
    std::vector<int> held;
    for (int i = 0; i < count; ++i)
        if (const int fd = connectTo(path); fd >= 0)
            held.push_back(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int open = 0;
    for (const int fd : held)
        open += closedByService(fd) ? 0 : 1;
    std::cout << "held " << open << std::endl;
    // Bounded: a test that forgets to stop it is not held forever.
    for (int round = 0; round < 600; ++round) {
        if (drip)
            for (const int fd : held)
                (void)::send(fd, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 99;
    std::vector<std::string> words(argv + 2, argv + argc);
    if (words.front() == "--hold" && words.size() >= 2)
        return hold(argv[1], std::stoi(words[1]), words.size() == 3 && words[2] == "--drip");
    const bool leave = words.front() == "--leave";
    if (leave)
        words.erase(words.begin());
    // An up's configuration, or the list of apps outside the VPN.
    const bool up = !words.empty() && (words.front() == "up" || (words.size() > 1 && words[1] == "set"));
    const std::string body = up ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : std::string();
    auto request = tunnel::readRequest(words, body);
    if (!request) {
        std::cerr << request.error() << std::endl;
        return 99;
    }
    request->withinMs = 60000;
    const int fd = connectTo(argv[1]);
    if (fd < 0)
        return 99;
    const std::string sent = tunnel::pipeRequest(*request);
    if (::write(fd, sent.data(), sent.size()) != ssize_t(sent.size()))
        return 99;
    if (leave)
        return 0;
    std::string data;
    std::string payload;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        data.append(buffer, size_t(n));
        if (tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload) == tunnel::FrameState::complete)
            break;
    }
    const auto reply = tunnel::readPipeReply(payload);
    if (!reply)
        return 99;
    std::cout << reply->text << std::endl;
    return tunnel::exitCode(reply->outcome);
}
