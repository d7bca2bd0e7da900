#pragma once

#include "core/result.h"
#include "engines/vpn_host_channel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class Store;

// The wrapper around the native host's IKEv2 channel.
class Ikeav2EngineAndIpSec
{
public:
    Ikeav2EngineAndIpSec(Store &store, VpnHostChannel &channel) : m_store(store), m_channel(channel) {}

    // A preparation hook; nothing to prepare.
    QCoro::Task<void> initIkeav2();
    // dns: nothing means "read dns_servers from the store".
    QCoro::Task<Result<>> connectTheIKEAV2(QString domain, QString userName, QString password, bool killSwitch,
                                               std::optional<QString> dns);
    QCoro::Task<Result<>> disconnect();

private:
    Store &m_store;
    VpnHostChannel &m_channel;
};
