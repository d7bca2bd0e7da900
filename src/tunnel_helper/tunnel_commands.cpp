#include "tunnel_helper/tunnel_commands.h"

#include "tunnel_helper/handshake_age.h"
#include "tunnel_helper/kill_switch_rules.h"
#include "tunnel_helper/run_folder.h"
#include "tunnel_helper/system_command.h"

#include <cstring>
#include <ctime>
#include <iostream>
#include <net/if.h>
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
    const killswitch::TunnelTraffic traffic{*fwmark, *listenPort};
    if (Done installed = runNft(killswitch::ruleset(name, *endpoints, traffic)); !installed)
        return installed;
    if (Done marked = folder.writePrivate(folder.killMarkPath(name), "on\n"); !marked)
        return marked;
    if (::chmod(folder.killMarkPath(name).c_str(), 0644) != 0)
        return refusal("cannot open the kill switch's mark to the status");
    return {};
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

    // A tunnel of ours left from before would make wg-quick refuse.
    takeDown(*folder, name);
    // Recorded before wg-quick runs, so a helper killed half-way still
    // leaves the name to its cleanup.
    if (const Done recorded = folder->writePrivate(folder->raisedMarkPath(name), "raised\n"); !recorded)
        return fail(recorded.error());
    const std::string path = folder->configPath(name);
    if (const Done written = folder->writePrivate(path, *checked); !written) {
        forgetIfGone(*folder, name);
        return fail(written.error());
    }
    const ProgramResult raised = wgQuick("up", path);
    if (!raised.succeeded()) {
        deleteLink(name);
        ::unlink(path.c_str());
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
    const std::optional<HandshakeAge> handshake =
        ::geteuid() == 0 && link == Link::up && kept && raisedByUs(*folder, name) ? lastHandshake(name)
                                                                                   : std::nullopt;
    std::cout << statusLine(link, kept, fileExists(folder->killMarkPath(name)), handshake) << std::endl;
    return kDone;
}

} // namespace tunnel
