/*
 * Locates wireguard.exe and runs it as a child process without a window, waiting for it to end.
 * The search yields a full path or a refusal, and that path is what the run expects as its
 * program. A refusal from the run means the process could not be started or did not end in time; a
 * program that ran and failed is reported through its exit code, which the caller has to judge.
 */
#include "tunnel_service/wireguard_program.h"

#include "engines/windows/win32_error.h"
#include "tunnel_service/service_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <msi.h>
#include <shlobj.h>

namespace wireguardprogram {

namespace {

// The WireGuard for Windows package (amd64) and its wireguard.exe component,
// as its Windows Installer package registers them.
constexpr wchar_t kUpgradeCode[] = L"{5E5A1DA5-BA36-404D-92EC-41050D1C799C}";
constexpr wchar_t kProgramComponent[] = L"{C3508D23-3362-47CE-9220-321BDB1A1ACC}";

bool isFile(const std::wstring &path)
{
    const DWORD kind = GetFileAttributesW(path.c_str());
    return kind != INVALID_FILE_ATTRIBUTES && !(kind & FILE_ATTRIBUTE_DIRECTORY);
}

// Empty when no related product is registered or its component is not installed locally. Only the
// first related product (index 0) is asked for.
std::wstring fromInstallerRecord()
{
    // A product code is 38 characters with its braces and hyphens, plus the closing null.
    wchar_t product[39] = {};
    if (MsiEnumRelatedProductsW(kUpgradeCode, 0, 0, product) != ERROR_SUCCESS)
        return {};
    wchar_t path[MAX_PATH * 2] = {};
    // Goes in as the buffer's size and comes back as the path's length without the null.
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
    // The shell allocated this text and the caller must free it; path already holds its own copy.
    CoTaskMemFree(folder);
    return path;
}

} // namespace

Result<std::wstring, std::string> find()
{
    // Both places are looked up before the loop begins; the order only decides which one wins. An
    // entry whose file is gone falls through to the next.
    for (const std::wstring &candidate : {fromInstallerRecord(), fromProgramFiles()}) {
        if (!candidate.empty() && isFile(candidate))
            return candidate;
    }
    return refusal(tunnel::kWireguardMissing);
}

Result<unsigned long, std::string> run(const std::wstring &program, const std::wstring &option,
                                       const std::wstring &argument)
{
    // Neither the program's path nor the argument can hold a quote: both are
    // paths, and the argument is one the service made from a plain name.
    std::wstring commandLine = L"\"" + program + L"\" " + option + L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named twice: the first argument fixes the exact file, so no search takes
    // place, and the quoted copy in the command line becomes the child's own first argument.
    // CreateProcessW may write into the command line, hence data() of a non-const string.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return refusal(win32Failure("CreateProcess wireguard.exe"));
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    // Stands if the exit code cannot be read, so that case looks like a failure and not like 0.
    DWORD code = 1;
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hProcess);
        return refusal("wireguard.exe did not finish in time");
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

} // namespace wireguardprogram
