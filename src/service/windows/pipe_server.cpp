#include "service/windows/pipe_server.h"

#include "service/caller_rules.h"
#include "service/windows/caller_identity.h"
#include "service/windows/caller_turns.h"
#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_protocol/windows/win32_error.h"

#include <sddl.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pipeserver {

namespace {

// Network logons denied; interactive users read and write data (0x12008b:
// FILE_GENERIC_READ | FILE_WRITE_DATA, without the right to create another
// instance of the pipe); SYSTEM and the Administrators everything. The
// label: a program below medium integrity (a sandboxed browser's, an
// AppContainer's) can neither read nor write it, so cannot open it at all.
constexpr wchar_t kPipeAccess[] = L"D:P(D;;GA;;;NU)(A;;0x12008b;;;IU)(A;;GA;;;SY)(A;;GA;;;BA)S:(ML;;NWNR;;;ME)";
constexpr DWORD kBuffer = 64 * 1024;
// What a caller the service does not talk to is told, and nothing more.
constexpr char kNotYou[] = "refused: only Brontavia may use the tunnel service";
// A caller has this long to send its request, and this long to read the
// reply and close its end; one that trickles bytes cannot hold the service.
constexpr ULONGLONG kRequestLimitMs = 10000;
constexpr ULONGLONG kReplyLimitMs = 5000;
constexpr ULONGLONG kRefusalLimitMs = 1000;
// Refused callers are logged at most this often, with a count of the rest,
// so a flood cannot rotate the log away.
constexpr ULONGLONG kRefusalLogGapMs = 10000;
// How long a stopping service waits for the callers it serves.
constexpr ULONGLONG kFinishLimitMs = 60000;

// Overlapped reads and writes on the pipe, each ending by the deadline.
class Waiter
{
public:
    explicit Waiter(HANDLE pipe) : m_pipe(pipe), m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Waiter() { CloseHandle(m_event); }

    void allow(ULONGLONG milliseconds) { m_deadline = GetTickCount64() + milliseconds; }

    // Reads what has arrived, waiting no later than the deadline; false at
    // the end of the caller's data, on an error or when the time is up.
    bool read(char *buffer, DWORD size, DWORD &got) { return finish(ReadFile(m_pipe, buffer, size, nullptr, arm()), got); }
    bool write(const std::string &data)
    {
        DWORD done = 0;
        return finish(WriteFile(m_pipe, data.data(), DWORD(data.size()), nullptr, arm()), done) && done == data.size();
    }

private:
    OVERLAPPED *arm()
    {
        m_overlapped = OVERLAPPED{};
        m_overlapped.hEvent = m_event;
        ResetEvent(m_event);
        return &m_overlapped;
    }
    bool finish(BOOL started, DWORD &transferred)
    {
        transferred = 0;
        if (!started && GetLastError() != ERROR_IO_PENDING)
            return false;
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < m_deadline ? DWORD(m_deadline - now) : 0;
        if (WaitForSingleObject(m_event, left) != WAIT_OBJECT_0) {
            CancelIo(m_pipe);
            GetOverlappedResult(m_pipe, &m_overlapped, &transferred, TRUE);
            return false;
        }
        return GetOverlappedResult(m_pipe, &m_overlapped, &transferred, FALSE) && transferred > 0;
    }

