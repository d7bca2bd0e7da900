/*
 * Looks up a name's addresses by asking the DNS servers of the network adapters directly over UDP,
 * not through the system's resolver. addresses goes through the list from servers, askServer puts
 * an A and then an AAAA question to one of them, and askOnce carries a single question and its
 * answer. The time limit is shared all the way down, so what one server uses is gone for the next.
 */
#include "service/windows/own_lookup.h"

#include "service/dns_message.h"
#include "service/windows/adapters.h"

#include <algorithm>
#include <optional>
#include <random>

namespace ownlookup {

namespace {

using Clock = std::chrono::steady_clock;

// An empty list stands for every failure: a server text that is no address, a socket error, a
// timeout, or an answer without addresses. The caller cannot tell them apart.
std::vector<std::string> askOnce(const std::string &server, unsigned port, const std::string &name,
                                 std::uint16_t type, Clock::time_point by)
{
    sockaddr_storage to{};
    int toSize = 0;
    int family = AF_INET;
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&to); inet_pton(AF_INET, server.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(u_short(port));
        toSize = sizeof *v4;
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&to);
               inet_pton(AF_INET6, server.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(u_short(port));
        toSize = sizeof *v6;
        family = AF_INET6;
    } else {
        return {};
    }
    const SOCKET socket = WSASocketW(family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return {};
    std::vector<std::string> found;
    std::random_device random;
    const auto id = std::uint16_t(random());
    const std::optional<std::string> packet = dnsmessage::question(name, id, type);
    // Connecting a UDP socket sends nothing. It fixes the peer, so recv hands over datagrams from
    // that address and port alone.
    if (packet && connect(socket, reinterpret_cast<sockaddr *>(&to), toSize) == 0
        && send(socket, packet->data(), int(packet->size()), 0) == int(packet->size())) {
        // Answers that are not ours (another id, a stray datagram) are read
        // past, within the same limit; the first that is ours ends it.
        for (int reads = 0; reads < 16; ++reads) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now()).count();
            if (left <= 0)
                break;
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(socket, &ready);
            // The rest of the limit, split into seconds and microseconds: 1250 ms becomes 1 and
            // 250000. It is worked out anew for each read, so stray datagrams do not extend the
            // wait.
            timeval wait{long(left / 1000), long((left % 1000) * 1000)};
            if (select(0, &ready, nullptr, nullptr, &wait) <= 0)
                break;
            unsigned char buffer[1500];
            const int n = recv(socket, reinterpret_cast<char *>(buffer), sizeof buffer, 0);
            // A failed read, such as a datagram larger than the buffer, costs one of the 16 reads
            // and does not end the wait.
            if (n <= 0)
                continue;
            if (auto answered = dnsmessage::addresses(buffer, size_t(n), id, type)) {
                found = std::move(*answered);
                break;
            }
        }
    }
    closesocket(socket);
    return found;
}

// Ties one WSACleanup to each successful WSAStartup. Winsock counts these calls, so other users of
// it in the process are not cut off when this one goes.
struct Winsock {
    Winsock()
    {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock()
    {
        if (ready)
            WSACleanup();
    }
    bool ready = false;
};

} // namespace

std::vector<std::string> servers()
{
    std::vector<std::string> found;
    const std::vector<unsigned char> listed = adapters::list(GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST
                                                             | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_FRIENDLY_NAME);
    for (auto *adapter = adapters::first(listed); adapter; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        // The limit of three counts over all adapters together, in the order they are listed. A
        // server that several adapters share is kept once and takes one place.
        for (auto *server = adapter->FirstDnsServerAddress; server && found.size() < 3; server = server->Next) {
            const std::optional<std::string> text = adapters::addressText(server->Address.lpSockaddr);
            if (text && std::find(found.begin(), found.end(), *text) == found.end())
                found.push_back(*text);
        }
    }
    return found;
}

std::vector<std::string> askServer(const std::string &server, unsigned port, const std::string &name,
                                   std::chrono::milliseconds limit)
{
    const Winsock winsock;
    if (!winsock.ready)
        return {};
    // Both questions run against this one deadline. If the A question uses it up, the AAAA
    // question is still sent, but its answer is not waited for.
    const Clock::time_point by = Clock::now() + limit;
    std::vector<std::string> found = askOnce(server, port, name, dnsmessage::kTypeA, by);
    const std::vector<std::string> six = askOnce(server, port, name, dnsmessage::kTypeAaaa, by);
    found.insert(found.end(), six.begin(), six.end());
    return found;
}

std::vector<std::string> addresses(const std::string &name, std::chrono::milliseconds limit)
{
    const Clock::time_point by = Clock::now() + limit;
    for (const std::string &server : servers()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now());
        if (left.count() <= 0)
            break;
        // The first server to give at least one address ends the search; an empty result, whatever
        // its cause, moves on to the next server with the time that is left.
        if (std::vector<std::string> found = askServer(server, dnsmessage::kPort, name, left); !found.empty())
            return found;
    }
    return {};
}

} // namespace ownlookup
