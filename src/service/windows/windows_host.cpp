/*
 * Carries out the service's commands on Windows: the tunnel is driven through WireGuard's programs
 * and the service manager, the kill switch through the filtering engine, and records and settings
 * through the service's folder. Raising seals the configuration into a file, has WireGuard install
 * a service from it, waits for the start and removes the file; stopping ends and deletes that
 * service. The tunnel's state is asked of the system each time and not remembered here. The engine
 * is opened once, in the constructor, and the methods that use its filters take m_firewallLock, as
 * a status query may run beside a command.
 */
#include "service/windows/windows_host.h"

#include "service/handshake.h"
#include "service/name_resolver.h"
#include "service/service_urls.h"
#include "service/what_passes.h"
#include "service/windows/adapters.h"
#include "service/windows/own_lookup.h"
#include "service/windows/windows_config_rules.h"
#include "service/windows/wireguard_program.h"
#include "tunnel_protocol/windows/wireguard_services.h"

#include <algorithm>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <dpapi.h>
#include <iphlpapi.h>
#include <netioapi.h>

using service::Done;
using service::problem;
using service::Problem;
using tunnel::Outcome;

namespace {

// WireGuard for Windows not installed, or installed where the service will
// not run it (a folder others may change, a signature that does not verify):
// only the first is the user's to fix by installing it.
Outcome missingOrRefused(const std::string &error)
{
    // Told apart by the error's text, so wireguardprogram::find must return kNotInstalled
    // unchanged for the missing case to be seen.
    return error == wireguardprogram::kNotInstalled ? Outcome::wireguardMissing : Outcome::failed;
}

constexpr unsigned long kInstallLimitMs = 30000;
constexpr unsigned long kWgShowLimitMs = 3000;
constexpr unsigned long kEngineRetryMs = 300;

// WireGuard's tunnel service reads its file as it starts; once it runs, or
// has given up, the file goes.
wintunnel::ServiceState waitForStart(const std::wstring &name)
{
    // 300 looks 100 ms apart give the start about 30 seconds. Any state but StartPending ends the
    // wait at once, Missing and Stopped included, so the caller must still check for Running.
    for (int i = 0; i < 300; ++i) {
        const auto state = wintunnel::queryTunnelService(name);
        if (state != wintunnel::ServiceState::StartPending)
            return state;
        Sleep(100);
    }
    return wintunnel::ServiceState::StartPending;
}

bool gone(wintunnel::ServiceState state)
{
    return state == wintunnel::ServiceState::Stopped || state == wintunnel::ServiceState::Missing;
}

// The configuration as WireGuard for Windows reads a ".conf.dpapi" file:
// encrypted for the service's account (SYSTEM, which WireGuard's tunnel
// service runs as too), with the tunnel's name as its description.
Result<std::string, std::string> encrypted(const std::string &config, const std::string &name)
{
    // The cast only satisfies the API's type: CryptProtectData reads the input blob and does not
    // write to it.
    DATA_BLOB plain{DWORD(config.size()), reinterpret_cast<BYTE *>(const_cast<char *>(config.data()))};
    DATA_BLOB sealed{};
    const std::wstring description = servicefolder::widen(name);
    // Without the local machine flag, the blob can be opened only under the account that sealed
    // it. With UI forbidden, a call that would need a prompt fails instead of waiting for an
    // answer nobody can give a service.
    if (!CryptProtectData(&plain, description.c_str(), nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return refusal("cannot encrypt the configuration: error " + std::to_string(GetLastError()));
    // The sealed bytes may contain zeros, so the length goes with them. They are copied out before
    // LocalFree, as Windows allocated the buffer and the caller has to release it.
    std::string out(reinterpret_cast<const char *>(sealed.pbData), sealed.cbData);
    LocalFree(sealed.pbData);
    return out;
}

// The tunnel's adapter, which WireGuard for Windows names after the tunnel.
std::optional<std::uint64_t> adapterLuid(const std::string &name)
{
    NET_LUID luid{};
    if (ConvertInterfaceAliasToLuid(servicefolder::widen(name).c_str(), &luid) != NO_ERROR)
        return std::nullopt;
    return luid.Value;
}

// Seconds since 1970, as wg.exe counts its handshakes.
long long unixNow()
{
    // FILETIME counts 100 ns steps since 1601.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The high half is widened before the shift, which would not fit in 32 bits. The subtracted
    // number is the steps between 1601 and 1970: a time of 116444736010000000 leaves 10000000
    // steps, which is 1 second.
    return (((long long)now.dwHighDateTime << 32 | now.dwLowDateTime) - 116444736000000000LL) / 10000000LL;
}

Done done(const Result<void, std::string> &result)
{
    return result ? Done{} : Done(problem(result.error()));
}

} // namespace

WindowsHost::WindowsHost(servicefolder::Folder &folder, const EngineWait &wait) : m_folder(folder)
{
    // With a limit of 1000 ms and quick refusals, the tries come at about 0, 300, 600 and 900 ms;
    // the next would fall past the limit, so the loop ends. With a limit of 0 the first check
    // already ends it, after one try.
    const ULONGLONG until = GetTickCount64() + wait.limitMs;
    for (;;) {
        auto firewall = WfpKillSwitch::open();
        if (firewall) {
            m_firewall.emplace(std::move(*firewall));
            return;
        }
        // Kept from the latest failed try and read only while m_firewall is empty, so text left by
        // an early failure does not matter once a later try succeeds.
        m_firewallUnavailable = firewall.error();
        if (GetTickCount64() + kEngineRetryMs > until)
            break;
        if (wait.waiting)
            wait.waiting();
        Sleep(kEngineRetryMs);
    }
    if (wait.limitMs > 0)
        m_folder.log("the filtering engine did not open within " + std::to_string(wait.limitMs / 1000)
                     + " s: " + m_firewallUnavailable);
}

std::optional<std::string> WindowsHost::readRecord(const std::string &name)
{
    const std::wstring file = servicefolder::raisedFile(name);
    if (!m_folder.exists(file))
        return std::nullopt;
    // A record that cannot be read still marks the tunnel as ours; with no
    // owner in it, only an administrator may act on it.
    const auto content = m_folder.read(file);
    return content ? *content : std::string();
}

Done WindowsHost::writeRecord(const std::string &name, const std::string &text)
{
    return done(m_folder.write(servicefolder::raisedFile(name), text));
}

void WindowsHost::removeRecord(const std::string &name)
{
    m_folder.remove(servicefolder::raisedFile(name));
}

Result<std::string, Problem> WindowsHost::checkConfiguration(const std::string &config)
{
    const auto checked = tunnel::checkedWindowsConfiguration(config);
    if (!checked)
        return Failure<Problem>{Problem{Outcome::badConfiguration, checked.error()}};
    return *checked;
}

std::optional<std::string> WindowsHost::resolve(const std::string &host)
{
    return nameresolver::firstAddress(host);
}

Done WindowsHost::wireguardReady()
{
    // Nothing is cached: the program is looked for and checked again on each call, so WireGuard
    // installed while the service runs is noticed.
    if (const auto program = wireguardprogram::find(); !program)
        return problem(program.error(), missingOrRefused(program.error()));
    return {};
}

tunnel::Link WindowsHost::link(const std::string &name)
{
    switch (wintunnel::queryTunnelService(servicefolder::widen(name))) {
    case wintunnel::ServiceState::Running:
        return tunnel::Link::up;
    case wintunnel::ServiceState::Missing:
    case wintunnel::ServiceState::Stopped:
        return tunnel::Link::absent;
    // StartPending lands here: a service that exists but does not run yet is neither up nor
    // absent.
    default:
        return tunnel::Link::down;
    }
}

std::optional<service::LinkIdentity> WindowsHost::identify(const std::string &name)
{
    // A stopped service still has an identity here although link() calls it absent, because it is
    // still installed under the name.
    if (wintunnel::queryTunnelService(servicefolder::widen(name)) == wintunnel::ServiceState::Missing)
        return std::nullopt;
    return service::LinkIdentity{0, kTunnelKind};
}

Done WindowsHost::raise(const std::string &name, const std::string &config)
{
    const auto program = wireguardprogram::find();
    if (!program)
        return problem(program.error(), missingOrRefused(program.error()));
    // Sealed before anything is written, so the file on disk holds only the encrypted form.
    const auto sealed = encrypted(config, name);
    if (!sealed)
        return problem(sealed.error());
    const std::wstring file = servicefolder::configFile(name);
    if (const auto written = m_folder.write(file, *sealed); !written)
        return problem(written.error());
    // The file must be in place before this command, which is given its full path. Exit code 0
    // says the service was installed, not that the tunnel runs, hence the wait further down.
    const auto installed =
        wireguardprogram::run(*program, {L"/installtunnelservice", m_folder.path() + L"\\" + file}, kInstallLimitMs);
    if (!installed || installed->exitCode != 0) {
        m_folder.remove(file);
        return problem(installed ? "wireguard /installtunnelservice failed with exit code "
                                       + std::to_string(installed->exitCode)
                                 : installed.error());
    }
    const std::wstring wideName = servicefolder::widen(name);
    const auto started = waitForStart(wideName);
    // Removed before the state is judged, so a failed start leaves no configuration behind either.
    m_folder.remove(file);
    std::string error;
    // If the service is not running, setStartOnDemand is not called and error stays empty; that is
    // how the message below tells a failed start from a failed change of start type.
    if (started != wintunnel::ServiceState::Running || !wintunnel::setStartOnDemand(wideName, &error))
        return problem(error.empty() ? std::string("the WireGuard tunnel service did not start") : error);
    return {};
}

Done WindowsHost::stop(const std::string &name, const std::function<bool(const service::LinkIdentity &)> &)
{
    // WireGuard's tunnel service is told by its name alone: nothing can
    // take the name between the look and the stop.
    const std::wstring wideName = servicefolder::widen(name);
    std::string error;
    if (!wintunnel::requestStop(wideName, &error))
        return problem(error);
    // The request only asks for the stop, so this waits up to about 10 seconds for it. Running out
    // of time is not an error yet: deletion is still tried, and the last query decides.
    for (int i = 0; i < 100 && !gone(wintunnel::queryTunnelService(wideName)); ++i)
        Sleep(100);
    if (!wintunnel::deleteTunnelService(wideName, &error))
        return problem(error);
    // raise() removes this file itself; this catches one left when a raise was cut short, for
    // instance by the service ending midway.
    m_folder.remove(servicefolder::configFile(name));
    if (!gone(wintunnel::queryTunnelService(wideName)))
        return problem("the tunnel is still up");
    return {};
}

Result<service::TunnelTraffic, Problem> WindowsHost::traffic(const std::string &name)
{
    // Works only while the tunnel's adapter exists, so the tunnel has to be raised first. The LUID
    // found here is what installRules() expects in the rules' traffic.
    const std::optional<std::uint64_t> luid = adapterLuid(name);
    if (!luid)
        return Failure<Problem>{Problem{Outcome::failed, "the tunnel's adapter cannot be found"}};
    service::TunnelTraffic traffic;
    traffic.adapter = *luid;
    return traffic;
}

std::optional<tunnel::HandshakeAge> WindowsHost::handshake(const std::string &name)
{
    // Each failure on the way, from a missing wg.exe to output without a handshake, gives the same
    // empty answer. The 3 second limit covers only the run of wg.exe; finding and checking the
    // programs comes before it and has limits of its own.
    const auto wg = wireguardprogram::findWg();
    if (!wg)
        return std::nullopt;
    const auto shown = wireguardprogram::run(*wg, {L"show", servicefolder::widen(name), L"latest-handshakes"},
                                             kWgShowLimitMs);
    if (!shown || shown->exitCode != 0)
        return std::nullopt;
    const std::optional<long long> newest = handshake::newest(shown->output);
    if (!newest)
        return std::nullopt;
    return tunnel::HandshakeAge{handshake::age(*newest, unixNow())};
}

Done WindowsHost::firewallAvailable()
{
    // Read without the lock, which is sound because only the constructor fills m_firewall; later
    // calls use the engine but do not replace or empty it.
    if (!m_firewall)
        return problem("the kill switch is not available on this system: " + m_firewallUnavailable,
                       Outcome::firewallUnavailable);
    return {};
}

Done WindowsHost::installRules(const std::string &, const service::Rules &rules)
{
    const std::lock_guard lock(m_firewallLock);
    if (!m_firewall)
        return problem("the kill switch is not available on this system: " + m_firewallUnavailable,
                       Outcome::firewallUnavailable);
    // An adapter of 0 means none is known. It becomes an empty optional, so that 0 is not taken
    // for a real LUID when the filters are built.
    const std::optional<std::uint64_t> adapter =
        rules.traffic.adapter ? std::optional(rules.traffic.adapter) : std::nullopt;
    wfprules::Inputs inputs{adapter, rules.endpoints, rules.agents};
    inputs.services = rules.services;
    inputs.serviceLookups = rules.serviceLookups;
    inputs.localNetwork = rules.localNetwork;
    inputs.localPrefixes = rules.localPrefixes;
    return done(m_firewall->apply(wfprules::killSwitchFilters(inputs)));
}

std::optional<std::string> WindowsHost::readIntents()
{
    const std::wstring file = servicefolder::settingsFile(tunnel::kTunnelName);
    if (!m_folder.exists(file))
        return std::nullopt;
    const auto content = m_folder.read(file);
    // A file that cannot be read counts as no intents at all, unlike readRecord(), where an
    // unreadable record still counts as present.
    return content ? std::optional(*content) : std::nullopt;
}

Done WindowsHost::writeIntents(const std::string &text)
{
    // Without an engine nothing could enforce a stored intent, so it is refused with the reason
    // and the file stays as it was.
    if (const Done available = firewallAvailable(); !available)
        return available;
    return done(m_folder.write(servicefolder::settingsFile(tunnel::kTunnelName), text));
}

// The prefixes of every adapter that is up, other than loopback, tunnels and
// our own tunnel's adapter, from each unicast address and its on-link
// prefix length.
std::vector<std::string> WindowsHost::localPrefixes(const std::string &name)
{
    std::vector<std::string> found;
    // The adapter entries walked below point into this buffer, so it has to outlive the loop.
    const std::vector<unsigned char> listed =
        adapters::list(GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER);
    const std::wstring ours = servicefolder::widen(name);
    for (auto *adapter = adapters::first(listed); adapter; adapter = adapter->Next) {
        // PPP links are left out as well. FriendlyName may be null, so it is tested before the
        // comparison, which is case-sensitive.
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK
            || adapter->IfType == IF_TYPE_TUNNEL || adapter->IfType == IF_TYPE_PPP
            || (adapter->FriendlyName && ours == adapter->FriendlyName))
            continue;
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const std::optional<std::string> text = adapters::addressText(unicast->Address.lpSockaddr);
            if (!text)
                continue;
            if (const auto prefix = whatpasses::networkOf(*text, unicast->OnLinkPrefixLength))
                found.push_back(*prefix);
        }
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Two adapters on one
    // network, say cable and wireless, then give its prefix once, and the order does not depend on
    // how Windows lists them.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The service API's and the IP lookup's hosts as the build names them. A
// name is asked of the links' DNS servers over the service's own socket,
// which "Always require VPN" lets out (own_lookup.h).
std::vector<service::ServiceAddress> WindowsHost::serviceAddresses()
{
    return serviceurls::addressesOf(serviceurls::builtIn(),
                                    [](const std::string &name) { return ownlookup::addresses(name); });
}

Done WindowsHost::clearRules(const std::string &)
{
    const std::lock_guard lock(m_firewallLock);
    // With no engine there is nothing to clear through, and that counts as success, where
    // installRules() would fail.
    return m_firewall ? done(m_firewall->clear()) : Done{};
}

bool WindowsHost::rulesHold(const std::string &)
{
    const std::lock_guard lock(m_firewallLock);
    if (!m_firewall)
        return false;
    // The engine itself is asked, not a memory of the last apply. A query that fails counts as not
    // holding, and so does a count of zero.
    const auto installed = m_firewall->installed();
    return installed && *installed > 0;
}
