#include "tunnel_service/service_commands.h"

#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/windows_tunnel_rules.h"
#include "tunnel_service/wireguard_program.h"

#include <windows.h>
#include <dpapi.h>
#include <sddl.h>

#include <algorithm>

namespace servicecommands {

namespace {

using tunnel::Reply;

constexpr char kOwnerField[] = "owner=";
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
    DATA_BLOB plain{DWORD(config.size()), reinterpret_cast<BYTE *>(const_cast<char *>(config.data()))};
    DATA_BLOB sealed{};
    const std::wstring description = servicefolder::widen(name);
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
    std::string sid = record.substr(std::size(kOwnerField) - 1);
    sid.erase(std::find_if(sid.begin(), sid.end(), [](char c) { return c == '\r' || c == '\n'; }), sid.end());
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
    if (*newest == 0)
        return tunnel::HandshakeAge{};
    // FILETIME counts 100 ns steps since 1601; the handshake, seconds since 1970.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const long long unixNow =
        (((long long)now.dwHighDateTime << 32 | now.dwLowDateTime) - 116444736000000000LL) / 10000000LL;
    return tunnel::HandshakeAge{std::max(0LL, unixNow - *newest)};
}

} // namespace

TunnelKeeper::TunnelKeeper(servicefolder::Folder &folder) : m_folder(folder)
{
    const std::wstring record = servicefolder::raisedFile(tunnel::kWindowsTunnelName);
    if (!m_folder.exists(record))
        return;
    const auto content = m_folder.read(record);
    m_owner = content ? ownerIn(*content) : std::nullopt;
    // A record without a readable owner (an older version's, or a broken
    // write) still marks the tunnel as ours; only an administrator may act.
    if (!m_owner)
        m_owner = std::string(trustrules::kAdministrators);
}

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

Result<void, std::string> TunnelKeeper::takeDown(const std::string &name)
{
    const std::wstring wideName = servicefolder::widen(name);
    std::string error;
    if (!wintunnel::requestStop(wideName, &error))
        return refusal(error);
    for (int i = 0; i < 100; ++i) {
        const auto state = wintunnel::queryTunnelService(wideName);
        if (state == wintunnel::ServiceState::Stopped || state == wintunnel::ServiceState::Missing)
            break;
        Sleep(100);
    }
    if (!wintunnel::deleteTunnelService(wideName, &error))
        return refusal(error);
    m_folder.remove(servicefolder::configFile(name));
    m_folder.remove(servicefolder::raisedFile(name));
    setOwner(std::nullopt);
    return {};
}

Reply TunnelKeeper::up(const tunnel::Request &request, const callerrules::Caller &caller)
{
    const auto checked = tunnel::checkedWindowsConfiguration(request.config);
    if (!checked)
        return refused(checked.error());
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
    const auto sealed = encrypted(*checked, request.name);
    if (!sealed)
        return failed(sealed.error());
    // Recorded first, so a service stopped half-way still knows the tunnel
    // and whose it is.
    const std::wstring record = servicefolder::raisedFile(request.name);
    if (const auto recorded = m_folder.write(record, kOwnerField + caller.sid + "\r\n"); !recorded)
        return failed(recorded.error());
    setOwner(caller.sid);
    const std::wstring file = servicefolder::configFile(request.name);
    if (const auto written = m_folder.write(file, *sealed); !written) {
        m_folder.remove(record);
        setOwner(std::nullopt);
        return failed(written.error());
    }
    const auto installed =
        wireguardprogram::run(*program, {L"/installtunnelservice", m_folder.path() + L"\\" + file}, kInstallLimitMs);
    if (!installed || installed->exitCode != 0) {
        (void)takeDown(request.name);
        return failed(installed ? "wireguard /installtunnelservice failed with exit code "
                                      + std::to_string(installed->exitCode)
                                : installed.error());
    }
    const auto started = waitForStart(wideName);
    m_folder.remove(file);
    std::string error;
    if (started != wintunnel::ServiceState::Running || !wintunnel::setStartOnDemand(wideName, &error)) {
        (void)takeDown(request.name);
        return failed(error.empty() ? std::string("the WireGuard tunnel service did not start") : error);
    }
    return done();
}

Reply TunnelKeeper::down(const std::string &name, bool cleanup)
{
    if (!owner())
        return refused(notOurs(name));
    if (const auto taken = takeDown(name); !taken)
        return failed(taken.error());
    const auto state = wintunnel::queryTunnelService(servicefolder::widen(name));
    if (!cleanup && state != wintunnel::ServiceState::Missing && state != wintunnel::ServiceState::Stopped)
        return failed("the tunnel is still up");
    return done();
}

Reply TunnelKeeper::status(const std::string &name, const callerrules::Caller &caller)
{
    const tunnel::Link link = linkOf(wintunnel::queryTunnelService(servicefolder::widen(name)));
    // "kept": raised by the service for this caller. Another user's tunnel
    // is not theirs to show as connected or to take down.
    const auto raisedBy = owner();
    const bool kept = raisedBy && *raisedBy == caller.sid;
    const std::optional<tunnel::HandshakeAge> handshake =
        kept && link == tunnel::Link::up ? lastHandshake(name) : std::nullopt;
    return done(tunnel::statusLine(link, kept, false, handshake));
}

Reply TunnelKeeper::run(const tunnel::Request &request, const callerrules::Caller &caller)
{
    if (const auto name = tunnel::windowsTunnelName(request.name); !name)
        return refused(name.error());
    if (const auto allowed = callerrules::mayAct(request.command, caller, owner()); !allowed)
        return refused(allowed.error());
    if (request.command == tunnel::Command::status)
        return status(request.name, caller);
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
        if (!owner())
            return refused(notOurs(request.name));
        return done();
    case tunnel::Command::status:
    case tunnel::Command::change:
        // WireGuard for Windows' own block goes with its tunnel; there is
        // no rule of ours to keep across a change.
        break;
    }
    return refused(tunnel::usage());
}

void TunnelKeeper::takeDownWhatWasRaised()
{
    const std::lock_guard oneAtATime(m_commands);
    if (owner())
        (void)takeDown(tunnel::kWindowsTunnelName);
}

} // namespace servicecommands
