#include "service/linux/linux_host.h"

#include "service/handshake.h"
#include "service/linux/netlink_link.h"
#include "service/linux/nft_rules.h"
#include "service/linux/routing_rules.h"
#include "service/linux/state_folder.h"
#include "service/linux/system_command.h"
#include "service/linux/local_links.h"
#include "service/linux/marked_lookup.h"
#include "service/service_urls.h"
#include "service/name_resolver.h"
#include "tunnel_protocol/strict_values.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using service::Done;
using service::problem;
using service::Problem;
using tunnel::Outcome;

namespace {

// The tables a full tunnel's wg-quick up makes, by nft family.
constexpr const char *kTunnelTableFamilies[] = {"ip", "ip6"};

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

ProgramResult wgQuick(const char *verb, const std::string &path)
{
    const std::string program = systemProgram("wg-quick");
    if (program.empty())
        return {};
    return runProgram({program, verb, path});
}

std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

Done runNft(const std::string &script)
{
    const std::string nft = systemProgram("nft");
    if (nft.empty())
        return problem("nft is not installed (package nftables)", Outcome::firewallUnavailable);
    const ProgramResult result = runProgram({nft, "-f", "-"}, script);
    if (!result.succeeded())
        return problem("nft failed: " + trimmed(result.output));
    return {};
}

std::optional<std::string> tableListing()
{
    const ProgramResult listed = runProgram({systemProgram("nft"), "list", "table", killswitch::kTable});
    return listed.succeeded() ? std::optional(listed.output) : std::nullopt;
}

Done written(const Result<void, std::string> &result)
{
    return result ? Done{} : Done(problem(result.error()));
}

// The policy routing rules of both families that wg-quick could have added.
std::vector<routingrules::Rule> routingRules()
{
    std::vector<routingrules::Rule> rules;
    const std::string ip = systemProgram("ip");
    for (const char *family : {"-4", "-6"}) {
        const ProgramResult listed = runProgram({ip, "-json", family, "rule", "show"});
        if (const auto read = listed.succeeded() ? routingrules::readRules(family, listed.output) : std::nullopt)
            rules.insert(rules.end(), read->begin(), read->end());
    }
    return rules;
}


// The addresses of one key of the configuration ("Address = 10.0.0.2/32,
// fd00::2/128"; "DNS = 10.0.0.1"), without prefix lengths; names are left out.
std::vector<std::string> configAddresses(const std::string &config, const std::string &key)
{
    std::vector<std::string> addresses;
    std::istringstream lines(config);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string left = line.substr(0, equals);
        left.erase(left.find_last_not_of(" \t") + 1);
        if (left != key)
            continue;
        std::istringstream items(line.substr(equals + 1));
        for (std::string item; std::getline(items, item, ',');) {
            item.erase(0, item.find_first_not_of(" \t"));
            item.erase(item.find_last_not_of(" \t\r") + 1);
            item = item.substr(0, item.find('/'));
            const QString address = QString::fromStdString(item);
            if (strict::isIpv4(address) || strict::isIpv6(address))
                addresses.push_back(item);
        }
    }
    return addresses;
}

// The system's own resolvers as they were before the tunnel's up, for the
// apps outside the VPN.
std::string resolversPath(const RunFolder &run, const std::string &name)
{
    return run.path() + '/' + name + ".resolvers";
}

// The system's own resolvers, as resolv.conf names them before a tunnel
// changes it: the first IPv4 and the first IPv6 one that are not this
// machine's own. Behind systemd-resolved's stub, the servers it asks.
std::pair<std::string, std::string> systemResolvers()
{
    std::pair<std::string, std::string> found;
    for (const char *path : {"/etc/resolv.conf", "/run/systemd/resolve/resolv.conf"}) {
        std::istringstream lines(readFile(path).value_or(std::string()));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string word, address;
            if (!(words >> word >> address) || word != "nameserver")
                continue;
            address = address.substr(0, address.find('%'));
            const QString text = QString::fromStdString(address);
            if (strict::isIpv4(text) && !address.starts_with("127.") && found.first.empty())
                found.first = address;
            else if (strict::isIpv6(text) && address != "::1" && found.second.empty())
                found.second = address;
        }
        if (!found.first.empty() || !found.second.empty())
            break;
    }
    return found;
}

} // namespace

