#pragma once

#include "core/json.h"
#include "core/result.h"
#include "tunnel_protocol/wireguard_config.h"

#include <QCoro/QCoroTask>
#include <QString>

class AgentApi;
class AgentProvisioning;
class Store;

// The WireGuard configuration of one VPN host: asked of its agent, with a
// retry through the recovery client when the agent has none or does not
// know the client, and the stored fallback of the same host as the last
// resort. What arrives is checked against the allow-list before anything
// keeps it, so the stored current and fallback configurations are always
// checked text.
class WireguardRoad
{
public:
    WireguardRoad(Store &store, AgentApi &agent, AgentProvisioning &provisioning)
        : m_store(store), m_agent(agent), m_provisioning(provisioning)
    {
    }

    // The checked configuration, kept; or why there is none, as the connect
    // reports it (the fetch's own failure is logged here).
    QCoro::Task<Result<WireguardConfig>> configuration(QString baseUrl);

private:
    // A configuration text as it arrived, with the agent's answer around it
    // when there was one.
    struct Fetched {
        QString text;
        Json answer;
        bool fromFallback = false;
    };

    QCoro::Task<Result<Fetched>> fetch(QString baseUrl, QString userName);
    QCoro::Task<Result<Fetched>> retryAfterEmptyConfig(QString baseUrl, QString userName);
    QCoro::Task<Result<Fetched>> retryAfterMissingClient(QString baseUrl, QString userName);
    void keep(const QString &baseUrl, const QString &checkedText, const Json &answer);

    Store &m_store;
    AgentApi &m_agent;
    AgentProvisioning &m_provisioning;
};
