#include "tunnel_helper/tunnel_commands.h"

#include "tunnel_helper/handshake_age.h"
#include "tunnel_helper/kill_switch_rules.h"
#include "tunnel_helper/netlink_link.h"
#include "tunnel_protocol/endpoint_pinning.h"
#include "tunnel_helper/run_folder.h"
#include "tunnel_helper/system_command.h"
#include "tunnel_helper/tunnel_record.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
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

Reply fail(const std::string &message, int code = kFailed)
{
    return {code, message};
}

Reply done(std::string text = {})
{
    return {kDone, std::move(text)};
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// wg-quick with the userspace WireGuard when the kernel has none; the
// choice is the service's, never the caller's.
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

// What a step of a command did: nothing, or why it failed.
using Done = Result<void, std::string>;

std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::optional<TunnelRecord> recordOf(const RunFolder &folder, const std::string &name)
{
    const std::optional<std::string> text = readFile(folder.raisedMarkPath(name));
    if (!text)
        return std::nullopt;
    return readTunnelRecord(*text);
}

Done writeRecord(const RunFolder &folder, const std::string &name, const TunnelRecord &record)
{
    return folder.writePrivate(folder.raisedMarkPath(name), tunnelRecordText(record));
}

// The interface of that name as it is now, read in the caller's namespace.
std::optional<LinkIdentity> linkIdentity(const std::string &name)
{
    return readLinkOverNetlink(name);
}

// Whether the interface is still the one the record names: its index once
// it was recorded, a tunnel's kind before that (a crash between raising and
// recording).
bool isRecordedLink(const TunnelRecord &record, const LinkIdentity &live)
{
    if (record.index)
        return *record.index == live.index && record.kind == live.kind;
    return tunnelKind(live.kind);
}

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

std::optional<std::string> tableListing()
{
    const ProgramResult listed = runProgram({systemProgram("nft"), "list", "table", killswitch::kTable});
    return listed.succeeded() ? std::optional(listed.output) : std::nullopt;
}

// The rules in, then what they must look like from now on: the script (to
// put them back) and nft's own listing of them (to tell they are unchanged).
// Both root-only.
Done installRules(const RunFolder &folder, const std::string &name, const std::string &rules)
{
    if (Done installed = runNft(rules); !installed)
        return installed;
    if (Done kept = folder.writePrivate(folder.killMarkPath(name), rules); !kept)
        return kept;
    const std::optional<std::string> listing = tableListing();
    if (!listing)
        return refusal("the kill switch's rules cannot be listed");
    return folder.writePrivate(folder.rulesListingPath(name), *listing);
}

// The rules a command found, to fall back on when it fails: nothing when no
// kill switch held.
std::optional<std::string> rulesThatHeld(const RunFolder &folder, const std::string &name)
{
    return readFile(folder.killMarkPath(name));
}

Done removeKillSwitch(const RunFolder &folder, const std::string &name)
{
    if (Done removed = runNft(killswitch::removal()); !removed)
        return removed;
    ::unlink(folder.killMarkPath(name).c_str());
    ::unlink(folder.rulesListingPath(name).c_str());
    return {};
}

// After a failure: the rules that held before the command, or none when
// none did. Never fewer than before.
void fallBack(const RunFolder &folder, const std::string &name, const std::optional<std::string> &held)
{
    if (held)
        (void)installRules(folder, name, *held);
    else if (fileExists(folder.killMarkPath(name)))
        (void)removeKillSwitch(folder, name);
}

bool killSwitchHolds(const RunFolder &folder, const std::string &name)
{
    const std::optional<std::string> expected = readFile(folder.rulesListingPath(name));
    if (!expected || !fileExists(folder.killMarkPath(name)))
        return false;
    const std::optional<std::string> listing = tableListing();
    return listing && *listing == *expected;
}

// What the rules need of a raised tunnel, in one `wg show` run. Its output
// holds the tunnel's private key: it is quoted only when wg failed, and then
// holds none.
std::optional<killswitch::WgDump> tunnelTraffic(const std::string &name, std::string *why)
{
    const ProgramResult shown = runProgram({systemProgram("wg"), "show", name, "dump"});
    if (!shown.succeeded()) {
        *why = "cannot read the tunnel: " + trimmed(shown.output);
        return std::nullopt;
    }
    std::optional<killswitch::WgDump> dump = killswitch::parseWgDump(shown.output);
    if (!dump)
        *why = "cannot read the tunnel's endpoints or how it marks its own packets";
    return dump;
}

// known: the tunnel as read just before, where it was.
Done applyKillSwitch(const RunFolder &folder, const std::string &name,
                     std::optional<killswitch::WgDump> known = std::nullopt)
{
    std::string why;
    const std::optional<killswitch::WgDump> tunnel = known ? known : tunnelTraffic(name, &why);
    if (!tunnel)
        return refusal(why);
    return installRules(folder, name, killswitch::ruleset(name, tunnel->endpoints, tunnel->traffic));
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

std::string notTheRecordedLink(const std::string &name)
{
    return "refused: " + name + " is an interface brontavia-tunnel did not raise";
}

// The tunnel down from the root-only copy; then nothing of it is left.
// Refused when the interface of that name is no longer the recorded one.
Done takeDown(const RunFolder &folder, const std::string &name, const TunnelRecord &record)
{
    const std::string path = folder.configPath(name);
    if (linkState(name) != Link::absent) {
        const std::optional<LinkIdentity> live = linkIdentity(name);
        if (!live || !isRecordedLink(record, *live))
            return refusal(notTheRecordedLink(name));
        std::string output;
        if (fileExists(path))
            output = trimmed(wgQuick("down", path).output);
        // Checked again: wg-quick took a while, and the name may be another's now.
        if (const std::optional<LinkIdentity> left = linkIdentity(name); left && isRecordedLink(record, *left))
            runProgram({systemProgram("ip"), "link", "delete", "dev", name});
        if (linkState(name) != Link::absent) {
            ::unlink(path.c_str());
            return refusal("the tunnel is still up: " + output);
        }
    }
    ::unlink(path.c_str());
    return {};
}

Result<RunFolder, std::string> rootFolder()
{
    if (::geteuid() != 0)
        return refusal("brontavia-tunnel must run as root");
    return RunFolder::open(true);
}

Reply notOurs(const std::string &name)
{
    return fail("refused: " + name + " is not a tunnel brontavia-tunnel raised", kRefused);
}

// The record goes once nothing of the tunnel is left: no interface, no rules.
// Rules that still hold keep it, so their owner can still lift them.
void forgetIfGone(const RunFolder &folder, const std::string &name)
{
    if (linkState(name) == Link::absent && !fileExists(folder.killMarkPath(name)))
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

// What a full tunnel's wg-quick up leaves in the routing rules and in
// nftables besides the interface, removed as its own down would.
void removeWgQuickLeftovers(const std::string &name, unsigned table)
{
    (void)runNft("add table ip wg-quick-" + name + "\ndelete table ip wg-quick-" + name + "\n"
                 + "add table ip6 wg-quick-" + name + "\ndelete table ip6 wg-quick-" + name + "\n");
    if (table == 0)
        return;
    const std::string ip = systemProgram("ip");
    for (const char *family : {"-4", "-6"}) {
        // Bounded: wg-quick adds each rule once per up.
        for (int i = 0; i < 16 && runProgram({ip, family, "rule", "delete", "table", std::to_string(table)}).succeeded(); ++i) {
        }
        for (int i = 0; i < 16
             && runProgram({ip, family, "rule", "delete", "table", "main", "suppress_prefixlength", "0"}).succeeded();
             ++i) {
        }
    }
}

// The routing table a full tunnel's wg-quick chose (the mark it gave the
// tunnel's own packets), into the tunnel's record: a cleanup after a crash
// finds wg-quick's routing rules by it. A split tunnel has none.
void recordRoutingTable(const std::string &name, TunnelRecord record)
{
    const auto folder = rootFolder();
    std::string why;
    const std::optional<killswitch::WgDump> traffic = folder ? tunnelTraffic(name, &why) : std::nullopt;
    if (!traffic || traffic->traffic.fwmark == 0)
        return;
    record.table = traffic->traffic.fwmark;
    (void)writeRecord(*folder, name, record);
}

Reply carryOut(const Request &request, unsigned caller, Afterwards &afterwards)
{
    switch (request.command) {
    case Command::up:
        return up(request.name, request.config, request.killSwitch, caller, afterwards);
    case Command::down:
        return down(request.name);
    case Command::status:
        return status(request.name, caller);
    case Command::cleanup:
        return cleanup(request.name);
    case Command::killSwitchOn:
    case Command::killSwitchOff:
        return killSwitch(request.name, request.command == Command::killSwitchOn);
    case Command::change:
        return change(request.name, request.agent);
    }
    return fail(usage(), kRefused);
}

} // namespace

void run(const Request &request, unsigned caller, const Answer &answer)
{
    if (const auto named = serviceTunnelName(request.name); !named)
        return answer(fail(named.error(), kRefused));
    const RunLock oneAtATime;
    Afterwards afterwards;
    answer(carryOut(request, caller, afterwards));
    if (afterwards)
        afterwards();
}

std::optional<unsigned> raisedBy(const std::string &name)
{
    const auto folder = RunFolder::open(false);
    if (!folder)
        return std::nullopt;
    const std::optional<TunnelRecord> record = recordOf(*folder, name);
    return record ? std::optional(record->owner) : std::nullopt;
}

Reply up(const std::string &name, const std::string &config, bool killSwitch, unsigned owner, Afterwards &afterwards)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    const Result<std::string, std::string> checked = checkedConfiguration(config);
    if (!checked)
        return fail(checked.error(), kRefused);
    // Behind the rules no name resolves: the endpoints become addresses now,
    // before anything about the interface is looked at. Resolving may take
    // as long as the caller's DNS server likes.
    std::string raising = *checked;
    std::optional<tunnel::Pinned> pinned;
    if (killSwitch) {
        std::string why;
        pinned = tunnel::pinEndpoints(*checked, &resolveHost, &why);
        if (!pinned)
            return fail(why);
        raising = pinned->config;
    }

    const std::optional<TunnelRecord> earlier = recordOf(*folder, name);
    TunnelRecord record;
    record.owner = owner;
    if (linkState(name) != Link::absent) {
        const std::optional<LinkIdentity> live = linkIdentity(name);
        if (!earlier || !live || !isRecordedLink(*earlier, *live))
            return fail(notTheRecordedLink(name), kRefused);
    }
    const std::optional<std::string> held = rulesThatHeld(*folder, name);

    // Recorded before anything changes, so a service killed half-way still
    // leaves the name to its cleanup.
    if (const Done recorded = writeRecord(*folder, name, earlier ? *earlier : record); !recorded)
        return fail(recorded.error());
    auto failed = [&](const std::string &why) {
        fallBack(*folder, name, held);
        forgetIfGone(*folder, name);
        return fail(why);
    };
    if (pinned) {
        if (const Done guarded = installRules(*folder, name, killswitch::ruleset(name, pinned->endpoints, {})); !guarded)
            return failed(guarded.error());
    }
    // A tunnel of ours left from before would make wg-quick refuse.
    if (const Done down = takeDown(*folder, name, earlier ? *earlier : record); !down)
        return failed(down.error());
    // The record above is this one already unless an earlier tunnel's was kept.
    if (earlier) {
        if (const Done recorded = writeRecord(*folder, name, record); !recorded)
            return failed(recorded.error());
    }
    const std::string path = folder->configPath(name);
    if (const Done written = folder->writePrivate(path, raising); !written)
        return failed(written.error());
    // wg-quick creates the interface with `ip link add`, which fails when
    // the name has been taken since the check above.
    const ProgramResult raised = wgQuick("up", path);
    const std::optional<LinkIdentity> live = linkIdentity(name);
    const bool raisedOurs = live && tunnelKind(live->kind);
    std::optional<killswitch::WgDump> traffic;
    if (raisedOurs) {
        record.index = live->index;
        record.kind = live->kind;
        // The kill switch's rules need the tunnel read now.
        std::string why;
        if (killSwitch && (traffic = tunnelTraffic(name, &why)))
            record.table = traffic->traffic.fwmark;
        (void)writeRecord(*folder, name, record);
    }
    if (!raised.succeeded()) {
        (void)takeDown(*folder, name, record);
        return failed(raised.ran || !raised.output.empty() ? "wg-quick up failed: " + trimmed(raised.output)
                                                           : std::string("wg-quick up could not run"));
    }
    // Without the switch, nft runs only when there are rules to lift.
    const Done switched = killSwitch ? applyKillSwitch(*folder, name, traffic)
        : held                       ? removeKillSwitch(*folder, name)
                                     : Done{};
    if (!switched) {
        // Never report a tunnel as protected when the rules are not there.
        (void)takeDown(*folder, name, record);
        return failed(switched.error());
    }
    if (raisedOurs && !traffic)
        afterwards = [name, record] { recordRoutingTable(name, record); };
    return done();
}

// A command on a tunnel this service raised: act runs with the run folder
// and the tunnel's record; without a record the tunnel is not ours.
template <typename Act>
Reply onItsRecord(const std::string &name, Act act)
{
    const auto folder = rootFolder();
    if (!folder)
        return fail(folder.error());
    const std::optional<TunnelRecord> record = recordOf(*folder, name);
    if (!record)
        return notOurs(name);
    return act(*folder, *record);
}

Reply down(const std::string &name)
{
    return onItsRecord(name, [&](const RunFolder &folder, const TunnelRecord &record) -> Reply {
        if (const Done down = takeDown(folder, name, record); !down)
            return fail(down.error());
        if (const Done removed = removeKillSwitch(folder, name); !removed)
            return fail(removed.error());
        forgetIfGone(folder, name);
        return done();
    });
}

Reply change(const std::string &name, const AddressPort &agent)
{
    return onItsRecord(name, [&](const RunFolder &folder, const TunnelRecord &record) -> Reply {
        const std::optional<std::string> held = rulesThatHeld(folder, name);
        if (!held)
            return fail("refused: no kill switch holds for " + name, kRefused);
        // One transaction: the drop policy never lapses. The old tunnel's
        // endpoints lose their exception with it.
        if (const Done opened = installRules(folder, name, killswitch::ruleset(name, {}, {}, {agent})); !opened) {
            fallBack(folder, name, held);
            return fail(opened.error());
        }
        // The record stays with the rules: down and cleanup still know the name.
        if (const Done down = takeDown(folder, name, record); !down)
            return fail(down.error());
        return done();
    });
}

Reply cleanup(const std::string &name)
{
    return onItsRecord(name, [&](const RunFolder &folder, const TunnelRecord &record) -> Reply {
        const Done down = takeDown(folder, name, record);
        // What wg-quick down removes when it could not run: the DNS entries, and
        // a full tunnel's routing rules and tables.
        if (const std::string resolvconf = systemProgram("resolvconf"); !resolvconf.empty()) {
            runProgram({resolvconf, "-d", "tun." + name, "-f"});
            runProgram({resolvconf, "-d", name, "-f"});
        }
        removeWgQuickLeftovers(name, record.table);
        const Done switchedOff = removeKillSwitch(folder, name);
        if (!down)
            return fail(down.error());
        forgetIfGone(folder, name);
        return switchedOff ? done() : fail(switchedOff.error());
    });
}

Reply killSwitch(const std::string &name, bool on)
{
    return onItsRecord(name, [&](const RunFolder &folder, const TunnelRecord &) -> Reply {
        if (!on) {
            const Done removed = removeKillSwitch(folder, name);
            forgetIfGone(folder, name);
            return removed ? done() : fail(removed.error());
        }
        if (linkState(name) == Link::absent)
            return fail("no tunnel " + name + " to guard");
        const std::optional<std::string> held = rulesThatHeld(folder, name);
        if (const Done applied = applyKillSwitch(folder, name); !applied) {
            fallBack(folder, name, held);
            return fail(applied.error());
        }
        return done();
    });
}

Reply status(const std::string &name, unsigned caller)
{
    const auto folder = RunFolder::open(false);
    if (!folder)
        return fail(folder.error());
    const Link link = linkState(name);
    const bool root = ::geteuid() == 0;
    const std::optional<TunnelRecord> record = root ? recordOf(*folder, name) : std::nullopt;
    const bool ours = root ? record.has_value() : fileExists(folder->raisedMarkPath(name));
    // The caller's own: raised for this account, and still recorded (a
    // tunnel that failed behind rules that still hold is recorded too).
    const bool kept = root ? record && record->owner == caller : ours;
    const std::optional<HandshakeAge> handshake =
        root && link == Link::up && ours && fileExists(folder->configPath(name)) ? lastHandshake(name) : std::nullopt;
    // Root looks at the rules themselves: a firewall service's restart
    // (nftables.service flushes the whole ruleset) takes them away without
    // a word. Anyone else sees only that they should hold.
    const bool guarded = root ? killSwitchHolds(*folder, name) : fileExists(folder->killMarkPath(name));
    return done(statusLine(link, kept, guarded, handshake));
}

std::optional<std::string> restoreKillSwitch(const std::string &name)
{
    const RunLock oneAtATime;
    const auto folder = RunFolder::open(false);
    if (!folder)
        return std::nullopt;
    const std::optional<std::string> rules = rulesThatHeld(*folder, name);
    if (!rules || killSwitchHolds(*folder, name))
        return std::nullopt;
    if (const Done put = installRules(*folder, name, *rules); !put)
        return "The kill switch's rules were gone and could not be put back: " + put.error();
    return std::string("The kill switch's rules were gone or changed: put back");
}

} // namespace tunnel
