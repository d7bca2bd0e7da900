#include "tunnel_helper/tunnel_commands.h"

#include "tunnel_helper/handshake_age.h"
#include "tunnel_helper/kill_switch_rules.h"
#include "tunnel_helper/run_folder.h"
#include "tunnel_helper/system_command.h"

#include <cstring>
#include <ctime>
#include <iostream>
#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunnel {

namespace {

Link linkState(const std::string &name)
{
    if (name.size() >= IFNAMSIZ)
        return Link::absent;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Link::absent;
    ifreq request{};
    std::memcpy(request.ifr_name, name.data(), name.size());
    const bool found = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!found)
        return Link::absent;
    return (request.ifr_flags & IFF_UP) ? Link::up : Link::down;
}

int fail(const std::string &message, int code = 1)
{
    std::cerr << message << std::endl;
    return code;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// wg-quick with the userspace WireGuard when the kernel has none; the
// choice is the helper's, never the caller's.
ProgramResult wgQuick(const char *verb, const std::string &path)
{
    const std::string program = systemProgram("wg-quick");
    if (program.empty())
        return {};
    struct stat module {};
    if (::stat("/sys/module/wireguard", &module) != 0) {
        const std::string userspace = systemProgram("wireguard-go");
        if (!userspace.empty())
            ::setenv("WG_QUICK_USERSPACE_IMPLEMENTATION", userspace.c_str(), 1);
    }
    return runProgram({program, verb, path});
}

void deleteLink(const std::string &name)
{
    if (linkState(name) != Link::absent)
        runProgram({systemProgram("ip"), "link", "delete", "dev", name});
}

// What a step of a command did: nothing, or why it failed.
using Done = Result<void, std::string>;

Done runNft(const std::string &script)
{
    const std::string nft = systemProgram("nft");
    if (nft.empty())
        return refusal("nft is not installed (package nftables)");
    const ProgramResult result = runProgram({nft, "-f", "-"}, script);
    if (!result.succeeded())
        return refusal("nft failed: " + trimmed(result.output));
    return {};
}

// force: remove the table even when no mark says it is there (cleanup).
Done removeKillSwitch(const RunFolder &folder, const std::string &name, bool force = false)
{
    if (!force && !fileExists(folder.killMarkPath(name)))
        return {}; // never installed: no nft run on every connect
    if (Done removed = runNft(killswitch::removal()); !removed)
        return removed;
    ::unlink(folder.killMarkPath(name).c_str());
    return {};
}

// The rules in, then the mark the status reads (which the user may read).
Done installRules(const RunFolder &folder, const std::string &name, const std::string &rules)
{
    if (Done installed = runNft(rules); !installed)
        return installed;
    if (Done marked = folder.writePrivate(folder.killMarkPath(name), "on\n"); !marked)
        return marked;
    if (::chmod(folder.killMarkPath(name).c_str(), 0644) != 0)
        return refusal("cannot open the kill switch's mark to the status");
    return {};
}

Done applyKillSwitch(const RunFolder &folder, const std::string &name)
{
    const ProgramResult shown = runProgram({systemProgram("wg"), "show", name, "endpoints"});
    if (!shown.succeeded())
        return refusal("wg show failed: " + trimmed(shown.output));
    const auto endpoints = killswitch::parseWgEndpoints(shown.output);
    if (!endpoints)
        return refusal("cannot read the tunnel's endpoints");
    const ProgramResult mark = runProgram({systemProgram("wg"), "show", name, "fwmark"});
    const ProgramResult port = runProgram({systemProgram("wg"), "show", name, "listen-port"});
    const auto fwmark = mark.succeeded() ? killswitch::parseWgFwmark(mark.output) : std::nullopt;
    const auto listenPort = port.succeeded() ? killswitch::parseWgListenPort(port.output) : std::nullopt;
    if (!fwmark || !listenPort)
        return refusal("cannot read how the tunnel marks its own packets");
    return installRules(folder, name, killswitch::ruleset(name, *endpoints, {*fwmark, *listenPort}));
}

// The first address a name resolves to, for a datagram endpoint.
std::optional<std::string> resolveHost(const std::string &host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    const void *address = found->ai_family == AF_INET6
        ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(found->ai_addr)->sin6_addr)
        : static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr);
    const bool written = ::inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return written ? std::optional<std::string>(text) : std::nullopt;
}

