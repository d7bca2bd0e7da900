// Connection: "Always require VPN" and "Allow local network", which the
// tunnel service keeps beside the tunnel, and whether its rules block.
#include "connection/connection.h"

#include "api/pinned_hosts.h"

#include "core/devlog.h"
#include "core/observable.h"

#include <QPointer>

void Connection::setProtection(const TunnelProtection &protection)
{
    if (m_protection == protection)
        return;
    if (m_protection.blocking != protection.blocking)
        devlog::write(lcConnection(), protection.blocking ? QStringLiteral("Blocked: no tunnel is up")
                                                          : QStringLiteral("No longer blocked"));
    m_protection = protection;
    // Blocked, the window's own name lookups go nowhere: the build's hosts
    // are reached where the service found them. Otherwise by name again.
    pinnedhosts::set(protection.blocking ? protection.serviceHosts : QHash<QString, QStringList>());
    emit protectionChanged();
}

QCoro::Task<void> Connection::readProtection()
{
    if (m_readingProtection)
        co_return;
    m_readingProtection = true;
    QPointer<Connection> self(this);
    const std::optional<TunnelProtection> now = co_await m_engines.wireguard->protection();
    if (!self)
        co_return;
    m_readingProtection = false;
    if (!now)
        co_return;
    // Turned on from anywhere (the window, the command line, an
    // administrator): the service holds no hosts from before, which went
    // with the setting's last "off".
    if (now->alwaysRequireVpn && !m_protection.alwaysRequireVpn)
        m_handedAgents.clear();
    setProtection(*now);
    // Under "Always require VPN" the service lets the window reach the
    // catalogue's agents it was handed: the current catalogue's.
    if (!now->alwaysRequireVpn)
        co_return;
    const QStringList agents = m_hosts.agentAddresses();
    if (agents.isEmpty() || agents == m_handedAgents)
        co_return;
    const Result<> handed = co_await m_engines.wireguard->handHosts(agents);
    if (!self)
        co_return;
    if (handed)
        m_handedAgents = agents;
    else
        devlog::warn(lcConnection(), QStringLiteral("The catalogue's hosts could not be handed to the tunnel service: ")
                                         + handed.error());
}

QCoro::Task<void> Connection::toggleProtection(ProtectionSetting setting)
{
    const bool on = setting == ProtectionSetting::alwaysRequireVpn ? !m_protection.alwaysRequireVpn
                                                                    : !m_protection.localNetwork;
    const QString name = setting == ProtectionSetting::alwaysRequireVpn ? QStringLiteral("Always require VPN")
                                                                        : QStringLiteral("Allow local network");
    devlog::write(lcConnection(), name + QStringLiteral(" toggled to: ") + (on ? QStringLiteral("true") : QStringLiteral("false")));
    QPointer<Connection> self(this);
    if (setting == ProtectionSetting::alwaysRequireVpn && on)
        m_handedAgents.clear(); // handed again with the next read
    const Result<> applied = co_await m_engines.wireguard->applyProtection(setting, on);
    if (!self)
        co_return;
    if (!applied)
        devlog::warn(lcConnection(), name + QStringLiteral(" could not be changed: ") + applied.error());
    // What holds now, whichever way it went: the switch shows the service's word.
    co_await readProtection();
}

QCoro::Task<void> Connection::toggleAlwaysRequireVpn()
{
    co_await toggleProtection(ProtectionSetting::alwaysRequireVpn);
}

QCoro::Task<void> Connection::toggleLocalNetwork()
{
    co_await toggleProtection(ProtectionSetting::localNetwork);
}
