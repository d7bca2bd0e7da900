#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Who is on the other end of an accepted Unix socket, read once, at the
// accept: the pid, uid and gid the kernel recorded at connect()
// (SO_PEERCRED), the process's start time read at once, and, where the kernel
// offers it (SO_PEERPIDFD, Linux 6.5), a pidfd that keeps naming that very
// process however long the service takes. Nothing is ever read again from
// the pid alone: by the time polkit answers, the caller may have exited and
// another process taken its pid.
class PeerIdentity
{
public:
    // Nothing when the kernel tells no credentials or the caller has gone
    // already.
    static std::optional<PeerIdentity> ofSocket(int fd);
    PeerIdentity(PeerIdentity &&other) noexcept;
    PeerIdentity &operator=(PeerIdentity &&other) noexcept;
    PeerIdentity(const PeerIdentity &) = delete;
    PeerIdentity &operator=(const PeerIdentity &) = delete;
    ~PeerIdentity();

    pid_t pid() const { return m_pid; }
    uid_t uid() const { return m_uid; }
    unsigned long long startTime() const { return m_startTime; }
    bool hasPidfd() const { return m_pidfd >= 0; }

    // Whether the process that connected is still the one behind the pid,
    // and still runs as the socket's peer uid: by its pidfd where there is
    // one (it has not exited), and always by its start time and real uid.
    bool stillTheCaller() const;

private:
    PeerIdentity(pid_t pid, uid_t uid, unsigned long long startTime, int pidfd)
        : m_pid(pid), m_uid(uid), m_startTime(startTime), m_pidfd(pidfd) {}
    pid_t m_pid = 0;
    uid_t m_uid = 0;
    unsigned long long m_startTime = 0;
    int m_pidfd = -1;
};

// The start time in /proc/<pid>/stat's form (field 22), for polkit's
// "unix-process" subject; nothing when the text is not that.
std::optional<unsigned long long> processStartTime(const std::string &statText);
// The real uid in /proc/<pid>/status's form ("Uid:\t<real>\t..."); nothing
// when the text holds none.
std::optional<uid_t> processRealUid(const std::string &statusText);