// The rules a tunnel is raised behind: everything outside the tunnel
// dropped but the endpoints, before the tunnel exists. A helper that dies
// while raising it leaves a machine that is blocked, not one that leaks.
Done guardBeforeRaising(const RunFolder &folder, const std::string &name,
                        const std::vector<killswitch::Endpoint> &endpoints)
{
    return installRules(folder, name, killswitch::ruleset(name, endpoints, {}));
}

// The tunnel down from the root-only copy; then nothing of it is left.
std::string takeDown(const RunFolder &folder, const std::string &name)
{
    std::string output;
    const std::string path = folder.configPath(name);
    if (fileExists(path) && linkState(name) != Link::absent)
        output = trimmed(wgQuick("down", path).output);
    deleteLink(name);
    ::unlink(path.c_str());
    return output;
}

Result<RunFolder, std::string> rootFolder()
{
    if (::geteuid() != 0)
        return refusal("brontavia-tunnel must run as root");
    return RunFolder::open(true);
}

bool raisedByUs(const RunFolder &folder, const std::string &name)
{
    return fileExists(folder.raisedMarkPath(name));
}

int notOurs(const std::string &name)
{
    return fail("refused: " + name + " is not a tunnel brontavia-tunnel raised", kRefused);
}

// The record goes once nothing of the interface is left.
void forgetIfGone(const RunFolder &folder, const std::string &name)
{
    if (linkState(name) == Link::absent)
        ::unlink(folder.raisedMarkPath(name).c_str());
}

// The tunnel's last handshake as WireGuard tells it.
std::optional<HandshakeAge> lastHandshake(const std::string &name)
{
    const ProgramResult shown = runProgram({systemProgram("wg"), "show", name, "latest-handshakes"});
    const std::optional<long long> newest = shown.succeeded() ? handshake::newest(shown.output) : std::nullopt;
    if (!newest)
        return std::nullopt;
    return HandshakeAge{handshake::age(*newest, ::time(nullptr))};
}

} // namespace

int run(const Request &request)
{
    switch (request.command) {
    case Command::up:
        return up(request.name, request.config, request.killSwitch);
    case Command::down:
        return down(request.name);
    case Command::status:
        return status(request.name);
    case Command::cleanup:
        return cleanup(request.name);
    case Command::killSwitchOn:
    case Command::killSwitchOff:
        return killSwitch(request.name, request.command == Command::killSwitchOn);
    case Command::change:
        return change(request.name, request.agent);
    }
    return kRefused;
}

int up(const std::string &name, const std::string &config, bool killSwitch)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    const Result<std::string, std::string> checked = checkedConfiguration(config);
    if (!checked)
        return fail(checked.error(), kRefused);
    if (!raisedByUs(*folder, name) && linkState(name) != Link::absent)
        return fail("refused: " + name + " is an interface brontavia-tunnel did not raise", kRefused);
    // Behind the rules no name resolves: the endpoints become addresses now.
    std::string raising = *checked;
    std::optional<killswitch::Pinned> pinned;
    if (killSwitch) {
        std::string why;
        pinned = killswitch::pinEndpoints(*checked, &resolveHost, &why);
        if (!pinned)
            return fail(why);
        raising = pinned->config;
    }

    // Rules that held before this up (a tunnel raised again) still hold if
    // it fails; rules it put in for itself go with it.
    const bool wasGuarded = fileExists(folder->killMarkPath(name));
    const bool dropGuardOnFailure = pinned && !wasGuarded;

    // Recorded before anything changes, so a helper killed half-way still
    // leaves the name to its cleanup.
    if (const Done recorded = folder->writePrivate(folder->raisedMarkPath(name), "raised\n"); !recorded)
        return fail(recorded.error());
    if (pinned) {
        if (const Done guarded = guardBeforeRaising(*folder, name, pinned->endpoints); !guarded) {
            if (dropGuardOnFailure)
                (void)removeKillSwitch(*folder, name, true);
            forgetIfGone(*folder, name);
            return fail(guarded.error());
        }
    }
    // A tunnel of ours left from before would make wg-quick refuse.
    takeDown(*folder, name);
    const std::string path = folder->configPath(name);
    if (const Done written = folder->writePrivate(path, raising); !written) {
        if (dropGuardOnFailure)
            (void)removeKillSwitch(*folder, name, true);
        forgetIfGone(*folder, name);
        return fail(written.error());
    }
    const ProgramResult raised = wgQuick("up", path);
    if (!raised.succeeded()) {
        deleteLink(name);
        ::unlink(path.c_str());
        if (dropGuardOnFailure)
            (void)removeKillSwitch(*folder, name, true);
        forgetIfGone(*folder, name);
        return fail(raised.ran || !raised.output.empty() ? "wg-quick up failed: " + trimmed(raised.output)
                                                         : std::string("wg-quick up could not run"));
    }
    const Done switched = killSwitch ? applyKillSwitch(*folder, name) : removeKillSwitch(*folder, name);
    if (!switched) {
        // Never report a tunnel as protected when the rules are not there.
        takeDown(*folder, name);
        (void)removeKillSwitch(*folder, name, true);
        forgetIfGone(*folder, name);
        return fail(switched.error());
    }
    return kDone;
}

