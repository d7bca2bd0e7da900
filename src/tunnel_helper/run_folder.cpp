/*
 * Gives each network namespace its own folder under /run/brontavia and writes owner-only files.
 * open derives the path and, when asked, makes and checks the folders; writePrivate replaces a
 * file as a whole, and failures come back as text.
 */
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

// A folder that already exists is accepted only once isRootFolder passes it. The chmod is needed
// because the umask cuts mkdir's mode: 0711 under 077 becomes 0700.
Result<void, std::string> makeRootFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0711) != 0 && errno != EEXIST)
        return refusal("cannot make " + path + ": " + std::strerror(errno));
    if (!isRootFolder(path))
        return refusal(path + " is not a folder of root's own");
    ::chmod(path.c_str(), 0711);
    return {};
}

} // namespace

Result<RunFolder, std::string> RunFolder::open(bool create)
{
    struct stat ns {};
    if (::stat("/proc/self/ns/net", &ns) != 0)
        return refusal("cannot tell the network namespace");
    const std::string path = std::string(kBase) + "/net-" + std::to_string(ns.st_ino);
    if (create) {
        // The base comes first, as mkdir makes no parents.
        for (const std::string &folder : {std::string(kBase), path}) {
            const Result<void, std::string> made = makeRootFolder(folder);
            if (!made)
                return refusal(made.error());
        }
    }
    return RunFolder(path);
}

Result<void, std::string> RunFolder::writePrivate(const std::string &path, const std::string &content) const
{
    ::unlink(path.c_str());
    // O_EXCL fails if something took the name after the unlink, so the content goes only into a
    // file created here with mode 0600.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return refusal("cannot write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            // Built before close and unlink, which may overwrite errno.
            const std::string reason = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(path.c_str());
            return refusal(reason);
        }
        done += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    return {};
}

// A dangling link counts as existing; any lstat failure, such as a folder that cannot be searched,
// reads as absent.
bool fileExists(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}
