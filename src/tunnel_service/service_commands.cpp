/*
 * Carries out the tunnel commands: raising, taking down, guarding and reporting a WireGuard
 * tunnel. run checks the name and the caller's rights, answers status directly and puts the other
 * commands through one lock. The shared state is the owner, the endpoints and the kill switch's
 * inputs; writeRecord saves it to a file, from which the constructor rebuilds it when the service
 * starts again. A set owner also marks the tunnel as ours. Raising keeps a fixed order: filters,
 * record, configuration file, install, wait for the start, then filters with the adapter; a
 * failure on the way returns to the switch held before.
 */
#include "tunnel_service/service_commands.h"

#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/endpoint_pinning.h"
#include "tunnel_protocol/windows_tunnel_rules.h"
#include "tunnel_service/wireguard_program.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <dpapi.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <sddl.h>

#include <cstring>
#include <sstream>

#include <algorithm>

namespace servicecommands {

namespace {

using tunnel::Reply;

// The record is text with one field to a line. The owner line has to come first, since ownerIn
// looks only at the start of the record; the guard line is there only while the switch is held.
constexpr char kOwnerField[] = "owner=";
constexpr char kEndpointsField[] = "endpoints=";
constexpr char kGuardLine[] = "guard=on";
constexpr unsigned long kInstallLimitMs = 30000;
constexpr unsigned long kWgShowLimitMs = 3000;

Reply done(std::string text = {})
{
    return {tunnel::kDone, std::move(text)};
}

std::string notOurs(const std::string &name)
{
    return "refused: " + name + " is not a tunnel the Brontavia service raised";
}

// A stopped service counts as absent, just like one that is not registered. What lies between,
// such as StartPending, is down: registered but not running.
tunnel::Link linkOf(wintunnel::ServiceState state)
{
    switch (state) {
    case wintunnel::ServiceState::Running:
        return tunnel::Link::up;
    case wintunnel::ServiceState::Missing:
    case wintunnel::ServiceState::Stopped:
        return tunnel::Link::absent;
    default:
        return tunnel::Link::down;
    }
}

// WireGuard's tunnel service reads its file as it starts; once it runs, or
// has given up, the file goes.
wintunnel::ServiceState waitForStart(const std::wstring &name)
{
    // 300 rounds of 100 ms make about 30 seconds. A service still pending after that is returned
    // as StartPending, which up treats as a failed start.
    for (int i = 0; i < 300; ++i) {
        const auto state = wintunnel::queryTunnelService(name);
        if (state != wintunnel::ServiceState::StartPending)
            return state;
        Sleep(100);
    }
    return wintunnel::ServiceState::StartPending;
}

// The configuration as WireGuard for Windows reads a ".conf.dpapi" file:
// encrypted for the service's account (SYSTEM, which WireGuard's tunnel
// service runs as too), with the tunnel's name as its description.
Result<std::string, std::string> encrypted(const std::string &config, const std::string &name)
{
    // The call only reads its input, but DATA_BLOB has no const pointer, hence the cast.
    DATA_BLOB plain{DWORD(config.size()), reinterpret_cast<BYTE *>(const_cast<char *>(config.data()))};
    DATA_BLOB sealed{};
    const std::wstring description = servicefolder::widen(name);
    // A service has no desktop to show a prompt on; with this flag the call fails where it would
    // otherwise ask.
    if (!CryptProtectData(&plain, description.c_str(), nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return refusal("cannot encrypt the configuration: error " + std::to_string(GetLastError()));
    std::string out(reinterpret_cast<const char *>(sealed.pbData), sealed.cbData);
    LocalFree(sealed.pbData);
    return out;
}

// "owner=<SID>" as the record holds it; nothing when it holds no account.
std::optional<std::string> ownerIn(const std::string &record)
{
    if (!record.starts_with(kOwnerField))
        return std::nullopt;
    // std::size counts the closing zero too: 7 for "owner=", less 1, skips the 6 characters of the
    // prefix.
    std::string sid = record.substr(std::size(kOwnerField) - 1);
    sid.erase(std::find_if(sid.begin(), sid.end(), [](char c) { return c == '\r' || c == '\n'; }), sid.end());
    // Parsed only to prove that the text is a SID; the binary form is freed unused and the text
    // returned.
    PSID parsed = nullptr;
    if (sid.empty() || !ConvertStringSidToSidA(sid.c_str(), &parsed))
        return std::nullopt;
    LocalFree(parsed);
    return sid;
}

// The seconds since the tunnel's newest handshake, from WireGuard's wg.exe.
std::optional<tunnel::HandshakeAge> lastHandshake(const std::string &name)
{
    const auto wg = wireguardprogram::findWg();
    if (!wg)
        return std::nullopt;
    const auto shown = wireguardprogram::run(*wg, {L"show", servicefolder::widen(name), L"latest-handshakes"},
                                             kWgShowLimitMs);
    if (!shown || shown->exitCode != 0)
        return std::nullopt;
    const std::optional<long long> newest = tunnel::newestHandshakeOfWgShow(shown->output);
    if (!newest)
        return std::nullopt;
    // wg reports 0 for a peer that has had no handshake yet. Taken as a time, it would give an age
    // counted from 1970.
    if (*newest == 0)
        return tunnel::HandshakeAge{};
    // FILETIME counts 100 ns steps since 1601; the handshake, seconds since 1970.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The subtracted number is the span from 1601 to 1970 in 100 ns steps. A clock 10000000000
    // steps beyond it gives unixNow 1000; with the newest handshake at 940, the age is 60 seconds.
    const long long unixNow =
        (((long long)now.dwHighDateTime << 32 | now.dwLowDateTime) - 116444736000000000LL) / 10000000LL;
    // A clock set back since the handshake would give a negative age; it becomes 0.
    return tunnel::HandshakeAge{std::max(0LL, unixNow - *newest)};
}

// The value of "<field>..." on a line of the record, if any.
std::optional<std::string> fieldIn(const std::string &record, const char *field)
{
    // The first line that begins with the field wins, wherever it stands. The carriage return is
    // cut off because writeRecord ends lines with CRLF and getline removes only the line feed.
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(field))
            return line.substr(std::strlen(field));
    }
    return std::nullopt;
}

// A record without the field gives an empty list, and an item that does not parse is left out
// without failing the rest.
std::vector<tunnel::AddressPort> endpointsIn(const std::string &record)
{
    std::vector<tunnel::AddressPort> endpoints;
    std::istringstream list(fieldIn(record, kEndpointsField).value_or(std::string()));
    std::string item;
    while (std::getline(list, item, ','))
        if (const auto endpoint = tunnel::parseAddressPort(item))
            endpoints.push_back(*endpoint);
    return endpoints;
}

// The first address a name resolves to, for a datagram endpoint.
std::optional<std::string> resolveHost(const std::string &host)
{
    // Either address family will do. Naming one socket type keeps getaddrinfo from listing the
    // same address once for each type.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    const void *address = found->ai_family == AF_INET6
        ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(found->ai_addr)->sin6_addr)
        : static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr);
    // address points into the list getaddrinfo returned, so the text is made before the list is
    // freed.
    const bool written = inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return written ? std::optional<std::string>(text) : std::nullopt;
}

