// Asks the tunnel service one thing, as the window would, from whichever
// account runs it: tunnel_ask SOCKET WORDS... (an up's configuration on
// standard input). Prints the reply's text and exits with its code; 99 when
// there was no reply.
#include "tunnel_protocol/tunnel_request.h"

#include <cstring>
#include <iostream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 99;
    const std::vector<std::string> words(argv + 2, argv + argc);
    const bool up = words.front() == "up";
    const std::string body = up ? std::string(std::istreambuf_iterator<char>(std::cin), {}) : std::string();
    const auto request = tunnel::readRequest(words, body);
    if (!request) {
        std::cerr << request.error() << std::endl;
        return 99;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return 99;
    const std::string sent = tunnel::pipeRequest(*request);
    if (::write(fd, sent.data(), sent.size()) != ssize_t(sent.size()))
        return 99;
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
