#pragma once

#include "core/result.h"
#include "service/linux/cgroup_place.h"
#include "service/tunnel_record.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class PeerIdentity;

// Apps outside the VPN on Linux: each user's list of desktop-file ids, kept
// by the service, and the cgroups that match it now.
//   - An app the desktop starts in a systemd unit of its own
//     (app_scope.h) under the user's manager is outside while that unit
//     runs, wherever it was started from; a user's list counts only for
//     units under that user's own manager.
//   - A program started with the launcher runs in a cgroup of ours,
//     "<launches>/uid-<UID>-<PID>", made for it and removed once empty.
// The cgroup file system's notifications (inotify) tell when units come
// and go; every 30 s it is looked at again all the same.
class OutsideApps
{
public:
    // lists: the root-only folder the lists are kept in ("outside-<uid>.list").
    OutsideApps(CgroupPlace place, std::string lists) : m_place(std::move(place)), m_lists(std::move(lists)) {}

    std::vector<std::string> list(uid_t uid) const;
    // Replaces the user's list; refused when an entry is not a desktop-file
    // id or there are too many.
    Result<void, std::string> setList(uid_t uid, const std::string &text);

    // The sockets outside now, as the rules match them.
    std::vector<service::OutsideGroup> groups() const;
    // Looks at the cgroups again; true when the groups changed.
    bool rescan();

    // Moves the caller's own process, as it was at the connect, into a
    // cgroup of ours for it.
    Result<void, std::string> launch(const PeerIdentity &caller);

    // Follows the cgroups on a thread of its own; changed runs there after
    // every change, with when the change was noticed.
    void follow(std::function<void(std::chrono::steady_clock::time_point noticed)> changed);

private:
    struct Found {
        std::vector<service::OutsideGroup> groups;
        std::vector<std::string> watch; // folders whose children can come and go
    };
    Found scan() const;
    std::vector<std::string> listLocked(uid_t uid) const;

    CgroupPlace m_place;
    std::string m_lists;
    mutable std::mutex m_lock;
    std::vector<service::OutsideGroup> m_groups;
    std::vector<std::string> m_watch;
    int m_wake = -1; // written to when a launch made a cgroup the follower must watch
};

namespace outsidelists {

// The list as kept and as sent: one desktop-file id a line; nothing when a
// line is not one, or there are more than tunnel::kMaxOutsideApps.
std::optional<std::vector<std::string>> read(const std::string &text);
std::string text(const std::vector<std::string> &ids);

} // namespace outsidelists
