/*
 * Finds the cgroup v2 mount in the kernel's text files and derives from it the folders and names
 * for nft. find reads /proc/self/mountinfo and, without a chosen base, /proc/self/cgroup; it only
 * puts paths together and neither creates a folder nor checks that one exists. nftPath and level
 * then translate folders under that mount.
 */
#include "service/linux/cgroup_place.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr char kNftRoot[] = "/sys/fs/cgroup";

bool under(const std::string &folder, const std::string &root)
{
    // The added slash keeps out siblings such as "/sys/fs/cgroup2", which merely begin with the
    // same text.
    return folder == root || (folder.starts_with(root + "/") && folder.find("/..") == std::string::npos);
}

} // namespace

namespace cgroupplace {

std::string fileText(const std::string &path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> cgroup2Mount(const std::string &mountinfo)
{
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        // The number of fields before " - " varies, so the type is read from behind it.
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream after(line.substr(dash + 3));
        std::string type;
        after >> type;
        if (type != "cgroup2")
            continue;
        std::istringstream fields(line.substr(0, dash));
        std::string id, parent, device, root, point;
        // A root other than "/" means only a part of the hierarchy is mounted there, so the search
        // goes on.
        if (fields >> id >> parent >> device >> root >> point && root == "/")
            return point;
    }
    return std::nullopt;
}

std::optional<std::string> unifiedPath(const std::string &procCgroup)
{
    std::istringstream lines(procCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("0::/"))
            return line.substr(3);
    }
    return std::nullopt;
}

} // namespace cgroupplace

std::optional<CgroupPlace> CgroupPlace::find(const std::string &chosenBase)
{
    const std::optional<std::string> mount = cgroupplace::cgroup2Mount(cgroupplace::fileText("/proc/self/mountinfo"));
    if (!mount || !under(*mount, kNftRoot))
        return std::nullopt;
    CgroupPlace place;
    place.mount = *mount;
    if (!chosenBase.empty()) {
        if (!under(chosenBase, *mount) || chosenBase == *mount)
            return std::nullopt;
        place.base = chosenBase;
        place.launches = chosenBase + "/brontavia-outside";
        return place;
    }
    const std::optional<std::string> own = cgroupplace::unifiedPath(cgroupplace::fileText("/proc/self/cgroup"));
    if (!own)
        return std::nullopt;
    place.base = *mount;
    // A service in the root cgroup has the path "/", which would otherwise give a double slash.
    place.launches = *mount + (*own == "/" ? std::string() : *own) + "/outside";
    return place;
}

std::string CgroupPlace::nftPath(const std::string &folder) const
{
    const std::string root(kNftRoot);
    // Cut at nft's root, not at the mount: "/sys/fs/cgroup/unified/a/b" becomes "unified/a/b". The
    // root itself gives an empty name.
    return folder.size() > root.size() + 1 ? folder.substr(root.size() + 1) : std::string();
}

unsigned CgroupPlace::level(const std::string &folder) const
{
    unsigned depth = 0;
    // Counted from the mount's end: with the mount at "/sys/fs/cgroup/unified", that same folder
    // has level 2 although its nft name has three parts.
    for (size_t i = mount.size(); i < folder.size(); ++i)
        depth += folder[i] == '/';
    return depth;
}
