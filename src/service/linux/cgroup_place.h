#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Where the cgroup v2 hierarchy is and how nft names a cgroup in it. nft
// resolves `socket cgroupv2` paths under /sys/fs/cgroup, where systemd
// mounts cgroup v2 alone ("unified") or, on a hybrid system, at
// /sys/fs/cgroup/unified; the level is the cgroup's depth below the
// hierarchy's root either way.
struct CgroupPlace {
    std::string mount;    // where cgroup v2 is mounted
    std::string base;     // the folder whose user.slice is followed: the mount, or root's choice for a test
    std::string launches; // the folder the launcher's cgroups are made in

    // The place on this system: base and launches from root's choice
    // (BRONTAVIA_TUNNEL_CGROUPS, a folder under the mount: launches are made
    // in its "brontavia-outside"), else the mount and the service's own
    // cgroup's "outside". Nothing without cgroup v2 under /sys/fs/cgroup.
    static std::optional<CgroupPlace> find(const std::string &chosenBase);

    // An absolute folder under the mount as nft names it, and its level.
    std::string nftPath(const std::string &folder) const;
    unsigned level(const std::string &folder) const;
};

namespace cgroupplace {

// The whole text of a small kernel file (/proc, cgroup files); empty when it
// cannot be read.
std::string fileText(const std::string &path);

// The mount point of cgroup v2 in /proc/self/mountinfo's text, when it is
// the hierarchy's root; nothing when there is none.
std::optional<std::string> cgroup2Mount(const std::string &mountinfo);
// The cgroup v2 path in /proc/<pid>/cgroup's text ("0::/a/b" -> "/a/b").
std::optional<std::string> unifiedPath(const std::string &procCgroup);

} // namespace cgroupplace
