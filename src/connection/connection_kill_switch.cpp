// Connection: the kill switch setting, and the rules on the tunnel that is up.
#include "connection/connection.h"

#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/observable.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QPointer>

void Connection::setKillSwitchEnabled(bool enabled)
{
    assignAndNotify(m_killSwitchEnabled, enabled, this, &Connection::killSwitchEnabledChanged);
}

QCoro::Task<void> Connection::killSwitch()
{
    co_await m_store.waitUntilOpen();
    setKillSwitchEnabled(jsonread::flag(m_store.read(QString(keys::killSwitchEnabled))));
    m_engines.wireguard->useKillSwitch(m_killSwitchEnabled);
}

QCoro::Task<void> Connection::toggleKillSwitchState()
{
    const bool enabled = !m_killSwitchEnabled;
    setKillSwitchEnabled(enabled);
    devlog::write(lcConnection(), QStringLiteral("Kill Switch toggled to: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
    detached(&m_store, &Store::write, QString(keys::killSwitchEnabled), enabled);
    // The switch works on the tunnel that is up now, not only on the next.
    QPointer<Connection> self(this);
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
