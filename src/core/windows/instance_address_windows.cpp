/*
 * Builds a per-user instance name from the SID of the current process's user, and checks whether
 * the process at the other end of a local socket's pipe has the same user. Both checks get a
 * process id from the pipe and leave the comparison to one helper, where anything that cannot be
 * read counts as no match.
 */
#include "core/instance_address.h"

#include <QLocalSocket>

#include <windows.h>
#include <sddl.h>

#include <vector>

namespace instanceaddress {

namespace {

// The user a process runs as, from its token.
std::vector<BYTE> tokenUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // Called without a buffer only to learn the size; a size still 0 afterwards skips the second
    // call.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    return read ? buffer : std::vector<BYTE>();
}

PSID sidOf(std::vector<BYTE> &user)
{
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
}

bool runsAsThisUser(ULONG pid)
{
    // The limited right is enough to open the token and is granted for more processes than the
    // full query right.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    std::vector<BYTE> theirs = tokenUser(process);
    CloseHandle(process);
    std::vector<BYTE> mine = tokenUser(GetCurrentProcess());
    return sidOf(theirs) && sidOf(mine) && EqualSid(sidOf(theirs), sidOf(mine));
}

} // namespace

QString forThisUser(const QString &)
{
    std::vector<BYTE> user = tokenUser(GetCurrentProcess());
    LPWSTR text = nullptr;
    if (!sidOf(user) || !ConvertSidToStringSidW(sidOf(user), &text))
        return QStringLiteral("brontavia-instance");
    const QString name = QStringLiteral("brontavia-") + QString::fromWCharArray(text);
    // The system allocated the text, and name already holds its own copy.
    LocalFree(text);
    return name;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    // This end is the client, so the pipe is asked for its server; clientIsThisUser asks the
    // opposite from the accepting end.
    ULONG pid = 0;
    return GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &pid)
        && runsAsThisUser(pid);
}

bool clientIsThisUser(const QLocalSocket &socket)
{
    ULONG pid = 0;
    return GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &pid)
        && runsAsThisUser(pid);
}

} // namespace instanceaddress
