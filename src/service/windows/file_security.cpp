/*
 * Turns Windows owners and access lists into the trust rules' plain values, and judges an install
 * folder by them. ofHandle and ofPath both fetch a descriptor and hand its parts to read, which
 * refuses a list with a kind of entry it does not handle. installFolderTrusted first gathers the
 * paths with collect, then judges them one by one through ofPath, and the first refusal ends it.
 * newPrivateDescriptor and makePrivate go the other way: they build one fixed descriptor and set
 * it on an open folder.
 */
#include "service/windows/file_security.h"

#include "tunnel_protocol/windows/win32_error.h"
#include "service/windows/service_folder.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace filesecurity {

namespace {

using LocalPointer = std::unique_ptr<void, decltype(&LocalFree)>;

// Both pointers reach into a descriptor that the caller must keep alive until this returns. A null
// dacl means there is no access list at all, which Windows treats as full access for everyone, so
// it is kept apart from a list that is merely empty.
Result<trustrules::Security, std::string> read(PSID owner, PACL dacl)
{
    trustrules::Security security;
    security.owner = owner ? sidText(owner) : std::string();
    security.hasAccessList = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER *header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void **>(&header)))
            return refusal(win32Failure("GetAce"));
        // Allowed and denied entries share one layout, with and without a
        // condition; any other kind is not one a file of ours should carry.
        const bool allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE
            || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
        const bool deny = header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
        if (!allow && !deny)
            return refusal("an access entry of kind " + std::to_string(header->AceType));
        auto *ace = reinterpret_cast<ACCESS_ALLOWED_ACE *>(header);
        // SidStart is the first part of a SID stored in place at the end of the entry, so its
        // address is the SID itself. An inherit-only entry does not apply to this object, just to
        // what is made inside it, hence the flag beside the mask.
        security.aces.push_back({allow, sidText(&ace->SidStart), ace->Mask, (header->AceFlags & INHERIT_ONLY_ACE) != 0});
    }
    return security;
}

constexpr SECURITY_INFORMATION kWanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The service's own folder, which it judges itself, and the folders an
// earlier Data was set aside to.
bool servicesOwn(const std::wstring &name)
{
    // Both comparisons ignore case, as Windows file names do. The 7 is the length of ".aside-",
    // and the strict comparison asks for at least one more character: with a folder named Data,
    // "Data.aside-1" matches (12 > 11) and "Data.aside-" does not.
    const std::wstring data = servicefolder::kFolderName;
    return CompareStringOrdinal(name.c_str(), int(name.size()), data.c_str(), int(data.size()), TRUE) == CSTR_EQUAL
        || (name.size() > data.size() + 7
            && CompareStringOrdinal(name.c_str(), int(data.size() + 7), (data + L".aside-").c_str(),
                                    int(data.size() + 7), TRUE)
                == CSTR_EQUAL);
}

// More than an install ever holds: a folder with more is not ours.
constexpr size_t kMostEntries = 4096;
constexpr int kDeepest = 8;

// Every file and folder below folder, none followed through a link; a link,
// or more than an install holds, is why not.
Result<void, std::string> collect(const std::wstring &folder, int depth, std::vector<std::wstring> &found)
{
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    Result<void, std::string> outcome;
    do {
        const std::wstring name = entry.cFileName;
        // The exemption holds at the top level alone: a folder of the same name further down is
        // collected like any other.
        if (name == L"." || name == L".." || (depth == 0 && servicesOwn(name)))
            continue;
        const std::wstring path = folder + L"\\" + name;
        // Checked before the path is added or entered, so the recursion cannot leave the folder
        // through a junction or run in a circle.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            outcome = refusal(servicefolder::narrow(path) + " is a link");
            break;
        }
        // found is shared by the whole recursion and already holds the install folder, so the
        // limit counts the entire tree, not one folder.
        if (found.size() >= kMostEntries) {
            outcome = refusal(servicefolder::narrow(folder) + " holds more than an install does");
            break;
        }
        found.push_back(path);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Entries directly in the install folder have depth 0. A folder met at depth 7 is
            // refused (7 + 1 >= 8), even an empty one, while a file there is still accepted.
            if (depth + 1 >= kDeepest) {
                outcome = refusal(servicefolder::narrow(path) + " lies deeper than an install does");
                break;
            }
            // Assigns, then tests: a refusal from below becomes this level's outcome, and break
            // leads to FindClose, so each level closes its own search.
            if (outcome = collect(path, depth + 1, found); !outcome)
                break;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return outcome;
}

} // namespace

