/*
 * Owns one private folder under the install folder and the files in it. Folder::open makes the
 * directory or takes over an existing one, vets it through openChecked and keeps the handle until
 * the Folder is destroyed. Reading, writing, removing and logging all go through openFile, which
 * resolves a bare name against that handle and vets the file it gets, while exists asks by path.
 * Failures come back as text, except in remove and log, which give up silently. Log lines from
 * several threads are put in order by m_logLock.
 */
#include "service/windows/service_folder.h"

#include "tunnel_protocol/windows/win32_error.h"
#include "service/windows/file_security.h"

#include <winternl.h>

#include <algorithm>

namespace servicefolder {

namespace {

constexpr wchar_t kLog[] = L"service.log";
constexpr wchar_t kOldLog[] = L"service.log.old";
constexpr LONGLONG kLogLimit = 1024 * 1024;

// The path as GetFinalPathNameByHandle gives it, without the "\\?\" prefix.
std::wstring finalPath(HANDLE handle)
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer, DWORD(std::size(buffer)), FILE_NAME_NORMALIZED);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, so a value at or above the buffer's size means nothing usable was written. The empty
    // path returned then matches nothing in samePath.
    if (length == 0 || length >= std::size(buffer))
        return {};
    std::wstring path(buffer, length);
    // Tested before the shorter prefix, which it also starts with: \\?\UNC\server\share loses 8
    // characters and gets two backslashes back, giving \\server\share.
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    return path.starts_with(L"\\\\?\\") ? path.substr(4) : path;
}

// Ordinal and case-blind, so the result does not depend on the locale. An empty first path never
// matches, which turns a failed finalPath into a mismatch.
bool samePath(const std::wstring &a, const std::wstring &b)
{
    return !a.empty()
        && CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The names the service itself writes; anything else means the folder was
// not the service's alone.
bool ownName(const std::wstring &name)
{
    // These names must agree with settingsFile, raisedFile and configFile. A file the service
    // starts to write under another name must be added here, or the next Folder::open takes the
    // folder for a foreign one and renames it aside.
    const std::wstring tunnel = widen("Brontavia");
    for (const std::wstring &known : {std::wstring(kLog), std::wstring(kOldLog), tunnel + L".raised",
                                      tunnel + L".conf.dpapi", tunnel + L".settings"}) {
        if (samePath(name, known))
            return true;
    }
    return false;
}

// UTC, in a form fit for a file name, without colons: 20250102-030405. Two calls within one second
// give the same text.
std::wstring timeStamp()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    wchar_t stamp[32];
    wsprintfW(stamp, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    return stamp;
}

// What is wrong with the folder an open handle shows, or nothing.
std::string whatIsWrong(HANDLE handle, const std::wstring &expected, const std::vector<std::wstring> &names)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return win32Failure("GetFileInformationByHandle");
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return "it is not a folder";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "it is a link";
    // The expected path was itself built from a final path, so links above the install folder are
    // already resolved on both sides.
    if (!samePath(finalPath(handle), expected))
        return "it leads to " + narrow(finalPath(handle));
    const auto security = filesecurity::ofHandle(handle);
    if (!security)
        return security.error();
    // The owner matters beside the access list, because an owner can rewrite that list at will.
    const std::string account = filesecurity::ownAccount();
    if (security->owner != account && security->owner != trustrules::kSystem)
        return "it is owned by " + security->owner;
    for (const std::wstring &name : names) {
        if (!ownName(name))
            return "it holds " + narrow(name);
    }
    return {};
}

// The first call restarts the scan of the handle and the later ones go on from there, until a call
// fails, as it does at the end of the listing. Entries hold 64-bit fields, hence the aligned
// buffer; names are counted in bytes and not terminated.
std::vector<std::wstring> listNames(HANDLE folder)
{
    std::vector<std::wstring> names;
    alignas(8) unsigned char buffer[16 * 1024];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        auto *entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO *>(buffer);
        for (;;) {
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names.push_back(name);
            if (entry->NextEntryOffset == 0)
                break;
            entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO *>(reinterpret_cast<unsigned char *>(entry)
                                                              + entry->NextEntryOffset);
        }
    }
    return names;
}

