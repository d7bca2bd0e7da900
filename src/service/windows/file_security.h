#pragma once

#include "core/result.h"
#include "service/windows/trust_rules.h"

#include <string>

#include <windows.h>

// Owners and access lists of the service's files, read into the trust
// rules' plain values and set on open handles.
namespace filesecurity {

// The account this process runs as: SYSTEM for the service.
std::string ownAccount();
std::string sidText(PSID sid);

Result<trustrules::Security, std::string> ofHandle(HANDLE handle);
Result<trustrules::Security, std::string> ofPath(const std::wstring &path);

// The install folder, and every file directly in it (the service's program
// and the DLLs it loads among them), can be changed by the administrators
// alone; otherwise why not.
Result<void, std::string> installFolderTrusted(const std::wstring &folder);

// A descriptor for a folder of the service's own: owner and group this
// account, SYSTEM and the Administrators in full, nobody else, nothing
// inherited. Freed with LocalFree.
PSECURITY_DESCRIPTOR newPrivateDescriptor();

// Sets that owner, group and access list on an open folder.
Result<void, std::string> makePrivate(HANDLE folder);

} // namespace filesecurity
