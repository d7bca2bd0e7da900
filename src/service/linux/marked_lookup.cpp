/*
 * Looks names up over UDP sockets that carry a firewall mark, without the system's resolver. The
 * servers are read from /etc/resolv.conf and tried in order until one gives an address. Each is
 * asked for A and then AAAA records, every question on a socket of its own. One deadline runs
 * through all of it, so time spent on an early question is taken from the later ones. Failures
 * come back as an empty list, not told apart from a name without addresses.
 */
#include "service/linux/marked_lookup.h"

#include "service/dns_message.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace markedlookup {

namespace {

using Clock = std::chrono::steady_clock;

// Sends one question and waits for its answer until the time point given. The server must be a
// numeric address, since resolving a name here would itself need a lookup.
std::vector<std::string> ask(const std::string &server, unsigned port, const std::string &name, std::uint16_t type,
                             unsigned mark, Clock::time_point by)
{
    sockaddr_storage to{};
    socklen_t toSize = 0;
    int family = AF_INET;
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&to); ::inet_pton(AF_INET, server.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(std::uint16_t(port));
        toSize = sizeof *v4;
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&to);
               ::inet_pton(AF_INET6, server.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(std::uint16_t(port));
        toSize = sizeof *v6;
        family = AF_INET6;
    } else {
        return {};
    }
    // Non-blocking, because poll can report a datagram that recv then doesn't deliver, for
    // instance one with a bad checksum. A blocking recv would wait past the deadline there.
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {};
    std::vector<std::string> found;
    std::random_device random;
    const auto id = std::uint16_t(random());
    const std::optional<std::string> packet = dnsmessage::question(name, id, type);
    // The order matters: the mark is set before anything is sent, and if that fails no question
    // leaves unmarked. Connecting the UDP socket makes the kernel pass on only datagrams from this
    // server's address and port.
    if (packet && ::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0
        && ::connect(fd, reinterpret_cast<sockaddr *>(&to), toSize) == 0
        && ::send(fd, packet->data(), packet->size(), 0) == ssize_t(packet->size())) {
        // Answers that are not ours (another id, a stray datagram) are read
        // past, within the same limit; the first that is ours ends it.
        for (int reads = 0; reads < 16; ++reads) {
            // Worked out anew for each read, so stray datagrams can't stretch the wait. The cast
            // drops fractions, so less than 1 ms left counts as none.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now()).count();
            pollfd ready{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
                break;
            unsigned char buffer[1500];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                continue;
            // An answer that matches but holds no addresses also ends the loop, with an empty
            // list.
            if (auto answered = dnsmessage::addresses(buffer, size_t(n), id, type)) {
                found = std::move(*answered);
                break;
            }
        }
    }
    ::close(fd);
    return found;
}

} // namespace

std::vector<std::string> nameservers(const std::string &resolvConf)
{
    std::vector<std::string> servers;
    std::istringstream lines(resolvConf);
    for (std::string line; std::getline(lines, line) && servers.size() < 3;) {
        std::istringstream words(line);
        std::string keyword;
        std::string address;
        if (words >> keyword >> address && keyword == "nameserver") {
            unsigned char bytes[16];
            if (::inet_pton(AF_INET, address.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, address.c_str(), bytes) == 1)
                servers.push_back(address);
        }
    }
    return servers;
}

// The limit becomes one time point for both questions: with 2000 ms, an A answer after 300 ms
// leaves 1700 ms for AAAA. IPv4 addresses come first in the result.
std::vector<std::string> askServer(const std::string &server, unsigned port, const std::string &name, unsigned mark,
                                   std::chrono::milliseconds limit)
{
    const Clock::time_point by = Clock::now() + limit;
    std::vector<std::string> found = ask(server, port, name, dnsmessage::kTypeA, mark, by);
    const std::vector<std::string> six = ask(server, port, name, dnsmessage::kTypeAaaa, mark, by);
    found.insert(found.end(), six.begin(), six.end());
    return found;
}

std::vector<std::string> addresses(const std::string &name, unsigned mark, std::chrono::milliseconds limit)
{
    std::ifstream file("/etc/resolv.conf");
    std::ostringstream text;
    // If the file can't be opened nothing is copied, the text stays empty and no server is asked.
    text << file.rdbuf();
    const Clock::time_point by = Clock::now() + limit;
    for (const std::string &server : nameservers(text.str())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now());
        if (left.count() <= 0)
            break;
        // An empty result moves on to the next server, with whatever time is left.
        if (std::vector<std::string> found = askServer(server, dnsmessage::kPort, name, mark, left); !found.empty())
            return found;
    }
    return {};
}

} // namespace markedlookup
