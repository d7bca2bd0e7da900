/*
 * Finds out from Windows tokens which account is at the other end of a named pipe, whether it is
 * an administrator and whether it is at the active console. ofProcess gets a token through the
 * client's process id, ofRequest by impersonating the client for a moment. Both hand it to
 * callerOf, which fills in a Caller only after fullProgram has accepted the token. Failures come
 * back as refusals with a text, while the program names for the log fall back to a placeholder.
 */
#include "service/windows/caller_identity.h"

#include "tunnel_protocol/windows/win32_error.h"
#include "service/windows/file_security.h"
#include "service/windows/service_folder.h"

namespace calleridentity {

namespace {

// Closes its handle on every way out of a function, early refusals included. Do not copy one: both
// copies would close the same handle.
struct Token {
    HANDLE handle = nullptr;
    ~Token()
    {
        if (handle)
            CloseHandle(handle);
    }
};

// token must be an impersonation token (CheckTokenMembership asks so). An
// administrator's unelevated token carries the Administrators group for
// denial only, and is not counted.
// Below medium integrity (a sandboxed program of the user's, a low-rights
// browser tab) or in an AppContainer: never a caller, whoever's it is. The
// pipe's label keeps them out already; this is the token's own word.
Result<void, std::string> fullProgram(HANDLE token)
{
    DWORD appContainer = 0;
    DWORD length = 0;
    if (GetTokenInformation(token, TokenIsAppContainer, &appContainer, sizeof appContainer, &length) && appContainer)
        return refusal("a program in an AppContainer");
    // Windows puts the SID behind the structure that points to it, in the same buffer, so the
    // buffer must be larger than the structure and aligned for it.
    alignas(TOKEN_MANDATORY_LABEL) unsigned char label[128];
    if (!GetTokenInformation(token, TokenIntegrityLevel, label, sizeof label, &length))
        return refusal(win32Failure("GetTokenInformation(TokenIntegrityLevel)"));
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL *>(label)->Label.Sid;
    // The integrity level is the last part of the label's SID: low integrity, S-1-16-4096, gives
    // 4096, which is below medium's 8192 and is refused.
    const DWORD level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
    if (level < SECURITY_MANDATORY_MEDIUM_RID)
        return refusal("a program below medium integrity");
    return {};
}

Result<service::Caller, std::string> callerOf(HANDLE token)
{
    if (const auto full = fullProgram(token); !full)
        return refusal(full.error());
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD length = 0;
    if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
        return refusal(win32Failure("GetTokenInformation"));
    service::Caller caller;
    const std::string sid = filesecurity::sidText(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid);
    caller.account = service::Account::ofSid(sid);
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    // The administrator flag is set only when both calls succeed; otherwise it keeps the default
    // it was made with.
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)
        && CheckTokenMembership(token, administrators, &member))
        caller.administrator = member || sid == trustrules::kSystem;
    DWORD session = 0;
    // With no session at the console, WTSGetActiveConsoleSessionId gives 0xFFFFFFFF, which matches
    // no real session, so the flag is false.
    caller.activeConsole = GetTokenInformation(token, TokenSessionId, &session, sizeof session, &length)
        && session == WTSGetActiveConsoleSessionId();
    return caller;
}

} // namespace

Result<service::Caller, std::string> ofProcess(HANDLE pipe)
{
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe, &pid) || pid == 0)
        return refusal("cannot tell the caller's process");
    // Limited query access is enough to open the process's token.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return refusal(win32Failure("OpenProcess"));
    Token primary;
    Token identification;
    // A process has a primary token, but callerOf needs an impersonation token for
    // CheckTokenMembership, hence the duplicate. The identification level lets the service read
    // who the caller is without acting as the caller.
    const bool opened = OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &primary.handle)
        && DuplicateToken(primary.handle, SecurityIdentification, &identification.handle);
    CloseHandle(process);
    if (!opened)
        return refusal(win32Failure("OpenProcessToken"));
    return callerOf(identification.handle);
}

Result<service::Caller, std::string> ofRequest(HANDLE pipe)
{
    if (!ImpersonateNamedPipeClient(pipe))
        return refusal(win32Failure("ImpersonateNamedPipeClient"));
    Token token;
    // TRUE has the access check made against the service's own account; at this point the thread
    // still carries the caller's, which may not be allowed to open the token.
    const bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token.handle);
    // The error text is taken now, as RevertToSelf could replace the thread's last error.
    const std::string why = opened ? std::string() : win32Failure("OpenThreadToken");
    // Back to the service's own account before anything else happens; if
    // that fails, this thread must not go on.
    if (!RevertToSelf())
        ExitProcess(ERROR_CANNOT_IMPERSONATE);
    if (!opened)
        return refusal(why);
    return callerOf(token.handle);
}

std::string programOf(HANDLE pipe)
{
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(pipe, &pid))
        return "an unknown program";
    return programOfProcess(pid);
}

std::string programOfProcess(ULONG pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return "process " + std::to_string(pid);
    wchar_t buffer[MAX_PATH * 4];
    // Counted in characters, not bytes. On success the call replaces it with the path's length
    // without the ending null; a path too long for the buffer fails, and the process number is
    // given instead.
    DWORD length = DWORD(std::size(buffer));
    const bool named = QueryFullProcessImageNameW(process, 0, buffer, &length);
    CloseHandle(process);
    return named ? servicefolder::narrow(std::wstring(buffer, length)) : "process " + std::to_string(pid);
}

} // namespace calleridentity
