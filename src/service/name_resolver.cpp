/*
 * Turns a blocking name lookup into one with a time limit. Each accepted call starts a detached
 * thread that resolves the name, stores the answer in shared state and signals; the caller waits
 * on that state and leaves with nothing when the limit passes first.
 */
#include "service/name_resolver.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace nameresolver {

namespace {

constexpr int kMostLeftRunning = 4;
std::atomic<int> g_running{0};

std::optional<std::string> lookUp(const std::string &host)
{
#ifdef _WIN32
    // Windows' sockets answer nothing, names included, before WSAStartup.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        return std::nullopt;
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps the resolver from listing an address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    const void *address = found->ai_family == AF_INET6
        ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(found->ai_addr)->sin6_addr)
        : static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr);
    const bool written = ::inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return written ? std::optional<std::string>(text) : std::nullopt;
}

// What the lookup's thread and its caller share; whichever is last frees it.
struct Lookup {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<std::string> address;
};

} // namespace

std::optional<std::string> firstAddress(const std::string &host, std::chrono::milliseconds limit)
{
    if (host.empty() || g_running.fetch_add(1) >= kMostLeftRunning) {
        g_running.fetch_sub(1);
        return std::nullopt;
    }
    auto lookup = std::make_shared<Lookup>();
    try {
        // Host and state are captured by value because the thread may outlive the call that
        // started it.
        std::thread([lookup, host] {
            std::optional<std::string> address = lookUp(host);
            {
                const std::lock_guard held(lookup->lock);
                lookup->address = std::move(address);
                lookup->done = true;
            }
            lookup->finished.notify_all();
            // The slot is given back when the lookup ends, not when its caller stops waiting, so
            // abandoned lookups still count.
            g_running.fetch_sub(1);
        }).detach();
    } catch (const std::system_error &) {
        // No thread started, so nothing else would give this slot back.
        g_running.fetch_sub(1);
        return std::nullopt;
    }
    std::unique_lock held(lookup->lock);
    // The predicate covers an answer that came before the wait began, as well as spurious wakeups.
    // A finished lookup that found nothing also returns an empty optional, so callers cannot tell
    // it from a timeout.
    if (!lookup->finished.wait_for(held, limit, [&] { return lookup->done; }))
        return std::nullopt;
    return lookup->address;
}

} // namespace nameresolver
