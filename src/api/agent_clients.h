#pragma once

#include <QString>

// The names a user's clients have on a host's agent. The platform's client
// is registered before every connect and its configuration is asked for
// first; the recovery client is the one ruinvps makes when the agent refuses
// or has lost the first, and the retry after it asks for that one.
namespace agentclient {

inline QString platformClient(const QString &userName)
{
    return userName + QStringLiteral("_windows");
}

inline QString recoveryClient(const QString &userName)
{
    return userName + QStringLiteral("_desktop");
}

} // namespace agentclient