std::string sidText(PSID sid)
{
    wchar_t *text = nullptr;
    // A SID that cannot be converted gives an empty text rather than an error, the same value read
    // uses for a missing owner.
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const std::string out = servicefolder::narrow(text);
    LocalFree(text);
    return out;
}

bool underWine()
{
    // Wine's ntdll exports this function and that of Windows does not. ntdll is loaded in every
    // process, so the handle needs no loading and no release.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string wineUser()
{
    if (!underWine())
        return {};
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The SID that TOKEN_USER points to is written behind it in the same buffer. A SID takes at
    // most 68 bytes, so 256 is enough for both.
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD length = 0;
    std::string sid;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
        sid = sidText(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid);
    CloseHandle(token);
    return sid;
}

Result<trustrules::Security, std::string> ofHandle(HANDLE handle)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetSecurityInfo(handle, SE_FILE_OBJECT, kWanted, &owner, nullptr, &dacl, nullptr, &descriptor);
    if (got != ERROR_SUCCESS)
        return refusal("GetSecurityInfo failed with error " + std::to_string(got));
    // owner and dacl point into this one allocation, so it is freed only after read has made its
    // copies.
    const LocalPointer owned(descriptor, LocalFree);
    return read(owner, dacl);
}

Result<trustrules::Security, std::string> ofPath(const std::wstring &path)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got =
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kWanted, &owner, nullptr, &dacl, nullptr, &descriptor);
    if (got != ERROR_SUCCESS)
        return refusal("cannot read the access list of " + servicefolder::narrow(path) + ": error "
                       + std::to_string(got));
    const LocalPointer owned(descriptor, LocalFree);
    return read(owner, dacl);
}

Result<void, std::string> installFolderTrusted(const std::wstring &folder)
{
    const std::string wine = wineUser();
    // The folder itself goes in first, as collect adds just what lies below it.
    std::vector<std::wstring> checked{folder};
    if (const auto listed = collect(folder, 0, checked); !listed)
        return listed;
    for (const std::wstring &path : checked) {
        const auto security = ofPath(path);
        if (!security)
            return refusal(security.error());
        if (const auto trusted = trustrules::onlyAdministratorsMayChange(*security, servicefolder::narrow(path), wine);
            !trusted)
            return trusted;
    }
    return {};
}

PSECURITY_DESCRIPTOR newPrivateDescriptor()
{
    // O:SY and G:SY name SYSTEM as owner and group, and D:P shuts out inherited entries. Each
    // entry allows full file access (FA), to SYSTEM and to the Administrators (BA), and OICI hands
    // it on to files and folders made inside.
    constexpr wchar_t sddl[] = L"O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

Result<void, std::string> makePrivate(HANDLE folder)
{
    const LocalPointer descriptor(newPrivateDescriptor(), LocalFree);
    if (!descriptor)
        return refusal(win32Failure("ConvertStringSecurityDescriptorToSecurityDescriptor"));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
    GetSecurityDescriptorGroup(descriptor.get(), &group, &defaulted);
    // The bare dacl pointer does not carry the P of the text, so the PROTECTED flag has to say it
    // again; without it the parent folder's inheritable entries could come back. The handle needs
    // WRITE_DAC and WRITE_OWNER access.
    const DWORD set = SetSecurityInfo(folder, SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION
                                          | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      owner, group, dacl, nullptr);
    if (set != ERROR_SUCCESS)
        return refusal("SetSecurityInfo failed with error " + std::to_string(set));
    return {};
}

} // namespace filesecurity