void LinuxHost::chooseUserspaceWireguard()
{
    // wg-quick tries the kernel's WireGuard first and falls back to this one
    // only where the kernel has none; the choice is the service's, never
    // the caller's, and is made before any thread reads the environment.
    const std::string userspace = systemProgram("wireguard-go");
    if (!userspace.empty())
        ::setenv("WG_QUICK_USERSPACE_IMPLEMENTATION", userspace.c_str(), 1);
}

Result<RunFolder, Problem> LinuxHost::folder()
{
    if (::geteuid() != 0)
        return Failure<Problem>{Problem{Outcome::failed, "brontavia-tunnel must run as root"}};
    const std::lock_guard held(m_folderLock);
    auto opened = RunFolder::open(true);
    if (!opened)
        return Failure<Problem>{Problem{Outcome::failed, opened.error()}};
    return *opened;
}

std::optional<std::string> LinuxHost::statePath(const std::string &name)
{
    if (!m_state)
        return std::nullopt;
    const auto opened = statefolder::open(*m_state);
    return opened ? std::optional(*opened + '/' + name + ".raised") : std::nullopt;
}

std::optional<std::string> LinuxHost::readRecord(const std::string &name)
{
    const auto run = folder();
    if (!run)
        return std::nullopt;
    if (std::optional<std::string> text = readFile(run->raisedMarkPath(name)))
        return text;
    // After a reboot the run folder is empty: the record that outlived it
    // says whose the tunnel was and what the switch holds.
    const std::optional<std::string> kept = statePath(name);
    return kept ? readFile(*kept) : std::nullopt;
}

std::optional<std::string> LinuxHost::readIntents()
{
    const auto run = folder();
    if (!run)
        return std::nullopt;
    // The state folder's copy is the one that outlives a reboot.
    if (m_state) {
        if (const auto opened = statefolder::open(*m_state))
            return readFile(*opened + "/settings");
        return std::nullopt;
    }
    return readFile(run->intentsPath());
}

Done LinuxHost::writeIntents(const std::string &text)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    if (m_state) {
        const auto opened = statefolder::open(*m_state);
        if (!opened)
            return problem("cannot keep the settings in " + *m_state + ": " + opened.error());
        return written(run->writePrivate(*opened + "/settings", text));
    }
    return written(run->writePrivate(run->intentsPath(), text));
}

std::vector<std::string> LinuxHost::localPrefixes(const std::string &name)
{
    return locallinks::prefixes(name);
}

std::vector<service::ServiceAddress> LinuxHost::serviceAddresses()
{
    return serviceurls::addressesOf(m_serviceUrls, [](const std::string &name) {
        return markedlookup::addresses(name, killswitch::kServiceMark);
    });
}

Done LinuxHost::writeRecord(const std::string &name, const std::string &text)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    if (const Done here = written(run->writePrivate(run->raisedMarkPath(name), text)); !here)
        return here;
    if (m_state) {
        const std::optional<std::string> kept = statePath(name);
        if (!kept)
            return problem("cannot keep the tunnel's record in " + *m_state);
        return written(run->writePrivate(*kept, text));
    }
    return {};
}

void LinuxHost::removeRecord(const std::string &name)
{
    if (const std::optional<std::string> kept = statePath(name))
        ::unlink(kept->c_str());
    if (const auto run = folder())
        ::unlink(run->raisedMarkPath(name).c_str());
}

Result<std::string, Problem> LinuxHost::checkConfiguration(const std::string &config)
{
    const Result<std::string, std::string> checked = tunnel::checkedConfiguration(config);
    if (!checked)
        return Failure<Problem>{Problem{Outcome::badConfiguration, checked.error()}};
    return *checked;
}

