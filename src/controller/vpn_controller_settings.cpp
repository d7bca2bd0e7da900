// Vpncontroller: the start options (auto-connect, start at login).
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/login_start.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QCoreApplication>

void Vpncontroller::setAutoConnectEnabled(bool enabled)
{
    assignAndNotify(m_autoConnectEnabled, enabled, this, &Vpncontroller::autoConnectEnabledChanged);
}

QCoro::Task<void> Vpncontroller::autoConnect()
{
    // The flag can be read only once the store is open; until then m_autoConnectEnabled stays
    // false or as last set.
    co_await m_store.waitUntilOpen();
    setAutoConnectEnabled(jsonread::flag(m_store.read(QString(keys::autoConnect))));
}

QCoro::Task<void> Vpncontroller::setAutoConnect(bool enabled)
{
    // The value in memory changes before the write is awaited, so views follow at once.
    setAutoConnectEnabled(enabled);
    devlog::write(lcConnection(), QStringLiteral("Connect on start set to: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    co_await m_store.write(QString(keys::autoConnect), enabled);
}

QCoro::Task<void> Vpncontroller::connectOnStart()
{
    // Awaited first for two reasons: it fills m_autoConnectEnabled, tested below, and it returns
    // only with the store open, so the token can be read directly.
    co_await autoConnect();
    const Json token = m_store.read(QString(keys::token));
    // The type test must come first, since get_ref throws on a value that is not a string.
    const bool signedIn = token.is_string() && !token.get_ref<const std::string &>().empty();
    // toggleVpn is the power button's action, so it may run only while the connection is down; a
    // connect already begun is left alone.
    if (!m_autoConnectEnabled || !signedIn || !isDown(phase()) || m_catalogue.serverResponse().servers.isEmpty())
        co_return;
    // Started in the tray, no window loads the kill switch: it must hold
    // from the tunnel's first packet.
    co_await m_connection.killSwitch();
    devlog::write(lcConnection(), QStringLiteral("Connecting on start to the saved location"));
    co_await toggleVpn();
}

bool Vpncontroller::startsAtLogin() const
{
    return loginstart::isEnabled();
}

void Vpncontroller::setStartsAtLogin(bool on)
{
    const Result<> done = loginstart::setEnabled(on, QCoreApplication::applicationFilePath());
    if (!done)
        devlog::warn(lcApp(), QStringLiteral("Start at login could not be changed: ") + done.error());
    else
        devlog::write(lcApp(), QStringLiteral("Start at login set to: ") + (on ? QStringLiteral("true") : QStringLiteral("false")));
    emit startsAtLoginChanged();
}
