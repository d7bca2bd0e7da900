/*
 * Finds the cgroups of apps that are to run outside the tunnel, keeps each user's list of them,
 * and moves a calling process into a launch cgroup of its own. rescan() replaces the known groups
 * and the folders to watch with what scan() finds, and groups() hands out a copy; m_lock guards
 * both. The thread that follow() starts waits for inotify notices, a wake byte from launch() or a
 * timeout, then rescans and reports a difference. setList() writes just the file, so a new list
 * shows in groups() after the next rescan().
 */
#include "service/linux/outside_apps.h"

#include "service/linux/app_scope.h"
#include "service/linux/peer_identity.h"
#include "tunnel_protocol/tunnel_request.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietLookMs = 30000;
// Bounds on what one look walks: a user's manager makes a handful of
// slices, each with its units.
constexpr int kMaxDepth = 8;
// Counted over one whole scan, not per user: once it is reached, folders still waiting are not
// walked and their apps are not found.
constexpr size_t kMaxFolders = 20000;

// A folder that cannot be opened, perhaps because it has just gone, gives an empty list like one
// without children. Symbolic links are left out, as their type is not DT_DIR.
std::vector<std::string> childFolders(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (entry->d_type == DT_DIR && name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Made by root and changed by nobody else: what a user cannot name for
// another user.
bool rootsOwn(const std::string &folder)
{
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0
        && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

// A folder name nft takes back as the same text inside its quotes.
bool plainName(const std::string &name)
{
    return !name.empty() && name.size() <= 255
        && std::all_of(name.begin(), name.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f && c != '"'; });
}

// Text that lacks "populated 0" counts as populated, so scan() tries to remove a cgroup just when
// the kernel says it is empty.
bool populated(const std::string &folder)
{
    return cgroupplace::fileText(folder + "/cgroup.events").find("populated 0") == std::string::npos;
}

bool writeText(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return whole;
}

// Root-only, replacing an earlier file without following links.
bool writePrivate(const std::string &path, const std::string &text)
{
    // Written beside the target, so that the rename stays within one file system and swaps the
    // file in one step. The fsync comes before it, so the name does not come to point at unwritten
    // data after a crash. On a failure the earlier file stays as it was.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

namespace outsidelists {

// One bad line refuses the whole text. The set sorts the ids and drops repeats before the limit is
// checked: b, a, b becomes a, b and counts as two.
std::optional<std::vector<std::string>> read(const std::string &text)
{
    std::set<std::string> ids;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!appscope::desktopId(line))
            return std::nullopt;
        ids.insert(line);
    }
    if (ids.size() > tunnel::kMaxOutsideApps)
        return std::nullopt;
    return std::vector<std::string>(ids.begin(), ids.end());
}

std::string text(const std::vector<std::string> &ids)
{
    std::string text;
    for (const std::string &id : ids)
        text += id + '\n';
    return text;
}

} // namespace outsidelists

// The caller must hold m_lock. A file that read() refuses counts as an empty list, so it puts none
// of the user's apps outside.
std::vector<std::string> OutsideApps::listLocked(uid_t uid) const
{
    const std::string path = m_lists + "/outside-" + std::to_string(uid) + ".list";
    return outsidelists::read(cgroupplace::fileText(path)).value_or(std::vector<std::string>());
}

std::vector<std::string> OutsideApps::list(uid_t uid) const
{
    const std::lock_guard held(m_lock);
    return listLocked(uid);
}

Result<void, std::string> OutsideApps::setList(uid_t uid, const std::string &text)
{
    const std::optional<std::vector<std::string>> ids = outsidelists::read(text);
    if (!ids)
        return refusal("refused: a list of at most " + std::to_string(tunnel::kMaxOutsideApps)
                       + " desktop-file ids, one a line");
    const std::lock_guard held(m_lock);
    const std::string path = m_lists + "/outside-" + std::to_string(uid) + ".list";
    // An empty list is kept as no file at all. A file that was not there is no error, so the
    // result of unlink is not looked at.
    if (ids->empty()) {
        ::unlink(path.c_str());
        return {};
    }
    if (!writePrivate(path, outsidelists::text(*ids)))
        return refusal("cannot keep the list in " + m_lists);
    return {};
}

std::vector<service::OutsideGroup> OutsideApps::groups() const
{
    const std::lock_guard held(m_lock);
    return m_groups;
}

// The caller must hold m_lock, as listLocked() needs it. Although const, a scan changes the
// system: it removes launch cgroups that have emptied.
OutsideApps::Found OutsideApps::scan() const
{
    Found found;
    const auto add = [&](const std::string &folder) {
        found.groups.push_back({m_place.nftPath(folder), m_place.level(folder)});
    };
    // The launcher's cgroups: each is outside; an empty one goes.
    if (rootsOwn(m_place.launches)) {
        found.watch.push_back(m_place.launches);
        for (const std::string &name : childFolders(m_place.launches)) {
            const std::string folder = m_place.launches + '/' + name;
            if (!name.starts_with("uid-") || !plainName(name))
                continue;
            // The kernel refuses rmdir on a cgroup that still holds a process, so one filled since
            // the check stays and is reported below.
            if (!populated(folder) && ::rmdir(folder.c_str()) == 0)
                continue;
            found.watch.push_back(folder);
            add(folder);
        }
    }
    // The users' managers: user.slice/user-<UID>.slice/user@<UID>.service/...
    const std::string users = m_place.base + "/user.slice";
    if (!rootsOwn(users))
        return found;
    found.watch.push_back(m_place.base);
    found.watch.push_back(users);
    size_t folders = 0;
    for (const std::string &slice : childFolders(users)) {
        const std::string sliceFolder = users + '/' + slice;
        if (!rootsOwn(sliceFolder))
            continue;
        found.watch.push_back(sliceFolder);
        for (const std::string &manager : childFolders(sliceFolder)) {
            const std::string relative = "user.slice/" + slice + '/' + manager;
            const std::optional<uid_t> owner = appscope::sessionOwner(relative + "/x");
            if (!owner)
                continue;
            const std::vector<std::string> chosen = listLocked(*owner);
            // Walked even with no list: the folders are watched, so an app
            // started once the list is set is seen at once.
            std::vector<std::pair<std::string, int>> walk{{sliceFolder + '/' + manager, 0}};
            while (!walk.empty() && folders < kMaxFolders) {
                const auto [folder, depth] = walk.back();
                walk.pop_back();
                ++folders;
                found.watch.push_back(folder);
                for (const std::string &name : childFolders(folder)) {
                    const std::vector<std::string> ids = appscope::desktopIds(name);
                    if (!ids.empty()) {
                        // A unit may stand for several ids; one chosen id is enough. Its own
                        // children are not walked, since the nft match on it covers them.
                        const bool outside = std::any_of(ids.begin(), ids.end(), [&](const std::string &id) {
                            return std::find(chosen.begin(), chosen.end(), id) != chosen.end();
                        });
                        if (outside && plainName(name))
                            add(folder + '/' + name);
                        continue;
                    }
                    // Just slices are entered. The manager's folder has depth 0, so with a limit
                    // of 8 the deepest folder walked has depth 7.
                    if (depth + 1 < kMaxDepth && name.ends_with(".slice"))
                        walk.push_back({folder + '/' + name, depth + 1});
                }
            }
        }
    }
    std::sort(found.groups.begin(), found.groups.end(),
              [](const auto &a, const auto &b) { return a.path < b.path; });
    return found;
}

// The folders to watch are replaced even when the groups are the same. A difference is reported
// once, to the call that finds it: the next one compares with the new groups.
bool OutsideApps::rescan()
{
    const std::lock_guard held(m_lock);
    Found found = scan();
    m_watch = std::move(found.watch);
    if (found.groups == m_groups)
        return false;
    m_groups = std::move(found.groups);
    return true;
}

Result<void, std::string> OutsideApps::launch(const PeerIdentity &caller)
{
    {
        // Held from the mkdir until the caller has moved in: a scan in between would find the new
        // cgroup empty and remove it.
        const std::lock_guard held(m_lock);
        if (::mkdir(m_place.launches.c_str(), 0755) != 0 && errno != EEXIST)
            return refusal("cannot make " + m_place.launches + ": " + std::strerror(errno));
        if (!rootsOwn(m_place.launches))
            return refusal("refused: " + m_place.launches + " is not root's own");
        const std::string folder = m_place.launches + "/uid-" + std::to_string(caller.uid()) + '-'
            + std::to_string(caller.pid());
        // A caller with uid 1000 and pid 4242 gets "uid-1000-4242". scan() goes by the "uid-"
        // prefix. A folder left from an earlier launch with the same numbers is used again.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return refusal("cannot make " + folder + ": " + std::strerror(errno));
        const std::string pid = std::to_string(caller.pid());
        // Read before the move, because afterwards the kernel names the new cgroup and the way
        // back is lost.
        const std::optional<std::string> before =
            cgroupplace::unifiedPath(cgroupplace::fileText("/proc/" + pid + "/cgroup"));
        if (!before || !caller.stillTheCaller()) {
            ::rmdir(folder.c_str());
            return refusal("refused: the caller's process is gone");
        }
        if (!writeText(folder + "/cgroup.procs", pid)) {
            // Taken before the rmdir, which may overwrite errno.
            const std::string why = std::strerror(errno);
            ::rmdir(folder.c_str());
            return refusal("cannot move the caller into " + folder + ": " + why);
        }
        // The pid was read at the connect: if it names another process now,
        // that one goes back where it was.
        if (!caller.stillTheCaller()) {
            (void)writeText(m_place.mount + (*before == "/" ? "" : *before) + "/cgroup.procs", pid);
            ::rmdir(folder.c_str());
            return refusal("refused: the caller's process is gone");
        }
    }
    rescan();
    // The follower watches the new cgroup from now on, to see it emptied.
    if (m_wake >= 0) {
        // The pipe does not block. If it is full, a wake is already waiting, so a failed write
        // loses nothing.
        const char byte = 1;
        (void)::write(m_wake, &byte, 1);
    }
    return {};
}

// The detached thread goes on using this object, which must therefore outlive it. changed runs on
// that thread without m_lock held, so it may call groups(). The time it gets is when the change
// was noticed, before the rescan.
void OutsideApps::follow(std::function<void(Clock::time_point)> changed)
{
    // If this or the pipe fails, the descriptor stays -1, which poll ignores; the timed looks
    // still go on.
    const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0)
        m_wake = wake[1];
    std::thread([this, notices, woken = wake[0], changed = std::move(changed)] {
        std::set<std::string> watched;
        const auto watchAll = [&] {
            if (notices < 0)
                return;
            std::vector<std::string> folders;
            {
                const std::lock_guard held(m_lock);
                folders = m_watch;
            }
            for (const std::string &folder : folders) {
                if (::inotify_add_watch(notices, folder.c_str(), IN_CREATE | IN_DELETE | IN_ONLYDIR) >= 0)
                    watched.insert(folder);
                // An emptied launch cgroup says so in its cgroup.events.
                if (folder.starts_with(m_place.launches + "/"))
                    ::inotify_add_watch(notices, (folder + "/cgroup.events").c_str(), IN_MODIFY);
            }
        };
        if (rescan())
            changed(Clock::now());
        watchAll();
        for (;;) {
            pollfd ready[2] = {{notices, POLLIN, 0}, {woken, POLLIN, 0}};
            // The timeout also finds what no notice told of, such as a folder made after the scan
            // but before its watch was set.
            const int count = ::poll(ready, 2, kQuietLookMs);
            if (count < 0 && errno != EINTR)
                return;
            const Clock::time_point noticed = Clock::now();
            char buffer[16384];
            for (const int fd : {notices, woken}) {
                // The notices are not parsed: each just means look again. They must be drained, or
                // poll would return at once, and before the rescan, so that one arriving during it
                // causes another look. The bound keeps a steady stream from holding the loop here.
                for (int reads = 0; fd >= 0 && reads < 4096 && ::read(fd, buffer, sizeof buffer) > 0; ++reads) {
                }
            }
            // This order counts: rescan() fills the list watchAll() reads, and new folders are
            // watched before changed runs, however long it takes.
            const bool different = rescan();
            watchAll();
            if (different)
                changed(noticed);
        }
    }).detach();
}