std::optional<std::string> LinuxHost::resolve(const std::string &host)
{
    return nameresolver::firstAddress(host);
}

Done LinuxHost::wireguardReady()
{
    if (systemProgram("wg-quick").empty() || systemProgram("wg").empty())
        return problem("wg-quick is not installed (package wireguard-tools)", Outcome::wireguardMissing);
    return {};
}

tunnel::Link LinuxHost::link(const std::string &name)
{
    if (name.size() >= IFNAMSIZ)
        return tunnel::Link::absent;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return tunnel::Link::absent;
    ifreq request{};
    std::memcpy(request.ifr_name, name.data(), name.size());
    const bool found = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!found)
        return tunnel::Link::absent;
    return (request.ifr_flags & IFF_UP) ? tunnel::Link::up : tunnel::Link::down;
}

std::optional<service::LinkIdentity> LinuxHost::identify(const std::string &name)
{
    return readLinkOverNetlink(name);
}

Done LinuxHost::raise(const std::string &name, const std::string &config)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    const std::string path = run->configPath(name);
    if (const Done kept = written(run->writePrivate(path, config)); !kept)
        return kept;
    // wg-quick creates the interface with `ip link add`, which fails when the
    // name has been taken since the service looked. The routing rules it
    // adds for a full tunnel are written down, for a cleanup after a crash.
    const std::vector<routingrules::Rule> before = routingRules();
    // Apps outside the VPN ask the system's own resolver, as it was before
    // the tunnel's DNS took its place.
    const auto [resolver, resolver6] = systemResolvers();
    (void)run->writePrivate(resolversPath(*run, name), resolver + '\n' + resolver6 + '\n');
    const ProgramResult raised = wgQuick("up", path);
    if (const auto added = routingrules::added(before, routingRules()); !added.empty())
        (void)run->writePrivate(run->routingPath(name), routingrules::rulesText(added));
    if (raised.succeeded()) {
        for (const char *family : kTunnelTableFamilies) {
            const ProgramResult table = runProgram({systemProgram("nft"), "list", "table", family, "wg-quick-" + name});
            if (table.succeeded())
                (void)run->writePrivate(run->tunnelTablePath(name, family), table.output);
        }
        return {};
    }
    return problem(raised.ran || !raised.output.empty() ? "wg-quick up failed: " + trimmed(raised.output)
                                                        : std::string("wg-quick up could not run"));
}

Done LinuxHost::stop(const std::string &name, const std::function<bool(const service::LinkIdentity &)> &stillOurs)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    const std::string path = run->configPath(name);
    if (link(name) != tunnel::Link::absent) {
        std::string output;
        bool wentDown = false;
        if (fileExists(path)) {
            const ProgramResult down = wgQuick("down", path);
            output = trimmed(down.output);
            wentDown = down.succeeded();
        }
        // Asked again: wg-quick took a while, and the name may be another's now.
        if (const auto left = identify(name); left && stillOurs(*left))
            runProgram({systemProgram("ip"), "link", "delete", "dev", name});
        if (link(name) != tunnel::Link::absent) {
            ::unlink(path.c_str());
            return problem("the tunnel is still up: " + output);
        }
        // Its routing rules and tables went with wg-quick's own down.
        if (wentDown) {
            ::unlink(run->routingPath(name).c_str());
            for (const char *family : kTunnelTableFamilies)
                ::unlink(run->tunnelTablePath(name, family).c_str());
        }
    }
    ::unlink(path.c_str());
    ::unlink(resolversPath(*run, name).c_str());
    return {};
}

