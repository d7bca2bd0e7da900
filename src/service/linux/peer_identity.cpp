/*
 * Ties an accepted socket to one process, so that a later step can ask whether that process is
 * still there. ofSocket gathers the kernel's credentials, a pidfd where there is one and the start
 * time, and runs stillTheCaller once before it hands the identity out. The two parsers work on
 * text alone; procFile feeds them. The object owns its pidfd, which moves along with it and is
 * closed once.
 */
#include "service/linux/peer_identity.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace {

// A file that cannot be opened gives an empty string, which both parsers turn into nothing, so a
// process that has exited fails the comparison in stillTheCaller.
std::string procFile(pid_t pid, const char *name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A pidfd of the peer where the kernel gives one; -1 on kernels before 6.5.
int peerPidfd(int fd)
{
    int pidfd = -1;
    socklen_t size = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &size) != 0 || size != sizeof pidfd)
        return -1;
    return pidfd;
}

} // namespace

std::optional<unsigned long long> processStartTime(const std::string &statText)
{
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so
    // the fields are counted from its last ')'. The start time is field 22,
    // the 20th after comm.
    const size_t close = statText.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(statText.substr(close + 1));
    std::string field;
    // The first word read is the state, field 3, so the 20th is field 22 and stays in field when
    // the loop ends.
    for (int i = 0; i < 20; ++i) {
        if (!(fields >> field))
            return std::nullopt;
    }
    unsigned long long start = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
    // The whole word must be a number that fits: "12x" gives nothing rather than 12.
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return start;
}

std::optional<uid_t> processRealUid(const std::string &statusText)
{
    std::istringstream lines(statusText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        // The real uid comes first: "Uid:\t1000\t0\t0\t0" gives 1000, whatever the effective uid
        // after it says.
        std::istringstream fields(line.substr(4));
        std::string real;
        if (!(fields >> real))
            return std::nullopt;
        uid_t uid = 0;
        const auto [end, error] = std::from_chars(real.data(), real.data() + real.size(), uid);
        if (error != std::errc() || end != real.data() + real.size())
            return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

std::optional<PeerIdentity> PeerIdentity::ofSocket(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return std::nullopt;
    // The pidfd first: taken before the start time is read, it pins the
    // process the start time then describes.
    const int pidfd = peerPidfd(fd);
    const std::optional<unsigned long long> start = processStartTime(procFile(peer.pid, "stat"));
    // Built before start is checked, so that the destructor closes the pidfd on the early return
    // below. The 0 never gets out, since a missing start returns nothing.
    PeerIdentity identity(peer.pid, peer.uid, start.value_or(0), pidfd);
    if (!start || !identity.stillTheCaller())
        return std::nullopt;
    return identity;
}

bool PeerIdentity::stillTheCaller() const
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled; any failure
    // counts as gone.
    if (m_pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, m_pidfd, 0, nullptr, 0) != 0)
        return false;
    const std::optional<unsigned long long> start = processStartTime(procFile(m_pid, "stat"));
    const std::optional<uid_t> uid = processRealUid(procFile(m_pid, "status"));
    return start && *start == m_startTime && uid && *uid == m_uid;
}

PeerIdentity::PeerIdentity(PeerIdentity &&other) noexcept
    : m_pid(other.m_pid), m_uid(other.m_uid), m_startTime(other.m_startTime), m_pidfd(other.m_pidfd)
{
    // Leaves the source without a descriptor, or both destructors would close the same number.
    other.m_pidfd = -1;
}

PeerIdentity &PeerIdentity::operator=(PeerIdentity &&other) noexcept
{
    // Without this test a self-move would close the pidfd and then lose it.
    if (this != &other) {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
        m_pid = other.m_pid;
        m_uid = other.m_uid;
        m_startTime = other.m_startTime;
        m_pidfd = other.m_pidfd;
        other.m_pidfd = -1;
    }
    return *this;
}

PeerIdentity::~PeerIdentity()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}