// The tunnel's adapter, which WireGuard for Windows names after the tunnel.
std::optional<std::uint64_t> adapterLuid(const std::string &name)
{
    // The lookup succeeds only while the adapter exists, so up asks again after the tunnel has
    // started.
    NET_LUID luid{};
    if (ConvertInterfaceAliasToLuid(servicefolder::widen(name).c_str(), &luid) != NO_ERROR)
        return std::nullopt;
    return luid.Value;
}

} // namespace

// Picks up what an earlier run of the service left behind. A firewall that cannot be opened does
// not stop the service: the reason is kept for requests that need the kill switch, and tunnels
// without one still work.
TunnelKeeper::TunnelKeeper(servicefolder::Folder &folder) : m_folder(folder)
{
    if (auto firewall = WfpKillSwitch::open())
        m_firewall.emplace(std::move(*firewall));
    else
        m_firewallUnavailable = firewall.error();
    const std::wstring record = servicefolder::raisedFile(tunnel::kWindowsTunnelName);
    if (!m_folder.exists(record))
        return;
    const auto content = m_folder.read(record);
    m_owner = content ? ownerIn(*content) : std::nullopt;
    // A record without a readable owner (an older version's, or a broken
    // write) still marks the tunnel as ours; only an administrator may act.
    if (!m_owner)
        m_owner = std::string(trustrules::kAdministrators);
    if (!content)
        return;
    m_endpoints = endpointsIn(*content);
    // The filters of a service before this one went with its session: they
    // are put back before anything else runs.
    if (content->find(kGuardLine) != std::string::npos) {
        // When the adapter is not there, the switch still goes back, with the recorded endpoints
        // but without the tunnel's own traffic among its exceptions.
        wfprules::Inputs inputs{adapterLuid(tunnel::kWindowsTunnelName), m_endpoints, {}};
        if (const auto guarded = guard(inputs); !guarded)
            m_folder.log("failed: the kill switch could not be put back: " + guarded.error());
    }
}

