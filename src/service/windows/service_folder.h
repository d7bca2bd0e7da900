#pragma once

#include "core/result.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

// Where the tunnel service keeps what it raised: the folder Data inside its
// install folder, which only the administrators can change (the service
// checks that before it starts), so no user can make it first, link it
// elsewhere or plant anything in it. The service makes it owned by itself
// with an access list of SYSTEM and the Administrators alone, holds it open
// for its whole life so it cannot be moved, and opens every file in it
// relative to that handle, checking where each one really is.
//   Brontavia.raised       from the service's up of the tunnel until its
//                          down: the account that raised it
//   Brontavia.conf.dpapi   the checked configuration, encrypted for the
//                          service's account with the tunnel's name (as
//                          WireGuard for Windows reads it), only while
//                          WireGuard's tunnel service starts from it
//   service.log(.old)      refused callers and failed commands
// A folder with another owner, a link in its place or anything else in it is
// renamed aside (Data.aside-<time>) and made anew; the log says so.
namespace servicefolder {

std::string narrow(const std::wstring &text);
std::wstring widen(const std::string &text);

inline constexpr wchar_t kFolderName[] = L"Data";
std::wstring raisedFile(const std::string &tunnel);
// "Always require VPN" and "Allow local network" (service::Intents).
std::wstring settingsFile(const std::string &tunnel);
std::wstring configFile(const std::string &tunnel);

class Folder
{
public:
    // The folder inside installFolder, checked, or made (anew).
    static Result<std::unique_ptr<Folder>, std::string> open(const std::wstring &installFolder);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // The folder's path as the file system resolves it.
    const std::wstring &path() const { return m_path; }

    // Replaces the file name with content.
    Result<void, std::string> write(const std::wstring &name, const std::string &content);
    // The file's content, when it holds at most limit bytes.
    Result<std::string, std::string> read(const std::wstring &name, size_t limit = 4096);
    bool exists(const std::wstring &name);
    void remove(const std::wstring &name);
    // The names of the files in the folder.
    std::vector<std::wstring> names();

    // One line, with its time, at the end of service.log (kept under 1 MiB,
    // the older half in service.log.old). Safe from any thread.
    void log(const std::string &line);

private:
    Folder(HANDLE handle, std::wstring path) : m_handle(handle), m_path(std::move(path)) {}
    static Result<HANDLE, std::string> openChecked(const std::wstring &path, const std::wstring &expected);
    // A file of the folder, opened relative to it and checked to be a plain
    // file right there.
    Result<HANDLE, std::string> openFile(const std::wstring &name, ACCESS_MASK access, unsigned long disposition);

    HANDLE m_handle;
    std::wstring m_path;
    std::mutex m_logLock;
};

} // namespace servicefolder
