/*
 * Picks the folder a lasting record is kept in, then makes it or vets it before use. Choosing
 * touches no folder, so only opening can fail with a reason to report.
 */
#include "service/linux/state_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace statefolder {

namespace {

// Whether this process runs in the machine's own network namespace: that of
// the first process.
bool machinesOwnNamespace()
{
    struct stat own {};
    struct stat first {};
    return ::stat("/proc/self/ns/net", &own) == 0 && ::stat("/proc/1/ns/net", &first) == 0
        && own.st_ino == first.st_ino && own.st_dev == first.st_dev;
}

} // namespace

std::optional<std::string> chosen(const std::string &named)
{
    // A relative name gives nothing and does not fall back to the default.
    if (!named.empty())
        return named.front() == '/' ? std::optional(named) : std::nullopt;
    return machinesOwnNamespace() ? std::optional<std::string>(kDefault) : std::nullopt;
}

Result<std::string, std::string> open(const std::string &path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refusal("cannot make " + path + ": " + std::strerror(errno));
    // A folder that already exists passes the mkdir and is judged here like a new one. lstat looks
    // at the path itself, so a link to a directory is refused.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0
        || (info.st_mode & (S_IRWXG | S_IRWXO)))
        return refusal(path + " is not a folder of root's alone");
    return path;
}

} // namespace statefolder
