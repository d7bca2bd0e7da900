/*
 * Finds the executable behind a pipe's client process and tells whether an image lies in a given
 * folder. ownFolder gives the service's own folder in the form isInFolder expects, so the two
 * together answer whether the caller was started from beside the service. Failures come back as a
 * refusal or an empty path.
 */
#include "tunnel_service/caller_check.h"

#include "tunnel_service/service_folder.h"

namespace callercheck {

namespace {

std::wstring folderOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The path in its full form, so "..", "." and forward slashes compare as
// the file system reads them.
std::wstring fullPath(const std::wstring &path)
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), DWORD(std::size(buffer)), buffer, nullptr);
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size needed. Hence a length at or above the buffer size counts as failure.
    return length == 0 || length >= std::size(buffer) ? std::wstring() : std::wstring(buffer, length);
}

} // namespace

std::wstring ownFolder()
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    // A path that does not fit is cut off and the buffer size returned, so an equal length means
    // an incomplete path.
    if (length == 0 || length >= std::size(buffer))
        return {};
    return folderOf(fullPath(std::wstring(buffer, length)));
}

Result<std::wstring, std::string> callerImage(HANDLE pipe)
{
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe, &pid) || pid == 0)
        return refusal("cannot tell the caller's process");
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return refusal("cannot open the caller's process " + std::to_string(pid));
    wchar_t buffer[MAX_PATH * 4];
    // Goes in as the buffer's capacity and comes back as the number of characters written.
    DWORD length = DWORD(std::size(buffer));
    const bool named = QueryFullProcessImageNameW(process, 0, buffer, &length);
    CloseHandle(process);
    if (!named)
        return refusal("cannot tell the caller's program");
    return std::wstring(buffer, length);
}

bool isInFolder(const std::wstring &image, const std::wstring &folder)
{
    const std::wstring imageFolder = folderOf(fullPath(image));
    // An empty folder stands for a failed lookup. Without this test two failures would compare as
    // equal.
    if (imageFolder.empty() || folder.empty())
        return false;
    // Only the image is brought to full form here, so the folder must already be in that form,
    // without a trailing separator. An image in a subfolder does not match.
    return CompareStringOrdinal(imageFolder.c_str(), int(imageFolder.size()), folder.c_str(), int(folder.size()),
                                TRUE)
        == CSTR_EQUAL;
}

} // namespace callercheck
