#include "service/windows/program_trust.h"

#include "service/windows/file_security.h"
#include "service/windows/service_folder.h"
#include "service/windows/signature_rules.h"

#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <map>
#include <mutex>
#include <tuple>

#ifndef WTD_DISABLE_MD2_MD4
#define WTD_DISABLE_MD2_MD4 0x00002000
#endif

namespace programtrust {

namespace {

LONG verifyTrust(const std::wstring &program, bool askRevocation)
{
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = program.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = askRevocation ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = (askRevocation ? WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT : WTD_REVOCATION_CHECK_NONE)
        | WTD_DISABLE_MD2_MD4;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG status = WinVerifyTrust(noWindow, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &data);
    return status;
}

// A program whose signature verified is not verified again until it
// changes: wg.exe runs at every health check, and a revocation server the
// kill switch keeps out would make each check wait for it.
using Stamp = std::tuple<DWORD, DWORD, DWORD, DWORD>; // size and last write, each in two halves
std::mutex g_verifiedLock;
std::map<std::wstring, Stamp> g_verified;

bool stampOf(const std::wstring &program, Stamp *stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &attributes))
        return false;
    *stamp = {attributes.nFileSizeHigh, attributes.nFileSizeLow, attributes.ftLastWriteTime.dwHighDateTime,
              attributes.ftLastWriteTime.dwLowDateTime};
    return true;
}

} // namespace

Result<Trusted, std::string> check(const std::wstring &program)
{
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    if (const auto trusted = filesecurity::installFolderTrusted(folder); !trusted)
        return refusal("refused to run " + servicefolder::narrow(program) + ": " + trusted.error());
    const std::string what = servicefolder::narrow(program);

    Stamp stamp;
    const bool stamped = stampOf(program, &stamp);
    {
        const std::lock_guard lock(g_verifiedLock);
        const auto known = g_verified.find(program);
        if (stamped && known != g_verified.end() && known->second == stamp)
            return Trusted{};
    }
    Trusted trusted;
    // Wine's WinVerifyTrust finds a missing or broken signature, but takes
    // any certificate for a trusted one, a self-made CA's included: there a
    // signature that verifies says nothing about who signed.
    if (filesecurity::underWine()) {
        trusted.signatureChecked = false;
        trusted.note = "Wine cannot tell who signed " + what;
    }
    auto status = static_cast<std::uint32_t>(verifyTrust(program, true));
    if (signaturerules::needsRetryWithoutRevocation(status)) {
        status = static_cast<std::uint32_t>(verifyTrust(program, false));
        trusted.note += std::string(trusted.note.empty() ? "" : "; ") + "the revocation of the certificate that signed "
            + what + " could not be asked";
    }
    if (const auto verdict = signaturerules::judge(status, what); !verdict)
        return refusal("refused to run " + what + ": " + verdict.error());
    if (stamped && trusted.signatureChecked && trusted.note.empty()) {
        const std::lock_guard lock(g_verifiedLock);
        g_verified[program] = stamp;
    }
    return trusted;
}

} // namespace programtrust