void LinuxHost::removeLeftovers(const std::string &name, const service::TunnelRecord &)
{
    // What wg-quick down removes: the DNS entries, a full tunnel's tables,
    // and the routing rules its up was seen to add (by their priority and
    // selectors: a rule another tunnel added since stays).
    if (const std::string resolvconf = systemProgram("resolvconf"); !resolvconf.empty()) {
        runProgram({resolvconf, "-d", "tun." + name, "-f"});
        runProgram({resolvconf, "-d", name, "-f"});
    }
    (void)runNft("add table ip wg-quick-" + name + "\ndelete table ip wg-quick-" + name + "\n"
                 + "add table ip6 wg-quick-" + name + "\ndelete table ip6 wg-quick-" + name + "\n");
    const auto run = folder();
    if (!run)
        return;
    const std::string ip = systemProgram("ip");
    const std::optional<std::string> recorded = readFile(run->routingPath(name));
    for (const routingrules::Rule &rule : routingrules::readRulesText(recorded.value_or(std::string())))
        runProgram(routingrules::deletion(rule, ip));
    ::unlink(run->routingPath(name).c_str());
    ::unlink(resolversPath(*run, name).c_str());
    for (const char *family : kTunnelTableFamilies)
        ::unlink(run->tunnelTablePath(name, family).c_str());
}

std::optional<std::string> LinuxHost::keepTunnelFirewall(const std::string &name)
{
    const auto run = folder();
    if (!run)
        return std::nullopt;
    std::string putBack;
    for (const char *family : kTunnelTableFamilies) {
        const std::optional<std::string> listing = readFile(run->tunnelTablePath(name, family));
        const std::string table = "wg-quick-" + name;
        if (!listing || runProgram({systemProgram("nft"), "list", "table", family, table}).succeeded())
            continue;
        // Only a table that is gone whole is put back: one that is there keeps
        // what wg-quick or its owner made of it.
        putBack += runNft(*listing) ? (putBack.empty() ? "" : ", ") + std::string(family) + " " + table : "";
    }
    return putBack.empty() ? std::nullopt : std::optional("wg-quick's tables were gone: put back " + putBack);
}

// What the rules need of a raised tunnel, in one `wg show` run. Its output
// holds the tunnel's private key: it is quoted only when wg failed, and then
// holds none.
Result<service::TunnelTraffic, Problem> LinuxHost::traffic(const std::string &name)
{
    const ProgramResult shown = runProgram({systemProgram("wg"), "show", name, "dump"});
    if (!shown.succeeded())
        return Failure<Problem>{Problem{Outcome::failed, "cannot read the tunnel: " + trimmed(shown.output)}};
    const std::optional<killswitch::WgDump> dump = killswitch::parseWgDump(shown.output);
    if (!dump)
        return Failure<Problem>{
            Problem{Outcome::failed, "cannot read the tunnel's endpoints or how it marks its own packets"}};
    service::TunnelTraffic traffic;
    traffic.fwmark = dump->traffic.fwmark;
    traffic.listenPort = dump->traffic.listenPort;
    traffic.endpoints = dump->endpoints;
    return traffic;
}

std::optional<tunnel::HandshakeAge> LinuxHost::handshake(const std::string &name)
{
    const ProgramResult shown = runProgram({systemProgram("wg"), "show", name, "latest-handshakes"});
    const std::optional<long long> newest = shown.succeeded() ? handshake::newest(shown.output) : std::nullopt;
    if (!newest)
        return std::nullopt;
    return tunnel::HandshakeAge{handshake::age(*newest, ::time(nullptr))};
}

Done LinuxHost::firewallAvailable()
{
    if (systemProgram("nft").empty())
        return problem("the kill switch needs nft (package nftables)", Outcome::firewallUnavailable);
    return {};
}

