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
        security.aces.push_back({allow, sidText(&ace->SidStart), ace->Mask, (header->AceFlags & INHERIT_ONLY_ACE) != 0});
    }
    return security;
}

constexpr SECURITY_INFORMATION kWanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// Every file directly in folder; no folder, no link followed.
std::vector<std::wstring> filesIn(const std::wstring &folder)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(folder + L"\\" + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

} // namespace

std::string sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const std::string out = servicefolder::narrow(text);
    LocalFree(text);
    return out;
}

std::string ownAccount()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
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
    const std::string account = ownAccount();
    std::vector<std::wstring> checked{folder};
    for (const std::wstring &file : filesIn(folder))
        checked.push_back(file);
    for (const std::wstring &path : checked) {
        const auto security = ofPath(path);
        if (!security)
            return refusal(security.error());
        if (const auto trusted = trustrules::onlyAdministratorsMayChange(*security, account, servicefolder::narrow(path));
            !trusted)
            return trusted;
    }
    return {};
}

PSECURITY_DESCRIPTOR newPrivateDescriptor()
{
    const std::wstring account = servicefolder::widen(ownAccount());
    const std::wstring sddl = L"O:" + account + L"G:" + account + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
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
    const DWORD set = SetSecurityInfo(folder, SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION
                                          | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                      owner, group, dacl, nullptr);
    if (set != ERROR_SUCCESS)
        return refusal("SetSecurityInfo failed with error " + std::to_string(set));
    return {};
}

} // namespace filesecurity
