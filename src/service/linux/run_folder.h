#pragma once

#include "core/result.h"

#include <string>

// Where the helper keeps a tunnel's state: /run/brontavia/net-<inode>-<cookie>/,
// one folder per network namespace (interfaces are per namespace, so two
// clients in two namespaces never share a file). The cookie tells apart two
// namespaces that had the same inode one after the other; the folders of
// namespaces that are gone are removed whenever the helper makes its own.
// /run is root's alone and emptied at boot. The folders are root-owned 0711: anyone may look up a known name
// (the status needs that), nobody but root may list or change them.
//   <name>.conf   the checked configuration, root-owned 0600
//   <name>.raised present from the helper's up of <name> until nothing of
//                 that interface is left: the helper touches no other
//   <name>.kill   while the kill switch holds for <name>: the nft script of
//                 its rules, to put them back when they go
//   <name>.rules  nft's listing of those rules, to tell they are unchanged
//   <name>.routing  the policy routing rules a full tunnel's up added, for a
//                 cleanup after a crash to remove those and no others
//   <name>.wg-quick-ip, -ip6  nft's listing of the tables a full tunnel's
//                 wg-quick up made, to put back after a flush
class RunFolder
{
public:
    // The folder for the calling namespace; create makes it (root only) and
    // refuses folders that are not root's, or are links.
    static Result<RunFolder, std::string> open(bool create);

    std::string configPath(const std::string &name) const { return m_path + '/' + name + ".conf"; }
    std::string killMarkPath(const std::string &name) const { return m_path + '/' + name + ".kill"; }
    std::string rulesListingPath(const std::string &name) const { return m_path + '/' + name + ".rules"; }
    std::string raisedMarkPath(const std::string &name) const { return m_path + '/' + name + ".raised"; }
    std::string routingPath(const std::string &name) const { return m_path + '/' + name + ".routing"; }
    // The folder itself (the users' lists of apps outside the VPN live here
    // where nothing outlives it).
    const std::string &path() const { return m_path; }
    // The settings that hold beside the tunnel ("Always require VPN", "Allow local network").
    std::string intentsPath() const { return m_path + "/settings"; }
    // family: "ip" or "ip6".
    std::string tunnelTablePath(const std::string &name, const std::string &family) const
    {
        return m_path + '/' + name + ".wg-quick-" + family;
    }

    // Writes content into a new root-only file, replacing any earlier one
    // without following links.
    Result<void, std::string> writePrivate(const std::string &path, const std::string &content) const;

private:
    explicit RunFolder(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

bool fileExists(const std::string &path);

// Held while a command runs or the rules are looked at: one at a time,
// whoever runs it (the service, or root's own hand beside it), across every
// namespace's folder.
class RunLock
{
public:
    RunLock();
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    int m_fd = -1;
};