// Replaces the filters in force with those for inputs. m_guard changes only after the engine took
// them, so on failure it still describes the earlier set. The lock spans both steps, which keeps
// holding and guardNow from seeing one without the other.
Result<void, std::string> TunnelKeeper::guard(const wfprules::Inputs &inputs)
{
    const std::lock_guard lock(m_guardLock);
    if (!m_firewall)
        return refusal("the kill switch is not available on this system: " + m_firewallUnavailable);
    if (const auto applied = m_firewall->apply(wfprules::killSwitchFilters(inputs)); !applied)
        return applied;
    m_guard = inputs;
    return {};
}

// When the filters cannot be cleared, m_guard stays set: the switch still counts as held, and the
// next record written says so.
void TunnelKeeper::unguard()
{
    const std::lock_guard lock(m_guardLock);
    if (m_firewall && m_guard) {
        if (const auto cleared = m_firewall->clear(); !cleared) {
            m_folder.log("failed: " + cleared.error());
            return;
        }
    }
    m_guard.reset();
}

std::optional<wfprules::Inputs> TunnelKeeper::guardNow()
{
    const std::lock_guard lock(m_guardLock);
    return m_guard;
}

// Asks the engine for the installed filters as well as looking at m_guard, so a switch we believe
// in but the engine does not list counts as not holding.
bool TunnelKeeper::holding()
{
    const std::lock_guard lock(m_guardLock);
    if (!m_firewall || !m_guard)
        return false;
    const auto installed = m_firewall->installed();
    return installed && *installed > 0;
}

// Returns to the switch as it was before a failed command: the earlier inputs if there were any,
// otherwise off. held must be taken with guardNow before the command's first guard call, which
// overwrites m_guard.
void TunnelKeeper::fallBack(const std::optional<wfprules::Inputs> &held)
{
    if (held)
        (void)guard(*held);
    else
        unguard();
}

// Saves the present owner, endpoints and switch, so these must be up to date before the call. A
// failed write is only logged; the command goes on.
void TunnelKeeper::writeRecord(const std::string &name)
{
    std::string endpoints;
    // Only the second and later endpoints get a comma in front, so two become "a,b", which
    // endpointsIn splits again.
    for (const tunnel::AddressPort &endpoint : m_endpoints)
        endpoints += (endpoints.empty() ? "" : ",") + tunnel::addressPortText(endpoint);
    std::string text = kOwnerField + owner().value_or(std::string(trustrules::kAdministrators)) + "\r\n";
    text += kEndpointsField + endpoints + "\r\n";
    bool guarded = false;
    {
        // The lock ends with this block, before the file is written, so a status request does not
        // wait for the disk.
        const std::lock_guard lock(m_guardLock);
        guarded = m_guard.has_value();
    }
    if (guarded)
        text += std::string(kGuardLine) + "\r\n";
    if (const auto written = m_folder.write(servicefolder::raisedFile(name), text); !written)
        m_folder.log("failed: " + written.error());
}