    HANDLE m_pipe;
    HANDLE m_event;
    OVERLAPPED m_overlapped{};
    ULONGLONG m_deadline = 0;
};

// The log's line for refused callers, at most one per gap.
class RefusalLog
{
public:
    void note(servicefolder::Folder &folder, const std::string &line)
    {
        const std::lock_guard lock(m_lock);
        const ULONGLONG now = GetTickCount64();
        if (m_last != 0 && now - m_last < kRefusalLogGapMs) {
            ++m_quiet;
            return;
        }
        folder.log(line + (m_quiet ? " (and " + std::to_string(m_quiet) + " more refused since)" : std::string()));
        m_last = now;
        m_quiet = 0;
    }

private:
    std::mutex m_lock;
    ULONGLONG m_last = 0;
    unsigned long m_quiet = 0;
};

struct Admitted {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    Result<void, std::string> verdict; // from the caller's process, before a byte is read
    callerturns::Line line;
};

// Told at the connection, from the caller's process token: whether the
// service talks to it at all, and which line of callers it waits in.
Admitted admit(HANDLE pipe)
{
    Admitted caller;
    caller.pipe = pipe;
    const auto early = calleridentity::ofProcess(pipe);
    caller.verdict = early ? callerrules::mayCall(*early) : Result<void, std::string>(refusal(early.error()));
    if (!early || !caller.verdict)
        return caller;
    ULONG session = 0;
    if (!GetNamedPipeClientSessionId(pipe, &session))
        session = 0;
    caller.line = {true, early->account.text(), session, early->administrator};
    return caller;
}

struct Shared {
    Shared(servicefolder::Folder &f, service::TunnelPolicy &p) : folder(f), policy(p) {}
    servicefolder::Folder &folder;
    service::TunnelPolicy &policy;
    RefusalLog refusals;
    callerturns::Turns<HANDLE> turns;
};

// The caller's request frame, or why there is none.
Result<std::string, std::string> readRequestFrame(Waiter &io)
{
    std::string data;
    std::string payload;
    char buffer[4096];
    for (;;) {
        switch (tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload)) {
        case tunnel::FrameState::complete:
            return payload;
        case tunnel::FrameState::tooLong:
            return refusal("refused WireGuard configuration: longer than 64 KiB");
        case tunnel::FrameState::broken:
            return refusal(tunnel::usage());
        case tunnel::FrameState::incomplete:
            break;
        }
        DWORD got = 0;
        if (!io.read(buffer, sizeof buffer, got))
            return refusal("not a whole request in time");
        data.append(buffer, got);
    }
}

std::string refusedCaller(HANDLE pipe, const std::string &why)
{
    return "refused a caller: " + why + "; its program: " + calleridentity::programOf(pipe);
}

tunnel::Reply answer(HANDLE pipe, const Result<void, std::string> &earlyVerdict, Waiter &io, Shared &shared)
{
    const tunnel::Reply notYou{tunnel::Outcome::notAllowed, kNotYou};
    if (!earlyVerdict) {
        shared.refusals.note(shared.folder, refusedCaller(pipe, earlyVerdict.error()));
        io.allow(kRefusalLimitMs);
        return notYou;
    }
    const auto payload = readRequestFrame(io);
    if (!payload) {
        shared.folder.log("refused a request: " + payload.error());
        return {tunnel::Outcome::refused, payload.error()};
    }
    const auto caller = calleridentity::ofRequest(pipe);
    const auto verdict = caller ? callerrules::mayCall(*caller) : Result<void, std::string>(refusal(caller.error()));
    if (!verdict) {
        shared.refusals.note(shared.folder, refusedCaller(pipe, verdict.error()));
        return notYou;
    }
    const auto request = tunnel::readPipePayload(*payload);
    if (!request) {
        shared.folder.log("refused a request: " + request.error());
        return {tunnel::Outcome::refused, request.error()};
    }
    // A command waits its turn only as long as the caller waits for it, and
    // not at all once the caller has closed its end.
    service::TunnelPolicy::Asker asker;
    if (request->withinMs)
        asker.startBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(*request->withinMs);
    asker.gone = [pipe] {
        DWORD waiting = 0;
        return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
    };
    tunnel::Reply reply;
    shared.policy.run(*request, *caller, [&reply](const tunnel::Reply &given) { reply = given; }, asker);
    if (!reply.done())
        shared.folder.log((tunnel::exitCode(reply.outcome) == 2 ? "refused: " : "failed: ") + reply.text);
    return reply;
}

