// Vpncontroller: the kill-switch and auto-connect settings.
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

void Vpncontroller::setKillSwitchEnabled(bool enabled)
{
    if (m_killSwitchEnabled == enabled)
        return;
    m_killSwitchEnabled = enabled;
    emit killSwitchEnabledChanged();
}

void Vpncontroller::setAutoConnectEnabled(bool enabled)
{
    if (m_autoConnectEnabled == enabled)
        return;
    m_autoConnectEnabled = enabled;
    emit autoConnectEnabledChanged();
}

QCoro::Task<void> Vpncontroller::killSwitch()
{
    co_await m_store.waitUntilOpen();
    setKillSwitchEnabled(jsonread::flag(m_store.read(QString(keys::killSwitchEnabled))));
}

QCoro::Task<void> Vpncontroller::toggleKillSwitchState()
{
    setKillSwitchEnabled(!m_killSwitchEnabled);
    devlog::write(QStringLiteral("Kill Switch toggled to: ") + (m_killSwitchEnabled ? QStringLiteral("true") : QStringLiteral("false")));
    m_store.write(QString(keys::killSwitchEnabled), m_killSwitchEnabled);
    if (m_protocol == Protocol::wireguard && m_connectionStatus == ConnectionStatus::connected)
        devlog::write(QStringLiteral("Kill switch updated for WireGuard (will apply on next connection)"));
    co_return;
}

QCoro::Task<void> Vpncontroller::autoConnect()
{
    co_await m_store.waitUntilOpen();
    setAutoConnectEnabled(jsonread::flag(m_store.read(QString(keys::autoConnect))));
}