// Returns a copy made under the lock, because status and the first check in run read the owner
// while a command may be changing it.
std::optional<std::string> TunnelKeeper::owner()
{
    const std::lock_guard lock(m_recordLock);
    return m_owner;
}

void TunnelKeeper::setOwner(std::optional<std::string> owner)
{
    const std::lock_guard lock(m_recordLock);
    m_owner = std::move(owner);
}

Reply TunnelKeeper::failed(std::string text)
{
    m_folder.log("failed: " + text);
    return {tunnel::kFailed, std::move(text)};
}

Reply TunnelKeeper::refused(std::string text)
{
    m_folder.log("refused: " + text);
    return {tunnel::kRefused, std::move(text)};
}

// Stops the tunnel and forgets it. The record and owner go only after the stop succeeded, so a
// tunnel that could not be stopped remains ours and can be tried again. The kill switch is left as
// it is; callers decide about it.
Result<void, std::string> TunnelKeeper::takeDown(const std::string &name)
{
    if (const auto stopped = stopTunnel(name); !stopped)
        return stopped;
    m_folder.remove(servicefolder::raisedFile(name));
    setOwner(std::nullopt);
    return {};
}

// Removes the tunnel's service and configuration file but leaves record, owner and filters alone,
// which change relies on.
Result<void, std::string> TunnelKeeper::stopTunnel(const std::string &name)
{
    const std::wstring wideName = servicefolder::widen(name);
    std::string error;
    if (!wintunnel::requestStop(wideName, &error))
        return refusal(error);
    // 100 rounds of 100 ms wait about 10 seconds for the stop; after that the deletion is tried
    // whatever the state.
    for (int i = 0; i < 100; ++i) {
        const auto state = wintunnel::queryTunnelService(wideName);
        if (state == wintunnel::ServiceState::Stopped || state == wintunnel::ServiceState::Missing)
            break;
        Sleep(100);
    }
    if (!wintunnel::deleteTunnelService(wideName, &error))
        return refusal(error);
    m_folder.remove(servicefolder::configFile(name));
    return {};
}

