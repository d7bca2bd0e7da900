#include "tunnel_service/service_commands.h"

#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_service/service_folder.h"
#include "tunnel_service/wireguard_program.h"

#include <windows.h>

#include <algorithm>

namespace servicecommands {

namespace {

using tunnel::Reply;

Reply done(std::string text = {})
{
    return {tunnel::kDone, std::move(text)};
}

Reply failed(const std::wstring &folder, std::string text)
{
    servicefolder::log(folder, "failed: " + text);
    return {tunnel::kFailed, std::move(text)};
}

Reply refused(const std::wstring &folder, std::string text)
{
    servicefolder::log(folder, "refused: " + text);
    return {tunnel::kRefused, std::move(text)};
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

// Stops and removes WireGuard's tunnel service of that name and our file.
Result<void, std::string> takeDown(const std::wstring &folder, const std::string &name)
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
    DeleteFileW(servicefolder::configPath(folder, name).c_str());
    DeleteFileW(servicefolder::raisedPath(folder, name).c_str());
    return {};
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

bool raisedByUs(const std::wstring &folder, const std::string &name)
{
    return servicefolder::exists(servicefolder::raisedPath(folder, name));
}

Reply up(const std::wstring &folder, const tunnel::Request &request)
{
    const auto checked = tunnel::checkedConfiguration(request.config);
    if (!checked)
        return refused(folder, checked.error());
    const std::wstring path = servicefolder::configPath(folder, request.name);
    const std::wstring wideName = servicefolder::widen(request.name);
    if (raisedByUs(folder, request.name)) {
        // A tunnel of ours from before would make wireguard.exe refuse.
        if (const auto down = takeDown(folder, request.name); !down)
            return failed(folder, down.error());
    } else if (wintunnel::queryTunnelService(wideName) != wintunnel::ServiceState::Missing) {
        return refused(folder, "refused: " + request.name + " is a tunnel the Brontavia service did not raise");
    }
    const auto program = wireguardprogram::find();
    if (!program)
        return failed(folder, program.error());
    // Recorded first, so a service stopped half-way still knows the name.
    if (const auto recorded = servicefolder::writeFile(servicefolder::raisedPath(folder, request.name), "raised\r\n");
        !recorded)
        return failed(folder, recorded.error());
    if (const auto written = servicefolder::writeFile(path, *checked); !written) {
        DeleteFileW(servicefolder::raisedPath(folder, request.name).c_str());
        return failed(folder, written.error());
    }
    const auto installed = wireguardprogram::run(*program, L"/installtunnelservice", path);
    if (!installed || *installed != 0) {
        (void)takeDown(folder, request.name);
        return failed(folder, installed ? "wireguard /installtunnelservice failed with exit code " + std::to_string(*installed)
                                : installed.error());
    }
    const auto started = waitForStart(wideName);
    DeleteFileW(path.c_str());
    std::string error;
    if (started != wintunnel::ServiceState::Running || !wintunnel::setStartOnDemand(wideName, &error)) {
        (void)takeDown(folder, request.name);
        return failed(folder, error.empty() ? std::string("the WireGuard tunnel service did not start")
                                    : error);
    }
    return done();
}

Reply down(const std::wstring &folder, const std::string &name, bool cleanup)
{
    if (!raisedByUs(folder, name))
        return refused(folder, notOurs(name));
    if (const auto taken = takeDown(folder, name); !taken)
        return failed(folder, taken.error());
    const auto state = wintunnel::queryTunnelService(servicefolder::widen(name));
    if (!cleanup && state != wintunnel::ServiceState::Missing && state != wintunnel::ServiceState::Stopped)
        return failed(folder, "the tunnel is still up");
    return done();
}

// What WireGuard for Windows answers "get=1" with on the tunnel's own
// configuration pipe, which only administrators and the system may open;
// "" when the pipe is not there or says nothing.
std::string askTunnelConfiguration(const std::string &name)
{
    const std::wstring pipe = L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\WireGuard\\" + servicefolder::widen(name);
    HANDLE handle = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    static const char request[] = "get=1\n\n";
    DWORD written = 0;
    std::string answer;
    if (WriteFile(handle, request, DWORD(sizeof request - 1), &written, nullptr)) {
        char chunk[4096];
        DWORD read = 0;
        // The answer ends with an empty line; a peer list is a few KiB.
        while (answer.size() < 256 * 1024 && answer.find("\n\n") == std::string::npos
               && ReadFile(handle, chunk, sizeof chunk, &read, nullptr) && read > 0)
            answer.append(chunk, read);
    }
    CloseHandle(handle);
    return answer;
}

std::optional<tunnel::HandshakeAge> lastHandshake(const std::string &name)
{
    const std::optional<long long> newest = tunnel::newestHandshakeOf(askTunnelConfiguration(name));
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

Reply status(const std::wstring &folder, const std::string &name)
{
    const tunnel::Link link = linkOf(wintunnel::queryTunnelService(servicefolder::widen(name)));
    const bool ours = raisedByUs(folder, name);
    const std::optional<tunnel::HandshakeAge> handshake =
        ours && link == tunnel::Link::up ? lastHandshake(name) : std::nullopt;
    return done(tunnel::statusLine(link, ours, false, handshake));
}

} // namespace

Reply run(const std::wstring &folder, const tunnel::Request &request)
{
    switch (request.command) {
    case tunnel::Command::up:
        return up(folder, request);
    case tunnel::Command::down:
        return down(folder, request.name, false);
    case tunnel::Command::cleanup:
        return down(folder, request.name, true);
    case tunnel::Command::status:
        return status(folder, request.name);
    case tunnel::Command::killSwitchOn:
    case tunnel::Command::killSwitchOff:
        if (!raisedByUs(folder, request.name))
            return refused(folder, notOurs(request.name));
        return done();
    case tunnel::Command::change:
        // WireGuard for Windows' own block goes with its tunnel; there is
        // no rule of ours to keep across a change.
        return refused(folder, tunnel::usage());
    }
    return refused(folder, tunnel::usage());
}

} // namespace servicecommands
