#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class AgentApi;
class Store;

// Makes sure the signed-in user exists as a client on a VPN host's agent.
// Each operation answers whether the user may go on, a plain yes or no: the
// reasons are in the log. The stored name and password say who the user is.
class AgentProvisioning
{
public:
    AgentProvisioning(Store &store, AgentApi &agent) : m_store(store), m_agent(agent) {}

    // The platform's WireGuard and OpenVPN clients; an agent that already
    // knows them is no failure.
    QCoro::Task<bool> registerUserInVPS(QString baseUrl);
    // The recovery clients, recreated where the agent refuses them as
    // existing: what the WireGuard road falls back on.
    QCoro::Task<bool> ruinvps(QString baseUrl);
    // The platform's IKEv2 client, recreated once where it exists.
    QCoro::Task<bool> registerUserInikv2(QString baseUrl);

private:
    // The platform client's name and the stored password, once the store is
    // open; nothing (logged) when either is missing.
    struct PlatformUser {
        QString clientName;
        Json password;
    };
    QCoro::Task<std::optional<PlatformUser>> platformUser();

    Store &m_store;
    AgentApi &m_agent;
};
