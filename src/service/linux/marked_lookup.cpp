#include "service/linux/marked_lookup.h"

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

constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeAaaa = 28;

std::optional<std::string> query(const std::string &name, std::uint16_t id, std::uint16_t type)
{
    std::string packet;
    const auto put16 = [&packet](std::uint16_t value) {
        packet += char(value >> 8);
        packet += char(value & 0xff);
    };
    put16(id);
    put16(0x0100); // a standard query, recursion desired
    put16(1);
    put16(0);
    put16(0);
    put16(0);
    std::istringstream labels(name);
    for (std::string label; std::getline(labels, label, '.');) {
        if (label.empty() || label.size() > 63)
            return std::nullopt;
        packet += char(label.size());
        packet += label;
    }
    packet += '\0';
    put16(type);
    put16(1); // IN
    return packet.size() <= 512 ? std::optional(packet) : std::nullopt;
}

// Skips a name at at, compressed or not; false when it runs off the end.
bool skipName(const unsigned char *data, size_t size, size_t &at)
{
    for (int labels = 0; at < size && labels < 128; ++labels) {
        const unsigned char length = data[at];
        if (length == 0) {
            ++at;
            return true;
        }
        if ((length & 0xc0) == 0xc0) {
            at += 2;
            return at <= size;
        }
        at += 1 + length;
    }
    return false;
}

std::vector<std::string> answers(const unsigned char *data, size_t size, std::uint16_t id, std::uint16_t type)
{
    std::vector<std::string> found;
    const auto get16 = [data](size_t at) { return std::uint16_t((data[at] << 8) | data[at + 1]); };
    if (size < 12 || get16(0) != id || !(data[2] & 0x80) || (data[3] & 0x0f) != 0)
        return found;
    const unsigned questions = get16(4);
    const unsigned count = get16(6);
    size_t at = 12;
    for (unsigned i = 0; i < questions; ++i) {
        if (!skipName(data, size, at) || at + 4 > size)
            return found;
        at += 4;
    }
    for (unsigned i = 0; i < count && i < 32; ++i) {
        if (!skipName(data, size, at) || at + 10 > size)
            return found;
        const std::uint16_t recordType = get16(at);
        const std::uint16_t length = get16(at + 8);
        at += 10;
        if (at + length > size)
            return found;
        const size_t expected = recordType == kTypeA ? 4 : 16;
        if (recordType == type && length == expected) {
            char text[INET6_ADDRSTRLEN] = {};
            if (::inet_ntop(type == kTypeA ? AF_INET : AF_INET6, data + at, text, sizeof text))
                found.emplace_back(text);
        }
        at += length;
    }
    return found;
}

std::vector<std::string> ask(const std::string &server, const std::string &name, std::uint16_t type, unsigned mark,
                             Clock::time_point by)
{
    sockaddr_storage to{};
    socklen_t toSize = 0;
    int family = AF_INET;
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&to); ::inet_pton(AF_INET, server.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(53);
        toSize = sizeof *v4;
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&to);
               ::inet_pton(AF_INET6, server.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(53);
        toSize = sizeof *v6;
        family = AF_INET6;
    } else {
        return {};
    }
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return {};
    std::vector<std::string> found;
    std::random_device random;
    const auto id = std::uint16_t(random());
    const std::optional<std::string> packet = query(name, id, type);
    if (packet && ::setsockopt(fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) == 0
        && ::connect(fd, reinterpret_cast<sockaddr *>(&to), toSize) == 0
        && ::send(fd, packet->data(), packet->size(), 0) == ssize_t(packet->size())) {
        // Answers that are not ours (another id, a stray datagram) are read
        // past, within the same limit.
        for (int reads = 0; reads < 16 && found.empty(); ++reads) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now()).count();
            pollfd ready{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
                break;
            unsigned char buffer[1500];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                found = answers(buffer, size_t(n), id, type);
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

std::vector<std::string> addresses(const std::string &name, unsigned mark, std::chrono::milliseconds limit)
{
    std::ifstream file("/etc/resolv.conf");
    std::ostringstream text;
    text << file.rdbuf();
    const Clock::time_point by = Clock::now() + limit;
    for (const std::string &server : nameservers(text.str())) {
        std::vector<std::string> found = ask(server, name, kTypeA, mark, by);
        const std::vector<std::string> six = ask(server, name, kTypeAaaa, mark, by);
        found.insert(found.end(), six.begin(), six.end());
        if (!found.empty() || Clock::now() >= by)
            return found;
    }
    return {};
}

} // namespace markedlookup