// The rules in, then what they must look like from now on: the script and
// nft's own listing of them (to tell they are unchanged). Both root-only.
Done LinuxHost::installRules(const std::string &name, const service::Rules &rules)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    const auto scriptWith = [&](const std::vector<service::OutsideGroup> &outside) {
        service::Rules with = rules;
        with.outside = outside;
        return killswitch::ruleset(name, whatpasses::describe(with), {rules.traffic.fwmark, rules.traffic.listenPort});
    };
    std::string script = scriptWith(rules.outside);
    Done installed = runNft(script);
    // An app's cgroup that went since it was seen makes nft refuse the
    // whole script: the rules go in with the ones still there, else
    // without any (fewer exceptions, never a lapse).
    if (!installed && !rules.outside.empty()) {
        std::vector<service::OutsideGroup> still;
        for (const service::OutsideGroup &group : rules.outside) {
            if (fileExists("/sys/fs/cgroup/" + group.path))
                still.push_back(group);
        }
        script = scriptWith(still);
        installed = runNft(script);
        if (!installed) {
            script = scriptWith({});
            installed = runNft(script);
        }
    }
    if (!installed)
        return installed;
    if (const Done kept = written(run->writePrivate(run->killMarkPath(name), script)); !kept)
        return kept;
    const std::optional<std::string> listing = tableListing();
    if (!listing)
        return problem("the kill switch's rules cannot be listed");
    return written(run->writePrivate(run->rulesListingPath(name), *listing));
}

std::vector<service::OutsideGroup> LinuxHost::outsideGroups()
{
    return m_outside ? m_outside->groups() : std::vector<service::OutsideGroup>();
}

std::optional<std::string> LinuxHost::listFolder()
{
    if (m_state) {
        const auto opened = statefolder::open(*m_state);
        return opened ? std::optional(*opened) : std::nullopt;
    }
    const auto run = folder();
    return run ? std::optional(run->path()) : std::nullopt;
}


Done LinuxHost::routeOutside(const std::string &name, const std::optional<service::TunnelRecord> &record)
{
    killswitch::OutsideRoute route;
    route.groups = outsideGroups();
    route.interfaceName = name;
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    if (!route.groups.empty() && record && link(name) != tunnel::Link::absent) {
        route.fwmark = record->traffic.fwmark;
        if (!record->traffic.known()) {
            if (const auto read = traffic(name))
                route.fwmark = read->fwmark;
        }
        const std::string config = readFile(run->configPath(name)).value_or(std::string());
        route.tunnelAddresses = configAddresses(config, "Address");
        route.tunnelDns = configAddresses(config, "DNS");
        const std::string resolvers = readFile(resolversPath(*run, name)).value_or(std::string());
        std::istringstream kept(resolvers);
        std::getline(kept, route.resolver);
        std::getline(kept, route.resolver6);
    }
    const std::string script = killswitch::outsideRoute(route);
    const auto listing = [] {
        const ProgramResult listed = runProgram({systemProgram("nft"), "list", "table", killswitch::kOutsideTable});
        return listed.succeeded() ? listed.output : std::string();
    };
    const std::string now = listing();
    // Nothing to route and no table of it: nothing to change (a one-shot
    // command, a service with no app outside, leave the firewall alone).
    if ((script == m_outsideScript && now == m_outsideListing) || (route.groups.empty() && now.empty())) {
        m_outsideScript = script;
        m_outsideListing = now;
        return {};
    }
    if (const Done put = runNft(script); !put) {
        m_outsideScript.clear();
        return put;
    }
    m_outsideScript = script;
    m_outsideListing = listing();
    return {};
}

Done LinuxHost::clearRules(const std::string &name)
{
    const auto run = folder();
    if (!run)
        return Failure<Problem>{run.error()};
    if (const Done removed = runNft(killswitch::removal()); !removed)
        return removed;
    ::unlink(run->killMarkPath(name).c_str());
    ::unlink(run->rulesListingPath(name).c_str());
    return {};
}

bool LinuxHost::rulesHold(const std::string &name)
{
    const auto run = folder();
    if (!run)
        return false;
    const std::optional<std::string> expected = readFile(run->rulesListingPath(name));
    if (!expected || !fileExists(run->killMarkPath(name)))
        return false;
    const std::optional<std::string> listing = tableListing();
    return listing && *listing == *expected;
}
