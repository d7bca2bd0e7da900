#pragma once

#include "core/result.h"

#include <string>

// Whether the service may run a program of WireGuard for Windows as SYSTEM:
// the program's folder, and every file directly in it, can be changed by the
// administrators alone (the rules the service holds its own install folder
// to), and its Authenticode signature verifies (WinVerifyTrust, the whole
// chain's revocation asked for but the root's). Wine's WinVerifyTrust finds
// a missing or altered signature but trusts any issuer: there the answer
// says that who signed was not checked.
namespace programtrust {

struct Trusted {
    bool signatureChecked = true; // false under Wine: the issuer is not judged
    std::string note; // what was not checked, and why; empty when all was
};

Result<Trusted, std::string> check(const std::wstring &program);

} // namespace programtrust
