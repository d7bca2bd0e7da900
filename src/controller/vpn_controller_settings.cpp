// Vpncontroller: the auto-connect setting.
#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"


// The setter the other methods here go through, so the field and autoConnectEnabledChanged stay
// together.
void Vpncontroller::setAutoConnectEnabled(bool enabled)
{
    assignAndNotify(m_autoConnectEnabled, enabled, this, &Vpncontroller::autoConnectEnabledChanged);
}

QCoro::Task<void> Vpncontroller::autoConnect()
{
    // The read below does not wait, so the store has to be open first.
    co_await m_store.waitUntilOpen();
    setAutoConnectEnabled(jsonread::flag(m_store.read(QString(keys::autoConnect))));
}

QCoro::Task<void> Vpncontroller::setAutoConnect(bool enabled)
{
    // The field changes before the write is awaited, so listeners do not wait for the save.
    setAutoConnectEnabled(enabled);
    devlog::write(lcConnection(), QStringLiteral("Connect on start set to: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    co_await m_store.write(QString(keys::autoConnect), enabled);
}

QCoro::Task<void> Vpncontroller::connectOnStart()
{
    // Brings m_autoConnectEnabled up to date, and leaves the store open for the token read below.
    co_await autoConnect();
    const Json token = m_store.read(QString(keys::token));
    // The type test must come first: get_ref throws on a value that is not a string.
    const bool signedIn = token.is_string() && !token.get_ref<const std::string &>().empty();
    if (!m_autoConnectEnabled || !signedIn || !isDown(phase()) || m_catalogue.serverResponse().servers.isEmpty())
        co_return;
    // Started in the tray, no window loads the kill switch: it must hold
    // from the tunnel's first packet.
    co_await m_connection.killSwitch();
    devlog::write(lcConnection(), QStringLiteral("Connecting on start to the saved location"));
    co_await toggleVpn();
}
