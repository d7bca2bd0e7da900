#include "service/linux/run_folder.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kBase = "/run/brontavia";

// A real folder (not a link), root-owned, writable by root alone.
bool isRootFolder(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0
        && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

Result<void, std::string> makeRootFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0711) != 0 && errno != EEXIST)
        return refusal("cannot make " + path + ": " + std::strerror(errno));
    if (!isRootFolder(path))
        return refusal(path + " is not a folder of root's own");
    ::chmod(path.c_str(), 0711);
    return {};
}

// The calling namespace's cookie: unlike its inode, never given to another
// namespace until the next boot. 0 where the kernel has none (before 5.14).
unsigned long long namespaceCookie()
{
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    unsigned long long cookie = 0;
    socklen_t size = sizeof cookie;
    if (::getsockopt(probe, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) != 0)
        cookie = 0;
    ::close(probe);
    return cookie;
}

// The inodes of the network namespaces that still exist: those of running
// processes and those kept by `ip netns`.
std::set<unsigned long long> liveNamespaces()
{
    std::set<unsigned long long> live;
    for (const char *listing : {"/proc", "/run/netns"}) {
        DIR *folder = ::opendir(listing);
        if (!folder)
            continue;
        while (const dirent *entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = std::string(listing) + '/' + name + (listing[1] == 'p' ? "/ns/net" : "");
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0)
                live.insert(info.st_ino);
        }
        ::closedir(folder);
    }
    return live;
}

void removeFolder(const std::string &path)
{
    if (DIR *folder = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((path + '/' + name).c_str());
        }
        ::closedir(folder);
    }
    ::rmdir(path.c_str());
}

// Removes what namespaces that are gone left behind (root's copies of
// private keys among it), and a folder of this namespace's inode that an
// earlier namespace with the same inode left.
void removeStaleFolders(unsigned long long inode, const std::string &own)
{
    DIR *base = ::opendir(kBase);
    if (!base)
        return;
    std::vector<std::string> others;
    while (const dirent *entry = ::readdir(base)) {
        const std::string name = entry->d_name;
        if (name.rfind("net-", 0) == 0 && name != own)
            others.push_back(name);
    }
    ::closedir(base);
    // Usually there are none, and the namespaces are not looked at.
    if (others.empty())
        return;
    const std::set<unsigned long long> live = liveNamespaces();
    for (const std::string &name : others) {
        unsigned long long folderInode = 0;
        const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), folderInode);
        const bool ours = error == std::errc() && folderInode == inode;
        const std::string path = std::string(kBase) + '/' + name;
        if ((error != std::errc() || ours || !live.count(folderInode)) && isRootFolder(path))
            removeFolder(path);
        (void)end;
    }
}

} // namespace

Result<RunFolder, std::string> RunFolder::open(bool create)
{
    struct stat ns {};
    if (::stat("/proc/self/ns/net", &ns) != 0)
        return refusal("cannot tell the network namespace");
    // Named by inode and cookie: a later namespace that gets the same inode
    // never reads this one's marks.
    const unsigned long long cookie = namespaceCookie();
    std::string name = "net-" + std::to_string(ns.st_ino);
    if (cookie)
        name += '-' + std::to_string(cookie);
    const std::string path = std::string(kBase) + '/' + name;
    if (create) {
        const Result<void, std::string> base = makeRootFolder(kBase);
        if (!base)
            return refusal(base.error());
        removeStaleFolders(ns.st_ino, name);
        const Result<void, std::string> made = makeRootFolder(path);
        if (!made)
            return refusal(made.error());
    }
    return RunFolder(path);
}

Result<void, std::string> RunFolder::writePrivate(const std::string &path, const std::string &content) const
{
    // Written beside, then renamed over: a reader on another thread sees the
    // old file or the new one, never none or half of one. The rename replaces
    // whatever has the name, a link included, without following it.
    static std::atomic<unsigned> written{0};
    const std::string next = path + ".next-" + std::to_string(::getpid()) + "-" + std::to_string(++written);
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return refusal("cannot write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            const std::string reason = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(next.c_str());
            return refusal(reason);
        }
        done += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(next.c_str(), path.c_str()) != 0) {
        const std::string reason = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(next.c_str());
        return refusal(reason);
    }
    return {};
}

bool fileExists(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

RunLock::RunLock()
{
    if (::geteuid() != 0 || !makeRootFolder(kBase))
        return;
    m_fd = ::open(kBase, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

RunLock::~RunLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