// Raises the tunnel, replacing one of ours that is already there. Runs under the command lock
// taken in run, after the caller's rights were checked.
Reply TunnelKeeper::up(const tunnel::Request &request, const callerrules::Caller &caller)
{
    const auto checked = tunnel::checkedWindowsConfiguration(request.config);
    if (!checked)
        return refused(checked.error());
    // Behind the switch no name resolves: the endpoints become addresses now.
    std::string why;
    const std::optional<tunnel::Pinned> pinned = tunnel::pinEndpoints(*checked, &resolveHost, &why);
    if (!pinned)
        return failed(why);
    // Checked before an existing tunnel is taken down, so a request that cannot have its switch
    // does not cost the caller the running tunnel.
    if (request.killSwitch && !m_firewall)
        return failed("the kill switch is not available on this system: " + m_firewallUnavailable);
    const std::wstring wideName = servicefolder::widen(request.name);
    if (owner()) {
        // A tunnel of ours from before would make wireguard.exe refuse.
        if (const auto down = takeDown(request.name); !down)
            return failed(down.error());
    } else if (wintunnel::queryTunnelService(wideName) != wintunnel::ServiceState::Missing) {
        return refused("refused: " + request.name + " is a tunnel the Brontavia service did not raise");
    }
    const auto program = wireguardprogram::find();
    if (!program)
        return failed(program.error());
    const auto sealed = encrypted(pinned->config, request.name);
    if (!sealed)
        return failed(sealed.error());
    // Kept from before the first guard call below. Every failure from here on passes it to
    // fallBack.
    const std::optional<wfprules::Inputs> held = guardNow();
    // The rules before the tunnel: a service that dies meanwhile leaves a
    // blocked machine until it starts again, never one that leaks.
    if (request.killSwitch) {
        // No adapter exists yet, so only the endpoints are excepted, which lets the tunnel reach
        // its peers once it starts.
        if (const auto guarded = guard({std::nullopt, pinned->endpoints, {}}); !guarded) {
            fallBack(held);
            return failed(guarded.error());
        }
    }
    // Recorded first, so a service stopped half-way still knows the tunnel
    // and whose it is.
    const std::wstring record = servicefolder::raisedFile(request.name);
    // writeRecord takes owner and endpoints from the members, so both are set first.
    setOwner(caller.sid);
    m_endpoints = pinned->endpoints;
    writeRecord(request.name);
    const std::wstring file = servicefolder::configFile(request.name);
    if (const auto written = m_folder.write(file, *sealed); !written) {
        m_folder.remove(record);
        setOwner(std::nullopt);
        fallBack(held);
        return failed(written.error());
    }
    const auto installed =
        wireguardprogram::run(*program, {L"/installtunnelservice", m_folder.path() + L"\\" + file}, kInstallLimitMs);
    // An exit code of 0 does not yet show that the tunnel runs; waitForStart finds that out.
    if (!installed || installed->exitCode != 0) {
        (void)takeDown(request.name);
        // Comes after the take-down, so a switch put up for the new tunnel is not lifted while
        // that tunnel may still run.
        fallBack(held);
        return failed(installed ? "wireguard /installtunnelservice failed with exit code "
                                      + std::to_string(installed->exitCode)
                                : installed.error());
    }
    const auto started = waitForStart(wideName);
    // Done before the outcome is judged, so the file goes after a failed start as well.
    m_folder.remove(file);
    std::string error;
    // When the state alone decides, setStartOnDemand is not called and error stays empty; the
    // message below then names the failed start.
    if (started != wintunnel::ServiceState::Running || !wintunnel::setStartOnDemand(wideName, &error)) {
        (void)takeDown(request.name);
        fallBack(held);
        return failed(error.empty() ? std::string("the WireGuard tunnel service did not start") : error);
    }
    // The adapter exists now: the tunnel's own traffic joins the exceptions,
    // in one transaction with the rest.
    if (request.killSwitch) {
        const std::optional<std::uint64_t> luid = adapterLuid(request.name);
        const auto swapped = luid ? guard({luid, pinned->endpoints, {}})
                                  : Result<void, std::string>(refusal("the tunnel's adapter cannot be found"));
        if (!swapped) {
            (void)takeDown(request.name);
            fallBack(held);
            return failed(swapped.error());
        }
    } else if (held) {
        // This request wants no switch, but an earlier one was held. It is lifted only now that
        // the new tunnel runs, so the block lasted through the change.
        unguard();
    }
    // Written again because the switch may have changed since the first time: with one held from
    // before and none requested, the first record said guard=on and this one must not, or a
    // restart would put the switch back.
    writeRecord(request.name);
    return done();
}

// Turning the switch off needs only a tunnel of ours; turning it on needs a running one, whose
// adapter and endpoints become the exceptions.
Reply TunnelKeeper::killSwitch(const std::string &name, bool on)
{
    if (!owner())
        return refused(notOurs(name));
    if (!on) {
        unguard();
        // Drops the guard line, so that a restarted service does not bring the switch back.
        writeRecord(name);
        return done();
    }
    if (wintunnel::queryTunnelService(servicefolder::widen(name)) != wintunnel::ServiceState::Running)
        return failed("no tunnel " + name + " to guard");
    const std::optional<wfprules::Inputs> held = guardNow();
    if (const auto guarded = guard({adapterLuid(name), m_endpoints, {}}); !guarded) {
        fallBack(held);
        return failed(guarded.error());
    }
    writeRecord(name);
    return done();
}