// Backup semantics are what let CreateFileW open a directory at all. The reparse flag opens a link
// itself and not its target, so whatIsWrong can see that it is one.
HANDLE openFolder(const std::wstring &path)
{
    // No FILE_SHARE_DELETE: while the service holds it, nobody can move it.
    return CreateFileW(path.c_str(),
                       FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_ADD_FILE | READ_CONTROL | WRITE_DAC | WRITE_OWNER
                           | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

// The first call only measures, the second converts. The length is passed explicitly, so no
// terminator is counted in the result. Empty text returns early because the API treats a zero
// length as an error.
std::string narrow(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string &text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::wstring settingsFile(const std::string &tunnel)
{
    return widen(tunnel) + L".settings";
}

std::wstring raisedFile(const std::string &tunnel)
{
    return widen(tunnel) + L".raised";
}

std::wstring configFile(const std::string &tunnel)
{
    return widen(tunnel) + L".conf.dpapi";
}

// Two rounds at most: a folder that fails the checks is renamed in the first, and the second
// creates a fresh one under the freed name. The note about the renaming waits in asideNote until
// there is a folder whose log can take it.
Result<std::unique_ptr<Folder>, std::string> Folder::open(const std::wstring &installFolder)
{
    HANDLE install = CreateFileW(installFolder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (install == INVALID_HANDLE_VALUE)
        return refusal(win32Failure("CreateFile " + narrow(installFolder)));
    const std::wstring expected = finalPath(install) + L"\\" + kFolderName;
    CloseHandle(install);

    std::string asideNote;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Given at creation, so a new folder never exists with inherited rights. A folder already
        // there keeps its own access list until openChecked replaces it.
        const std::unique_ptr<void, decltype(&LocalFree)> descriptor(filesecurity::newPrivateDescriptor(), LocalFree);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
        if (!CreateDirectoryW(expected.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS)
            return refusal(win32Failure("CreateDirectory " + narrow(expected)));
        auto opened = openChecked(expected, expected);
        if (opened) {
            std::unique_ptr<Folder> folder(new Folder(*opened, expected));
            if (!asideNote.empty())
                folder->log(asideNote);
            return folder;
        }
        // Not ours: set aside, where an administrator can look at it.
        const std::wstring aside = expected + L".aside-" + timeStamp();
        // This can only work because openChecked closed its handle on failure: that handle does
        // not share deletion and would block the rename. Without flags the move neither replaces
        // an existing target nor copies to another volume.
        if (!MoveFileExW(expected.c_str(), aside.c_str(), 0))
            return refusal(narrow(expected) + " is not the service's (" + opened.error() + ") and "
                           + win32Failure("moving it aside"));
        asideNote = "renamed " + narrow(expected) + " aside to " + narrow(aside) + ": " + opened.error();
    }
    return refusal(narrow(expected) + " could not be made anew");
}

// The caller owns the returned handle; on failure it is closed here. The checks come before
// makePrivate, so a foreign folder is set aside with its access list as it was found.
Result<HANDLE, std::string> Folder::openChecked(const std::wstring &path, const std::wstring &expected)
{
    HANDLE handle = openFolder(path);
    if (handle == INVALID_HANDLE_VALUE)
        return refusal(win32Failure("CreateFile"));
    const std::string wrong = whatIsWrong(handle, expected, listNames(handle));
    if (!wrong.empty()) {
        CloseHandle(handle);
        return refusal(wrong);
    }
    if (const auto locked = filesecurity::makePrivate(handle); !locked) {
        CloseHandle(handle);
        return refusal(locked.error());
    }
    return handle;
}

Folder::~Folder()
{
    CloseHandle(m_handle);
}

// NtCreateFile is used because it takes a directory handle as the root for a relative name, which
// CreateFileW cannot. The caller closes the returned handle.
Result<HANDLE, std::string> Folder::openFile(const std::wstring &name, ACCESS_MASK access, unsigned long disposition)
{
    UNICODE_STRING relative;
    std::wstring buffer = name;
    relative.Buffer = buffer.data();
    // Counted in bytes without a terminator: service.log is 11 characters, so 22.
    relative.Length = USHORT(buffer.size() * sizeof(wchar_t));
    relative.MaximumLength = relative.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, m_handle, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = nullptr;
    // Synchronous mode requires SYNCHRONIZE and gives the handle a file pointer, which the plain
    // ReadFile and WriteFile calls rely on. Sharing is for reading only, so a second open for
    // writing fails while this one lasts.
    const NTSTATUS opened = NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, disposition,
                                         FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT,
                                         nullptr, 0);
    if (opened < 0)
        return refusal("cannot open " + narrow(name) + ": status " + std::to_string(unsigned(opened)));
    BY_HANDLE_FILE_INFORMATION info{};
    // More than one link means the same file also has another name, perhaps outside the folder.
    // The final path must be the folder's path plus the name asked for.
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || info.nNumberOfLinks > 1 || !samePath(finalPath(file), m_path + L"\\" + name)) {
        CloseHandle(file);
        return refusal(narrow(name) + " is not a plain file of the service's folder");
    }
    return file;
}

Result<void, std::string> Folder::write(const std::wstring &name, const std::string &content)
{
    // DELETE is asked for so that a write that fails can remove its partial file through the same
    // handle. The old content is already gone by then.
    const auto file = openFile(name, GENERIC_WRITE | DELETE, FILE_OVERWRITE_IF);
    if (!file)
        return refusal(file.error());
    DWORD written = 0;
    const bool ok = WriteFile(*file, content.data(), DWORD(content.size()), &written, nullptr)
        && written == content.size() && FlushFileBuffers(*file);
    if (!ok) {
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(*file, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(*file);
    if (!ok)
        return refusal("cannot write " + narrow(name));
    return {};
}

Result<std::string, std::string> Folder::read(const std::wstring &name, size_t limit)
{
    const auto file = openFile(name, GENERIC_READ, FILE_OPEN);
    if (!file)
        return refusal(file.error());
    // One byte more than allowed shows a file that is too long: with a limit of 100, a file of 100
    // bytes reads 100 and passes, one of 150 reads 101 and is refused.
    std::string content(limit + 1, '\0');
    DWORD got = 0;
    const bool ok = ReadFile(*file, content.data(), DWORD(content.size()), &got, nullptr);
    CloseHandle(*file);
    if (!ok || got > limit)
        return refusal("cannot read " + narrow(name));
    content.resize(got);
    return content;
}

bool Folder::exists(const std::wstring &name)
{
    // By its path, not by listing the folder: a listing on the folder's one
    // handle is not for several threads at once, and Wine does not restart it.
    return GetFileAttributesW((m_path + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Folder::remove(const std::wstring &name)
{
    const auto file = openFile(name, DELETE, FILE_OPEN);
    if (!file)
        return;
    // Only marks the file; the name disappears once the last handle closes.
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(*file, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(*file);
}

std::vector<std::wstring> Folder::names()
{
    return listNames(m_handle);
}

void Folder::log(const std::string &line)
{
    // Held from open to close: the log is not shared for writing, so a second thread's open would
    // fail and its line would be lost.
    const std::lock_guard lock(m_logLock);
    auto file = openFile(kLog, GENERIC_READ | GENERIC_WRITE, FILE_OPEN_IF);
    if (!file)
        return;
    LARGE_INTEGER size{};
    // Checked before appending, so the line that crosses the limit stays, and the next call moves
    // the log over.
    if (GetFileSizeEx(*file, &size) && size.QuadPart > kLogLimit) {
        // The full log becomes the old one; the log starts again.
        std::string older(size_t(size.QuadPart), '\0');
        DWORD got = 0;
        SetFilePointer(*file, 0, nullptr, FILE_BEGIN);
        if (ReadFile(*file, older.data(), DWORD(older.size()), &got, nullptr)) {
            older.resize(got);
            (void)write(kOldLog, older);
        }
        // SetEndOfFile cuts at the file pointer, which the read has moved, so it goes back to the
        // start first. The log is emptied even if the copy failed, which keeps it from growing
        // without end.
        SetFilePointer(*file, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(*file);
    }
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[32];
    wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    // One line per event: a caller's text cannot start a line of its own.
    std::string text = stamp + line;
    // Must run before the line's own ending is added, or that would be blanked too.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text += "\r\n";
    // A freshly opened handle points at the start, where the write would overwrite the oldest
    // lines.
    SetFilePointer(*file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(*file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(*file);
}

} // namespace servicefolder
