#include "tunnel_helper/run_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kBase = "/run/brontavia";

// A real folder (not a link), root-owned, writable by root alone.
bool isRootFolder(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0
        && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

bool makeRootFolder(const std::string &path, std::string *error)
{
    if (::mkdir(path.c_str(), 0711) != 0 && errno != EEXIST) {
        *error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!isRootFolder(path)) {
        *error = path + " is not a folder of root's own";
        return false;
    }
    ::chmod(path.c_str(), 0711);
    return true;
}

} // namespace

std::optional<RunFolder> RunFolder::open(bool create, std::string *error)
{
    struct stat ns {};
    if (::stat("/proc/self/ns/net", &ns) != 0) {
        *error = "cannot tell the network namespace";
        return std::nullopt;
    }
    const std::string path = std::string(kBase) + "/net-" + std::to_string(ns.st_ino);
    if (create && !(makeRootFolder(kBase, error) && makeRootFolder(path, error)))
        return std::nullopt;
    return RunFolder(path);
}

bool RunFolder::writePrivate(const std::string &path, const std::string &content, std::string *error) const
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    return true;
}

bool fileExists(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}
