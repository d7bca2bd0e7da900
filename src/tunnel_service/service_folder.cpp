/*
 * Prepares the service's folder under ProgramData and reads and writes what lies in it. open()
 * comes first: it makes the folder or accepts an existing one, sets its access list through
 * lockDown, and returns the path that configPath, raisedPath and log build on. Nothing is cached,
 * so a further open() repeats all of these steps. Paths are wide strings for the Win32 calls,
 * while names, messages and file contents are UTF-8, with narrow and widen converting between
 * them.
 */
#include "tunnel_service/service_folder.h"

#include "engines/windows/win32_error.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

namespace servicefolder {

namespace {

// SYSTEM and the Administrators, full control, inherited by every file;
// nothing from the parent folder (ProgramData lets users create folders).
constexpr wchar_t kFolderAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// In bytes. A log of exactly 1048576 bytes is still appended to; one byte more and the next line
// starts a new file.
constexpr LONGLONG kLogLimit = 1024 * 1024;

Result<std::wstring, std::string> programData()
{
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        return refusal("cannot find the ProgramData folder");
    // Copied first, because the shell allocated the buffer and it is gone after CoTaskMemFree.
    std::wstring folder(path);
    CoTaskMemFree(path);
    return folder;
}

Result<void, std::string> lockDown(const std::wstring &folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderAccess, SDDL_REVISION_1, &descriptor, nullptr))
        return refusal(win32Failure("ConvertStringSecurityDescriptorToSecurityDescriptor"));
    // dacl will point into this descriptor rather than to a copy, so the descriptor has to live
    // until SetNamedSecurityInfoW has returned.
    const std::unique_ptr<void, decltype(&LocalFree)> owned(descriptor, LocalFree);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    // SetNamedSecurityInfoW takes a non-const string, hence the local copy.
    std::wstring path = folder;
    const DWORD set = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    // This call returns its error code instead of setting GetLastError(), so win32Failure would
    // report the wrong one.
    if (set != ERROR_SUCCESS)
        return refusal("cannot set the access list of " + narrow(folder) + ": error " + std::to_string(set));
    return {};
}

} // namespace

// The first conversion only measures, the second fills the buffer. Empty text returns early
// because the API treats a length of 0 as an error. With the length passed explicitly no
// terminator is counted: the single unit of "é" gives a size of 2.
std::string narrow(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The reverse of narrow, in the same two passes: the two bytes of "é" give a size of 1.
std::wstring widen(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

Result<std::wstring, std::string> open()
{
    const auto base = programData();
    if (!base)
        return refusal(base.error());
    const std::wstring folder = *base + L"\\Brontavia";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderAccess, SDDL_REVISION_1, &descriptor, nullptr))
        return refusal(win32Failure("ConvertStringSecurityDescriptorToSecurityDescriptor"));
    // Passing the access list at creation means a new folder never exists with the rights it would
    // inherit from ProgramData.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = CreateDirectoryW(folder.c_str(), &attributes);
    // Saved at once, before LocalFree can replace the code.
    const DWORD madeError = GetLastError();
    LocalFree(descriptor);
    if (!made && madeError != ERROR_ALREADY_EXISTS)
        return refusal("cannot make " + narrow(folder) + ": error " + std::to_string(madeError));
    // A folder somebody made before us, or a link to somewhere else, is
    // not ours to use.
    const DWORD kind = GetFileAttributesW(folder.c_str());
    // Checked ahead of lockDown, which would otherwise be handed a plain file or a link.
    if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY) || (kind & FILE_ATTRIBUTE_REPARSE_POINT))
        return refusal(narrow(folder) + " is not a folder of the service's own");
    // Needed even after ERROR_ALREADY_EXISTS, because CreateDirectoryW leaves the access list of
    // an existing folder as it was.
    if (const auto locked = lockDown(folder); !locked)
        return refusal(locked.error());
    return folder;
}

std::wstring configPath(const std::wstring &folder, const std::string &name)
{
    return folder + L"\\" + widen(name) + L".conf";
}

std::wstring raisedPath(const std::wstring &folder, const std::string &name)
{
    return folder + L"\\" + widen(name) + L".raised";
}

// True for a directory as well; a path whose attributes cannot be read counts as absent, whatever
// the reason.
bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<void, std::string> writeFile(const std::wstring &path, const std::string &content)
{
    // Share mode 0 keeps others from opening the file while it is written, and
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of following it. CREATE_ALWAYS
    // empties an existing file right away, so the old content is lost even if the write then
    // fails.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return refusal(win32Failure("CreateFile " + narrow(path)));
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr)
        && written == content.size() && FlushFileBuffers(file);
    // Has to come before DeleteFileW, since this handle shares no delete access.
    CloseHandle(file);
    if (!ok) {
        // No partly written file stays behind for a later reader to take as whole.
        DeleteFileW(path.c_str());
        return refusal("cannot write " + narrow(path));
    }
    return {};
}

void log(const std::wstring &folder, const std::string &line)
{
    const std::wstring path = folder + L"\\service.log";
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296. With no log yet the
    // first call fails and the move is skipped. A single .old file is kept, replaced at each move.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)
        && ((LONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > kLogLimit)
        MoveFileExW(path.c_str(), (path + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);
    // With append access alone, writes land at the end of the file without a seek. If the open
    // fails, the line is dropped and the caller is not told.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME now{};
    // UTC, not local time.
    GetSystemTime(&now);
    // With a four-digit year the stamp takes 20 characters and its terminator.
    char stamp[32];
    wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    // One line per event: a caller's path cannot start a line of its own.
    std::string text = stamp + line;
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    // Added after the loop, which would have turned it into spaces.
    text += "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace servicefolder
