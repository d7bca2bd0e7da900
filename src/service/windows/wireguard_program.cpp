#include "service/windows/wireguard_program.h"

#include "tunnel_protocol/windows/win32_error.h"
#include "service/windows/program_trust.h"
#include "service/windows/service_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <msi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace wireguardprogram {

namespace {

// The WireGuard for Windows package (amd64) and its wireguard.exe component,
// as its Windows Installer package registers them.
constexpr wchar_t kUpgradeCode[] = L"{5E5A1DA5-BA36-404D-92EC-41050D1C799C}";
constexpr wchar_t kProgramComponent[] = L"{C3508D23-3362-47CE-9220-321BDB1A1ACC}";
constexpr DWORD kOutputLimit = 64 * 1024;

bool isFile(const std::wstring &path)
{
    const DWORD kind = GetFileAttributesW(path.c_str());
    return kind != INVALID_FILE_ATTRIBUTES && !(kind & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring fromInstallerRecord()
{
    wchar_t product[39] = {};
    if (MsiEnumRelatedProductsW(kUpgradeCode, 0, 0, product) != ERROR_SUCCESS)
        return {};
    wchar_t path[MAX_PATH * 2] = {};
    DWORD length = DWORD(std::size(path));
    const INSTALLSTATE state = MsiGetComponentPathW(product, kProgramComponent, path, &length);
    return state == INSTALLSTATE_LOCAL ? std::wstring(path, length) : std::wstring();
}

std::wstring fromProgramFiles()
{
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &folder)))
        return {};
    std::wstring path = std::wstring(folder) + L"\\WireGuard\\wireguard.exe";
    CoTaskMemFree(folder);
    return path;
}

struct Handle {
    HANDLE value = nullptr;
    ~Handle()
    {
        if (value && value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
    }
};

// Between a run's caller and its worker: the caller may stop waiting (give
// up on it) at any time; a process the worker has made by then is ended.
class Abandon
{
public:
    // The worker's process from now on (nothing: no longer one to end);
    // false when the caller has given up already.
    bool adopt(HANDLE process)
    {
        const std::lock_guard lock(m_lock);
        if (m_abandoned)
            return false;
        m_process = process;
        return true;
    }
    void giveUp()
    {
        const std::lock_guard lock(m_lock);
        m_abandoned = true;
        if (m_process)
            TerminateProcess(m_process, 1);
    }

private:
    std::mutex m_lock;
    bool m_abandoned = false;
    HANDLE m_process = nullptr;
};

// One run shared by its caller and its worker, whichever is done last.
struct Run {
    Abandon abandon;
    std::mutex lock;
    std::condition_variable finished;
    std::optional<Result<Finished, std::string>> result;
};

// How long the trust check of a program may take: it opens the file, and an
// oplock on it would hold the opening as it holds CreateProcess.
constexpr unsigned long kTrustLimitMs = 10'000;

// The trust check on a worker of its own, waited for only as long as the
// limit; a stalled worker is left behind, and what it finds late is dropped.
Result<programtrust::Trusted, std::string> checkedInTime(const std::wstring &program)
{
    struct Check {
        std::mutex lock;
        std::condition_variable finished;
        std::optional<Result<programtrust::Trusted, std::string>> result;
    };
    auto shared = std::make_shared<Check>();
    try {
        std::thread([shared, program] {
            auto result = programtrust::check(program);
            const std::lock_guard lock(shared->lock);
            shared->result = std::move(result);
            shared->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return refusal("no thread to check " + servicefolder::narrow(program) + " on");
    }
    std::unique_lock lock(shared->lock);
    if (!shared->finished.wait_for(lock, std::chrono::milliseconds(kTrustLimitMs),
                                   [&] { return shared->result.has_value(); }))
        return refusal(servicefolder::narrow(program) + " could not be checked in time");
    return std::move(*shared->result);
}

} // namespace

Result<std::wstring, std::string> find()
{
    for (const std::wstring &candidate : {fromInstallerRecord(), fromProgramFiles()}) {
        if (candidate.empty() || !isFile(candidate))
            continue;
        // Run as SYSTEM: only from a folder no user can change, and signed.
        if (const auto trusted = checkedInTime(candidate); !trusted)
            return refusal(trusted.error());
        return candidate;
    }
    return refusal(std::string(kNotInstalled));
}

Result<std::wstring, std::string> findWg()
{
    const auto program = find();
    if (!program)
        return program;
    const std::wstring wg = program->substr(0, program->find_last_of(L'\\') + 1) + L"wg.exe";
    if (!isFile(wg))
        return refusal("no wg.exe beside " + servicefolder::narrow(*program));
    if (const auto trusted = checkedInTime(wg); !trusted)
        return refusal(trusted.error());
    return wg;
}

namespace {

// The run itself, on the worker: the process made suspended, and let go
// only if its caller still waits for it.
Result<Finished, std::string> runOnWorker(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                          ULONGLONG deadline, Abandon &abandon)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments)
        commandLine += L" \"" + argument + L"\"";

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(&readEnd.value, &writeEnd.value, &inheritable, kOutputLimit))
        return refusal(win32Failure("CreatePipe"));
    SetHandleInformation(readEnd.value, HANDLE_FLAG_INHERIT, 0);