// Takes the tunnel down while the kill switch stays on with agent as its exception. The owner
// stays too, so the tunnel still counts as ours and a later up may replace it.
Reply TunnelKeeper::change(const std::string &name, const tunnel::AddressPort &agent)
{
    if (!owner())
        return refused(notOurs(name));
    // Serves twice: as proof that there is a switch to keep, and as the state to return to if the
    // new filters are not accepted.
    const std::optional<wfprules::Inputs> held = guardNow();
    if (!held)
        return refused("refused: no kill switch holds for " + name);
    // One transaction: the block never lapses, and the old tunnel's
    // endpoints lose their exception with it.
    if (const auto opened = guard({std::nullopt, {}, {agent}}); !opened) {
        fallBack(held);
        return failed(opened.error());
    }
    // The record stays with the filters: down and cleanup still know the name.
    if (const auto stopped = stopTunnel(name); !stopped)
        return failed(stopped.error());
    writeRecord(name);
    return done();
}

// cleanup differs from a plain down in one point: it does not fail when the service is still seen
// in another state afterwards.
Reply TunnelKeeper::down(const std::string &name, bool cleanup)
{
    if (!owner())
        return refused(notOurs(name));
    if (const auto taken = takeDown(name); !taken)
        return failed(taken.error());
    const auto state = wintunnel::queryTunnelService(servicefolder::widen(name));
    if (!cleanup && state != wintunnel::ServiceState::Missing && state != wintunnel::ServiceState::Stopped)
        return failed("the tunnel is still up");
    // Lifted last, so that a failure above leaves the machine blocked.
    unguard();
    return done();
}

// Runs without the command lock, so it answers even while up waits for a tunnel to start. It
// therefore reads owner and switch only through the methods that lock them.
Reply TunnelKeeper::status(const std::string &name, const callerrules::Caller &caller)
{
    const tunnel::Link link = linkOf(wintunnel::queryTunnelService(servicefolder::widen(name)));
    // "kept": raised by the service for this caller. Another user's tunnel
    // is not theirs to show as connected or to take down.
    const auto raisedBy = owner();
    const bool kept = raisedBy && *raisedBy == caller.sid;
    // wg.exe is run only for the caller's own tunnel and only while it is up; otherwise no
    // handshake is reported.
    const std::optional<tunnel::HandshakeAge> handshake =
        kept && link == tunnel::Link::up ? lastHandshake(name) : std::nullopt;
    // Holding only while the engine lists our filters.
    return done(tunnel::statusLine(link, kept, kept && holding(), handshake, m_firewall.has_value()));
}

Reply TunnelKeeper::run(const tunnel::Request &request, const callerrules::Caller &caller)
{
    if (const auto name = tunnel::windowsTunnelName(request.name); !name)
        return refused(name.error());
    // Asked before the lock, so a caller without the right is turned away without waiting for a
    // command in progress.
    if (const auto allowed = callerrules::mayAct(request.command, caller, owner()); !allowed)
        return refused(allowed.error());
    if (request.command == tunnel::Command::status)
        return status(request.name, caller);
    // Held until the command has finished. m_endpoints has no lock of its own and depends on this
    // one.
    const std::lock_guard oneAtATime(m_commands);
    // The owner may have changed while this request waited its turn.
    if (const auto allowed = callerrules::mayAct(request.command, caller, owner()); !allowed)
        return refused(allowed.error());
    switch (request.command) {
    case tunnel::Command::up:
        return up(request, caller);
    case tunnel::Command::down:
        return down(request.name, false);
    case tunnel::Command::cleanup:
        return down(request.name, true);
    case tunnel::Command::killSwitchOn:
    case tunnel::Command::killSwitchOff:
        return killSwitch(request.name, request.command == tunnel::Command::killSwitchOn);
    case tunnel::Command::change:
        return change(request.name, request.agent);
    // Answered above, before the lock; listed here so that the switch names it too.
    case tunnel::Command::status:
        break;
    }
    return refused(tunnel::usage());
}

void TunnelKeeper::takeDownWhatWasRaised()
{
    // Waits for a command in progress, so a tunnel is not taken down while half raised. There is
    // no caller here, hence no check of rights.
    const std::lock_guard oneAtATime(m_commands);
    if (owner())
        (void)takeDown(tunnel::kWindowsTunnelName);
    // Done whether or not a tunnel was recorded, since it does nothing when no switch is held.
    unguard();
}

} // namespace servicecommands
