// Vpncontroller: the kill-switch and auto-connect settings.
#include "controller/vpn_controller.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QPointer>

void Vpncontroller::setKillSwitchEnabled(bool enabled)
{
    assignAndNotify(m_killSwitchEnabled, enabled, this, &Vpncontroller::killSwitchEnabledChanged);
}

void Vpncontroller::setAutoConnectEnabled(bool enabled)
{
    assignAndNotify(m_autoConnectEnabled, enabled, this, &Vpncontroller::autoConnectEnabledChanged);
}

QCoro::Task<void> Vpncontroller::killSwitch()
{
    co_await m_store.waitUntilOpen();
    setKillSwitchEnabled(jsonread::flag(m_store.read(QString(keys::killSwitchEnabled))));
    m_engines.wireguard->useKillSwitch(m_killSwitchEnabled);
}

QCoro::Task<void> Vpncontroller::toggleKillSwitchState()
{
    const bool enabled = !m_killSwitchEnabled;
    setKillSwitchEnabled(enabled);
    devlog::write(lcConnection(), QStringLiteral("Kill Switch toggled to: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    detached(&m_store, &Store::write, QString(keys::killSwitchEnabled), enabled);
    // The switch works on the tunnel that is up now, not only on the next.
    QPointer<Vpncontroller> self(this);
    const Result<> applied = co_await m_engines.wireguard->applyKillSwitch(enabled);
    if (!self || applied.ok())
        co_return;
    // Refused (the authorisation was cancelled, say): the switch goes back
    // to what really holds rather than promise a protection that is not there.
    devlog::warn(lcConnection(), QStringLiteral("Kill switch could not be changed: ") + applied.error());
    setKillSwitchEnabled(!enabled);
    detached(&m_store, &Store::write, QString(keys::killSwitchEnabled), !enabled);
    m_engines.wireguard->useKillSwitch(!enabled);
}

QCoro::Task<void> Vpncontroller::autoConnect()
{
    co_await m_store.waitUntilOpen();
    setAutoConnectEnabled(jsonread::flag(m_store.read(QString(keys::autoConnect))));
}

QCoro::Task<void> Vpncontroller::setAutoConnect(bool enabled)
{
    setAutoConnectEnabled(enabled);
    devlog::write(lcConnection(), QStringLiteral("Connect on start set to: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    co_await m_store.write(QString(keys::autoConnect), enabled);
}

QCoro::Task<void> Vpncontroller::connectOnStart()
{
    co_await autoConnect();
    const Json token = m_store.read(QString(keys::token));
    const bool signedIn = token.is_string() && !token.get_ref<const std::string &>().empty();
    if (!m_autoConnectEnabled || !signedIn || !isDown(phase()) || m_catalogue.serverResponse().servers.isEmpty())
        co_return;
    // Started in the tray, no window loads the kill switch: it must hold
    // from the tunnel's first packet.
    co_await killSwitch();
    devlog::write(lcConnection(), QStringLiteral("Connecting on start to the saved location"));
    co_await toggleVpn();
}