    // Other threads of the service may hold inheritable handles of their
    // own; the child gets the output pipe alone.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::unique_ptr<unsigned char[]> listMemory(new unsigned char[size]);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return refusal(win32Failure("InitializeProcThreadAttributeList"));
    const auto deleteList = std::unique_ptr<void, void (*)(void *)>(
        list, [](void *l) { DeleteProcThreadAttributeList(static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(l)); });
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &writeEnd.value, sizeof(HANDLE),
                                   nullptr, nullptr))
        return refusal(win32Failure("UpdateProcThreadAttribute"));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = writeEnd.value;
    startup.StartupInfo.hStdError = writeEnd.value;
    startup.StartupInfo.hStdInput = nullptr;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &process))
        return refusal(win32Failure("CreateProcess " + servicefolder::narrow(program)));
    Handle child{process.hProcess};
    Handle thread{process.hThread};
    CloseHandle(writeEnd.value);
    writeEnd.value = nullptr;
    // Made late (the file was held, say): its caller has gone, and it ends
    // before it has run at all.
    if (!abandon.adopt(child.value)) {
        TerminateProcess(child.value, 1);
        return refusal(servicefolder::narrow(program) + " started too late");
    }
    ResumeThread(thread.value);
    const ULONGLONG now = GetTickCount64();
    if (WaitForSingleObject(child.value, now < deadline ? DWORD(deadline - now) : 0) != WAIT_OBJECT_0) {
        TerminateProcess(child.value, 1);
        abandon.adopt(nullptr);
        return refusal(servicefolder::narrow(program) + " did not finish in time");
    }
    abandon.adopt(nullptr);
    Finished finished;
    GetExitCodeProcess(child.value, &finished.exitCode);
    // The child has ended and what it wrote waits in the pipe. Only that is
    // read: a program it started might hold the pipe open for long after.
    char buffer[4096];
    DWORD waiting = 0;
    DWORD got = 0;
    while (finished.output.size() < kOutputLimit
           && PeekNamedPipe(readEnd.value, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0
           && ReadFile(readEnd.value, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) && got > 0)
        finished.output.append(buffer, got);
    return finished;
}

} // namespace

Result<Finished, std::string> run(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                  unsigned long limitMs)
{
    // On a worker of its own: making the process can stall (an oplock on
    // the program's file holds CreateProcess), and the service's thread
    // that asked waits for all of it, the making included, only as long
    // as the limit. A stalled worker is left behind; what it makes late is
    // ended before it runs.
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    auto shared = std::make_shared<Run>();
    try {
        std::thread([shared, program, arguments, deadline] {
            auto result = runOnWorker(program, arguments, deadline, shared->abandon);
            const std::lock_guard lock(shared->lock);
            shared->result = std::move(result);
            shared->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return refusal("no thread to run " + servicefolder::narrow(program) + " on");
    }
    std::unique_lock lock(shared->lock);
    if (!shared->finished.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return shared->result.has_value(); })) {
        lock.unlock();
        shared->abandon.giveUp();
        return refusal(servicefolder::narrow(program) + " did not start and finish in time");
    }
    return std::move(*shared->result);
}

} // namespace wireguardprogram