int down(const std::string &name)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    if (!raisedByUs(*folder, name))
        return notOurs(name);
    const std::string output = takeDown(*folder, name);
    if (const Done removed = removeKillSwitch(*folder, name); !removed)
        return fail(removed.error());
    if (linkState(name) != Link::absent)
        return fail("the tunnel is still up: " + output);
    forgetIfGone(*folder, name);
    return kDone;
}

int change(const std::string &name, const AddressPort &agent)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    if (!raisedByUs(*folder, name))
        return notOurs(name);
    if (!fileExists(folder->killMarkPath(name)))
        return fail("refused: no kill switch holds for " + name, kRefused);
    // One transaction: the drop policy never lapses. The old tunnel's
    // endpoints lose their exception with it.
    if (const Done opened = runNft(killswitch::ruleset(name, {}, {}, {agent})); !opened)
        return fail(opened.error());
    // The record stays with the rules: down and cleanup still know the name.
    const std::string output = takeDown(*folder, name);
    if (linkState(name) != Link::absent)
        return fail("the tunnel is still up: " + output);
    return kDone;
}

int cleanup(const std::string &name)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    if (!raisedByUs(*folder, name))
        return notOurs(name);
    takeDown(*folder, name);
    // What wg-quick down removes when it could not run: the DNS entries and
    // wg-quick's own table for a full tunnel.
    if (const std::string resolvconf = systemProgram("resolvconf"); !resolvconf.empty()) {
        runProgram({resolvconf, "-d", "tun." + name, "-f"});
        runProgram({resolvconf, "-d", name, "-f"});
    }
    (void)runNft("add table inet wg-quick-" + name + "\ndelete table inet wg-quick-" + name + "\n");
    const Done switchedOff = removeKillSwitch(*folder, name, true);
    if (linkState(name) != Link::absent)
        return fail("the interface " + name + " is still there");
    forgetIfGone(*folder, name);
    return switchedOff ? kDone : fail(switchedOff.error());
}

int killSwitch(const std::string &name, bool on)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    if (!raisedByUs(*folder, name))
        return notOurs(name);
    if (on && linkState(name) == Link::absent)
        return fail("no tunnel " + name + " to guard");
    const Done done = on ? applyKillSwitch(*folder, name) : removeKillSwitch(*folder, name, true);
    return done ? kDone : fail(done.error());
}

int status(const std::string &name)
{
    const auto folder = RunFolder::open(false);
    if (!folder)
        return fail(folder.error());
    const Link link = linkState(name);
    const bool kept = fileExists(folder->configPath(name));
    const bool root = ::geteuid() == 0;
    const std::optional<HandshakeAge> handshake =
        root && link == Link::up && kept && raisedByUs(*folder, name) ? lastHandshake(name) : std::nullopt;
    // Root looks at the rules themselves: a firewall service's restart
    // (nftables.service flushes the whole ruleset) takes them away without
    // a word. The user sees only the mark.
    bool guarded = fileExists(folder->killMarkPath(name));
    if (guarded && root)
        guarded = runProgram({systemProgram("nft"), "list", "table", "inet", "brontavia"}).succeeded();
    std::cout << statusLine(link, kept, guarded, handshake) << std::endl;
    return kDone;
}

} // namespace tunnel
