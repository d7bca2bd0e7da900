#include "tunnel_service/pipe_server.h"

#include "engines/windows/win32_error.h"
#include "tunnel_protocol/tunnel_request.h"
#include "tunnel_service/caller_check.h"
#include "tunnel_service/service_commands.h"
#include "tunnel_service/service_folder.h"

#include <sddl.h>

#include <optional>
#include <string>

namespace pipeserver {

namespace {

// Network logons denied; interactive users read and write data (0x12008b:
// FILE_GENERIC_READ | FILE_WRITE_DATA, without the right to create another
// instance of the pipe); SYSTEM and the Administrators everything.
constexpr wchar_t kPipeAccess[] = L"D:P(D;;GA;;;NU)(A;;0x12008b;;;IU)(A;;GA;;;SY)(A;;GA;;;BA)";
constexpr DWORD kBuffer = 64 * 1024;
// A caller has this long to send its request, and this long to read the
// reply and close its end; one that trickles bytes cannot hold the service.
constexpr ULONGLONG kRequestLimitMs = 10000;
constexpr ULONGLONG kReplyLimitMs = 5000;

// Overlapped reads and writes on the pipe, each ending by the deadline.
class Waiter
{
public:
    Waiter(HANDLE pipe, HANDLE event) : m_pipe(pipe), m_event(event) {}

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

tunnel::Reply answer(HANDLE pipe, Waiter &io)
{
    // Opened once per caller: opening sets the folder's access list again.
    const auto folder = servicefolder::open();
    if (!folder)
        return {tunnel::kFailed, folder.error()};
    const auto image = callercheck::callerImage(pipe);
    const std::wstring ownFolder = callercheck::ownFolder();
    if (!image || !callercheck::isInFolder(*image, ownFolder)) {
        servicefolder::log(*folder, "refused a caller: "
                                        + (image ? servicefolder::narrow(*image) + " is outside "
                                                       + servicefolder::narrow(ownFolder)
                                                 : image.error()));
        return {tunnel::kRefused, "refused: only Brontavia may use the tunnel service"};
    }
    const auto payload = readRequestFrame(io);
    if (!payload) {
        servicefolder::log(*folder, "refused a request: " + payload.error());
        return {tunnel::kRefused, payload.error()};
    }
    const auto request = tunnel::readPipePayload(*payload);
    if (!request) {
        servicefolder::log(*folder, "refused a request: " + request.error());
        return {tunnel::kRefused, request.error()};
    }
    return servicecommands::run(*folder, *request);
}

void serveCaller(HANDLE pipe, HANDLE event)
{
    Waiter io(pipe, event);
    io.allow(kRequestLimitMs);
    const tunnel::Reply reply = answer(pipe, io);
    io.allow(kReplyLimitMs);
    if (io.write(tunnel::frame(tunnel::pipeReply(reply)))) {
        // The caller reads the whole reply, then closes its end; only then
        // may the pipe be disconnected, which drops anything unread.
        char rest[256];
        DWORD got = 0;
        while (io.read(rest, sizeof rest, got)) {
        }
    }
    DisconnectNamedPipe(pipe);
}

HANDLE createPipe()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeAccess, SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(kPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   kBuffer, kBuffer, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

} // namespace

bool serve(HANDLE stopEvent)
{
    HANDLE pipe = createPipe();
    if (pipe == INVALID_HANDLE_VALUE) {
        const std::string why = win32Failure("CreateNamedPipe");
        if (const auto folder = servicefolder::open())
            servicefolder::log(*folder, why);
        return false;
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        ResetEvent(event);
        bool connected = ConnectNamedPipe(pipe, &overlapped);
        const DWORD error = GetLastError();
        if (!connected && error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (!connected && error == ERROR_IO_PENDING) {
            const HANDLE waits[2] = {stopEvent, event};
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                CancelIo(pipe);
                DWORD ignored = 0;
                GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
                break;
            }
            DWORD ignored = 0;
            connected = GetOverlappedResult(pipe, &overlapped, &ignored, FALSE);
        }
        if (connected)
            serveCaller(pipe, event);
        else
            DisconnectNamedPipe(pipe);
        if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(event);
    CloseHandle(pipe);
    return true;
}

} // namespace pipeserver
