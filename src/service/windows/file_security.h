#pragma once

#include "core/result.h"
#include "service/windows/trust_rules.h"

#include <string>

#include <windows.h>

// Owners and access lists of the service's files, read into the trust
// rules' plain values and set on open handles.
namespace filesecurity {

std::string sidText(PSID sid);

// Whether this runs under Wine, and Wine's one user (who owns every file
// there and stands for SYSTEM and the administrators); nothing on Windows.
bool underWine();
std::string wineUser();

Result<trustrules::Security, std::string> ofHandle(HANDLE handle);
Result<trustrules::Security, std::string> ofPath(const std::wstring &path);

// The install folder, every folder in it (platforms\ and the other plug-in
// folders) and every file in any of them (the service's program and the
// DLLs it loads among them) can be changed by the administrators alone, and
// none of them is a link; otherwise why not. The service's own Data folder
// is judged by the service itself (servicefolder).
Result<void, std::string> installFolderTrusted(const std::wstring &folder);

// A descriptor for a folder of the service's own: owner and group SYSTEM,
// SYSTEM and the Administrators in full, nobody else, nothing inherited;
// the same whoever asks for it. Freed with LocalFree.
PSECURITY_DESCRIPTOR newPrivateDescriptor();

// Sets that owner, group and access list on an open folder.
Result<void, std::string> makePrivate(HANDLE folder);

} // namespace filesecurity