void serveOne(const Admitted &caller, Shared &shared)
{
    HANDLE pipe = caller.pipe;
    {
        Waiter io(pipe);
        io.allow(kRequestLimitMs);
        const tunnel::Reply reply = answer(pipe, caller.verdict, io, shared);
        if (reply.text != kNotYou)
            io.allow(kReplyLimitMs);
        if (io.write(tunnel::frame(tunnel::pipeReply(reply)))) {
            // The caller reads the whole reply, then closes its end; only
            // then may the pipe be disconnected, which drops anything unread.
            char rest[256];
            DWORD got = 0;
            while (io.read(rest, sizeof rest, got)) {
            }
        }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

// Serves caller, then each caller of its line that waits for its turn
// (only callers the service talks to ever wait).
void serveCaller(Admitted caller, Shared &shared)
{
    for (;;) {
        serveOne(caller, shared);
        const std::optional<HANDLE> next = shared.turns.next(caller.line);
        if (!next)
            return;
        caller.pipe = *next;
    }
}

void hangUp(HANDLE pipe)
{
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

HANDLE createInstance(bool first)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeAccess, SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(kPipeName,
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   PIPE_UNLIMITED_INSTANCES, kBuffer, kBuffer, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

// Waits for a caller on pipe; false when the service is told to stop.
bool awaitCaller(HANDLE pipe, HANDLE stopEvent, HANDLE event, bool &connected)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ResetEvent(event);
    connected = ConnectNamedPipe(pipe, &overlapped);
    const DWORD error = GetLastError();
    if (!connected && error == ERROR_PIPE_CONNECTED) {
        connected = true;
    } else if (!connected && error == ERROR_IO_PENDING) {
        const HANDLE waits[2] = {stopEvent, event};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            CancelIo(pipe);
            DWORD ignored = 0;
            GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            return false;
        }
        DWORD ignored = 0;
        connected = GetOverlappedResult(pipe, &overlapped, &ignored, FALSE);
    }
    return true;
}

} // namespace

Result<HANDLE, std::string> createFirstInstance()
{
    HANDLE pipe = createInstance(true);
    if (pipe != INVALID_HANDLE_VALUE)
        return pipe;
    const DWORD error = GetLastError();
    const std::string name = servicefolder::narrow(kPipeName);
    if (error != ERROR_ACCESS_DENIED && error != ERROR_PIPE_BUSY)
        return refusal("the pipe " + name + " cannot be made: error " + std::to_string(error));
    // Whoever holds the name serves it: its process is the pipe's server.
    std::string holder = "another program";
    HANDLE held = CreateFileW(kPipeName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, SECURITY_SQOS_PRESENT
                              | SECURITY_ANONYMOUS, nullptr);
    if (held != INVALID_HANDLE_VALUE) {
        ULONG pid = 0;
        if (GetNamedPipeServerProcessId(held, &pid))
            holder = calleridentity::programOfProcess(pid) + " (process " + std::to_string(pid) + ")";
        CloseHandle(held);
    }
    return refusal("the pipe " + name + " cannot be made: " + holder + " holds its name");
}

void serve(HANDLE first, HANDLE stopEvent, servicefolder::Folder &folder, service::TunnelPolicy &policy)
{
    // Callers still being served when the time to stop runs out keep it;
    // the process ends right after.
    auto *shared = new Shared(folder, policy);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE pipe = first;
    for (;;) {
        bool connected = false;
        if (!awaitCaller(pipe, stopEvent, event, connected)) {
            CloseHandle(pipe);
            break;
        }
        // The next instance comes first: while one lives, no other program
        // can take the name.
        HANDLE next = INVALID_HANDLE_VALUE;
        while ((next = createInstance(false)) == INVALID_HANDLE_VALUE
               && WaitForSingleObject(stopEvent, 1000) == WAIT_TIMEOUT)
            folder.log(win32Failure("CreateNamedPipe"));
        if (!connected) {
            hangUp(pipe);
        } else {
            Admitted caller = admit(pipe);
            switch (shared->turns.take(caller.line, pipe)) {
            case callerturns::Turn::now:
                std::thread(serveCaller, caller, std::ref(*shared)).detach();
                break;
            case callerturns::Turn::waiting:
                break;
            case callerturns::Turn::never:
                shared->refusals.note(folder, refusedCaller(pipe, caller.verdict
                                                                      ? "more callers of one account at once than "
                                                                        "the service keeps waiting"
                                                                      : caller.verdict.error()));
                hangUp(pipe);
                break;
            }
        }
        if (next == INVALID_HANDLE_VALUE)
            break;
        pipe = next;
    }
    CloseHandle(event);
    for (HANDLE waiting : shared->turns.closeWaiting())
        hangUp(waiting);
    const ULONGLONG until = GetTickCount64() + kFinishLimitMs;
    while (shared->turns.serving() > 0 && GetTickCount64() < until)
        Sleep(50);
    if (shared->turns.serving() == 0)
        delete shared;
}

} // namespace pipeserver
