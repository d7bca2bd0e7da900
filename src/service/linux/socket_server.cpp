#include "service/linux/socket_server.h"

#include "service/linux/caller_admission.h"
#include "service/linux/linux_host.h"
#include "service/linux/outside_apps.h"
#include "service/linux/peer_identity.h"
#include "service/linux/polkit_check.h"
#include "service/linux/ruleset_watch.h"
#include "service/tunnel_policy.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tunnelserver {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A caller says something within a second of connecting and has sent its
// whole request within a few; otherwise it is closed. Its reply gets a few
// seconds more once known.
constexpr auto kFirstByteLimit = 1s;
constexpr auto kRequestLimit = 5s;
constexpr auto kReplyLimit = 5s;

// The log is the journal: one line on standard error, whole, from any thread.
std::mutex g_noteLock;
void note(const std::string &line)
{
    const std::lock_guard held(g_noteLock);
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
    if (!bound || ::listen(fd, 64) != 0) {
        note("cannot listen on " + path + ": " + std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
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

// Whether the caller has hung up (or cannot be written to any more).
bool hungUp(int fd)
{
    pollfd ready{fd, POLLRDHUP, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The request's words ("up --kill-switch Brontavia"): never the configuration.
std::string requestLine(const tunnel::Request &request)
{
    std::string line;
    for (const std::string &word : tunnel::requestWords(request))
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// A caller being read: everything the main loop keeps of it.
struct Reading {
    int fd = -1;
    PeerIdentity who;
    Clock::time_point opened;
    std::string data;
};

// One caller whose request has come whole, served on a thread of its own:
// polkit, the command's turn and the reply wait for nobody else.
class Serving
{
public:
    Serving(service::TunnelPolicy &policy, OutsideApps *outside, CallerAdmission &admission, Reading reading,
            std::string payload)
        : m_policy(policy), m_outside(outside), m_admission(admission), m_reading(std::move(reading)),
          m_payload(std::move(payload))
    {
    }

    void operator()()
    {
        serve();
        ::close(m_reading.fd);
        m_admission.release(m_reading.who.uid());
    }

private:
    void serve()
    {
        const auto received = Clock::now();
        const int fd = m_reading.fd;
        const auto request = tunnel::readPipePayload(m_payload);
        if (!request)
            return sendReply(fd, {tunnel::Outcome::refused, request.error()}, received + kReplyLimit);
        const PeerIdentity &who = m_reading.who;
        const auto answer = [&](const tunnel::Reply &reply) {
            sendReply(fd, reply, Clock::now() + kReplyLimit);
            ::shutdown(fd, SHUT_WR);
            if (request->command != tunnel::Command::status)
                note("uid " + std::to_string(who.uid()) + " pid " + std::to_string(who.pid()) + ": "
                     + requestLine(*request) + " -> " + std::to_string(tunnel::exitCode(reply.outcome))
                     + (reply.done() ? std::string()
                                     : std::string(" ") + tunnel::outcomeName(reply.outcome) + " (" + reply.text + ")"));
        };
        if (const auto name = tunnel::serviceTunnelName(request->name); !name)
            return answer({tunnel::Outcome::refused, name.error()});
        const bool root = who.uid() == 0;
        const bool outside = request->command == tunnel::Command::outsideShow
            || request->command == tunnel::Command::outsideSet || request->command == tunnel::Command::outsideLaunch;
        // Anyone may ask the status and read their own list; a change needs
        // root, or polkit's yes for the very process that connected.
        if (request->command != tunnel::Command::status && request->command != tunnel::Command::outsideShow
            && !root) {
            std::string why;
            switch (polkitAllows(who, polkitAction(request->command), &why)) {
            case PolkitVerdict::allowed:
                break;
            case PolkitVerdict::refused:
                return answer({tunnel::Outcome::notAllowed, "refused: " + why});
            case PolkitVerdict::unreachable:
                return answer({tunnel::Outcome::askerUnknown, "refused: " + why});
            }
        }
        if (outside)
            return answer(outsideApps(*request, who));
        service::TunnelPolicy::Asker asker;
        if (request->withinMs)
            asker.startBy = received + std::chrono::milliseconds(*request->withinMs);
        asker.gone = [fd] { return hungUp(fd); };
        m_policy.run(*request, {service::Account::ofUid(who.uid()), root, false}, answer, asker);
    }

    // The caller's own list, and its own process; the rules follow before
    // the answer, so a launched program is outside from its first packet.
    tunnel::Reply outsideApps(const tunnel::Request &request, const PeerIdentity &who)
    {
        if (!m_outside)
            return {tunnel::Outcome::failed, "apps outside the VPN need cgroup v2 under /sys/fs/cgroup"};
        switch (request.command) {
        case tunnel::Command::outsideShow:
            return {tunnel::Outcome::done, outsidelists::text(m_outside->list(who.uid()))};
        case tunnel::Command::outsideSet:
            if (const auto set = m_outside->setList(who.uid(), request.config); !set)
                return {tunnel::Outcome::refused, set.error()};
            m_outside->rescan();
            break;
        case tunnel::Command::outsideLaunch:
            if (const auto moved = m_outside->launch(who); !moved)
                return {tunnel::Outcome::failed, moved.error()};
            break;
        default:
            return {tunnel::Outcome::refused, tunnel::usage()};
        }
        if (const auto trouble = m_policy.keepOutside(request.name))
            note(*trouble);
        return {tunnel::Outcome::done, {}};
    }

    service::TunnelPolicy &m_policy;
    OutsideApps *m_outside;
    CallerAdmission &m_admission;
    Reading m_reading;
    std::string m_payload;
};

// Accepts whoever connects, as long as admission lets them in, and reads
// their requests: nothing here waits on a caller.
class Server
{
public:
    Server(int listening, service::TunnelPolicy &policy, OutsideApps *outside)
        : m_listening(listening), m_policy(policy), m_outside(outside)
    {
    }

    [[noreturn]] void run()
    {
        for (;;) {
            std::vector<pollfd> ready{{m_listening, POLLIN, 0}};
            for (const Reading &reading : m_reading)
                ready.push_back({reading.fd, POLLIN, 0});
            ::poll(ready.data(), nfds_t(ready.size()), nextTimeoutMs());
            if (ready[0].revents & POLLIN)
                acceptAll();
            size_t index = 1;
            for (auto it = m_reading.begin(); it != m_reading.end(); ++index) {
                const bool readable = index < ready.size() && ready[index].revents != 0;
                it = readable ? read(it) : expireIfLate(it);
            }
        }
    }

private:
    void acceptAll()
    {
        // Bounded: the loop goes back to its readers between bursts.
        for (int i = 0; i < 64; ++i) {
            const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            std::optional<PeerIdentity> who = PeerIdentity::ofSocket(fd);
            if (!who || !m_admission.admit(who->uid())) {
                if (who)
                    m_admission.noteRefusal(who->uid(), note);
                ::close(fd);
                continue;
            }
            m_reading.push_back({fd, std::move(*who), Clock::now(), {}});
        }
    }

    std::list<Reading>::iterator read(std::list<Reading>::iterator it)
    {
        char buffer[4096];
        const ssize_t n = ::recv(it->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return std::next(it);
        if (n <= 0)
            return drop(it);
        it->data.append(buffer, size_t(n));
        std::string payload;
        switch (tunnel::readFrame(it->data, tunnel::kMaxPipePayload, &payload)) {
        case tunnel::FrameState::incomplete:
            return std::next(it);
        case tunnel::FrameState::tooLong:
        case tunnel::FrameState::broken:
            sendReply(it->fd, {tunnel::Outcome::refused, tunnel::usage()}, Clock::now() + 100ms);
            return drop(it);
        case tunnel::FrameState::complete:
            break;
        }
        // The socket blocks again for its own thread's waits.
        std::thread(Serving(m_policy, m_outside, m_admission, std::move(*it), std::move(payload))).detach();
        return m_reading.erase(it);
    }

    std::list<Reading>::iterator expireIfLate(std::list<Reading>::iterator it)
    {
        const auto limit = it->data.empty() ? kFirstByteLimit : kRequestLimit;
        return Clock::now() - it->opened > limit ? drop(it) : std::next(it);
    }

    std::list<Reading>::iterator drop(std::list<Reading>::iterator it)
    {
        ::close(it->fd);
        m_admission.release(it->who.uid());
        return m_reading.erase(it);
    }

    int nextTimeoutMs() const
    {
        if (m_reading.empty())
            return -1;
        auto soonest = Clock::time_point::max();
        for (const Reading &reading : m_reading)
            soonest = std::min(soonest, reading.opened + (reading.data.empty() ? kFirstByteLimit : kRequestLimit));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
        return int(std::clamp<long long>(left + 1, 0, 1000));
    }

    int m_listening;
    service::TunnelPolicy &m_policy;
    OutsideApps *m_outside;
    CallerAdmission m_admission;
    std::list<Reading> m_reading;
};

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
    // Accepted in bursts until none is waiting: the loop never blocks on it.
    ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
    static LinuxHost host(options.state);
    host.setServiceUrls(options.serviceUrls);
    static service::TunnelPolicy policy(host);
    // Rules a service before this one kept are looked at first, then after
    // every change anyone makes to the ruleset.
    if (!rulesetwatch::start([] {
            if (const auto restored = policy.keepKillSwitch(tunnel::kTunnelName))
                note(restored->line);
        }))
        note("nftables or the links do not report changes here; the kill switch is checked every 30 s");
    // Apps outside the VPN: their cgroups followed from now on, the rules
    // made again whenever one comes or goes.
    static std::unique_ptr<OutsideApps> outside;
    const std::optional<CgroupPlace> place = CgroupPlace::find(options.cgroups);
    const std::optional<std::string> lists = host.listFolder();
    if (place && lists) {
        outside = std::make_unique<OutsideApps>(*place, *lists);
        host.setOutsideApps(outside.get());
        outside->follow([](std::chrono::steady_clock::time_point noticed) {
            const auto trouble = policy.keepOutside(tunnel::kTunnelName);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - noticed);
            note(trouble ? *trouble
                         : "Apps outside the VPN: " + std::to_string(outside->groups().size())
                             + " cgroups, rules made again " + std::to_string(took.count()) + " ms after the change");
        });
    } else {
        note("Apps outside the VPN are not available here: no cgroup v2 under /sys/fs/cgroup");
    }
    note("The tunnel service is ready");
    Server(listening, policy, outside.get()).run();
}

} // namespace tunnelserver
