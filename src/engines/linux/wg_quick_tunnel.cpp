#include "engines/linux/wg_quick_tunnel.h"

#include "core/devlog.h"
#include "tunnel_protocol/wireguard_config.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// The interface's flags through the socket layer: no process, and correct in
// whatever network namespace the client runs (sysfs shows the namespace it
// was mounted in).
std::optional<unsigned> interfaceFlags(const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    if (name.isEmpty() || bytes.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, bytes.constData(), size_t(bytes.size()));
    const bool found = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!found)
        return std::nullopt;
    return unsigned(request.ifr_flags) & 0xffffu;
}

} // namespace


WgQuickTunnel::WgQuickTunnel(TunnelServiceClient service) : m_service(std::move(service)) {}

QCoro::Task<Result<>> WgQuickTunnel::initialize(QString interfaceName)
{
    // wg-quick names the interface after the file.
    static const QRegularExpression validName(QStringLiteral("^[a-zA-Z0-9_=+.-]{1,15}$"));
    if (!validName.match(interfaceName).hasMatch())
        co_return failure(QStringLiteral("invalid interface name: ") + interfaceName);
    m_name = interfaceName;
    // A tunnel an earlier run left (a crash, a kill) is shown as it is, so
    // the user sees it and can disconnect it. A service that does not answer
    // yet is told at the first connect.
    const std::optional<TunnelStatus> found = co_await m_service.status(m_name);
    if (found) {
        m_ours = found->kept;
        m_killSwitchHolding = found->kept && found->killSwitch;
        if (found->link != TunnelStatus::Link::absent && found->kept)
            devlog::write(lcTunnel(), QStringLiteral("A tunnel left by an earlier run is up"));
        else if (found->link != TunnelStatus::Link::absent)
            devlog::write(lcTunnel(), QStringLiteral("The tunnel is up for another user of this computer"));
        if (found->killSwitch)
            devlog::write(lcTunnel(), QStringLiteral("The kill switch left by an earlier run holds"));
    }
    co_return success();
}

bool WgQuickTunnel::interfaceExists() const
{
    return interfaceFlags(m_name).has_value();
}

std::optional<TrafficCounters> trafficIn(const QByteArray &procNetDev, const QString &interfaceName)
{
    const QByteArray wanted = interfaceName.toUtf8() + ':';
    for (const QByteArray &line : procNetDev.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith(wanted))
            continue;
        const QList<QByteArray> fields = trimmed.mid(wanted.size()).simplified().split(' ');
        if (fields.size() < 9)
            return std::nullopt;
        bool receivedOk = false;
        bool sentOk = false;
        const TrafficCounters counters{fields.at(0).toULongLong(&receivedOk), fields.at(8).toULongLong(&sentOk)};
        return receivedOk && sentOk ? std::optional(counters) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<TrafficCounters> WgQuickTunnel::counters() const
{
    if (m_name.isEmpty())
        return std::nullopt;
    // As this thread's network namespace sees it; sysfs shows the namespace
    // it was mounted in.
    QFile file(QStringLiteral("/proc/thread-self/net/dev"));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral("/proc/net/dev"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
    }
    return trafficIn(file.read(1024 * 1024), m_name);
}

QCoro::Task<Result<>> WgQuickTunnel::startVpn(QString serverAddress, WireguardConfig config, QString tunnelId)
{
    Q_UNUSED(serverAddress); // the peer's endpoint comes from the configuration
    Q_UNUSED(tunnelId);
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));

    m_busy = Busy::Starting;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    const bool killSwitch = m_killSwitch;
    const Result<> up = co_await m_service.up(m_name, config.toText().toUtf8(), killSwitch);
    if (up.ok()) {
        m_ours = true;
        m_killSwitchHolding = killSwitch;
    } else // the rules that held before a failed start still hold
        co_await learnKillSwitch();
    co_return up;
}

QCoro::Task<Result<>> WgQuickTunnel::stopVpn()
{
    if (m_name.isEmpty())
        co_return failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    // Nothing of ours is up: nothing is asked.
    if ((!interfaceExists() || !m_ours) && !m_killSwitchHolding)
        co_return success();
    m_busy = Busy::Stopping;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    const Result<> down = co_await m_service.down(m_name);
    if (down.ok()) {
        m_ours = false;
        m_killSwitchHolding = false;
    } else
        co_await learnKillSwitch();
    co_return down;
}

QCoro::Task<Result<>> WgQuickTunnel::stopForChange(QString nextAgent)
{
    if (!m_killSwitch || !m_killSwitchHolding)
        co_return co_await stopVpn();
    if (m_busy != Busy::None)
        co_return failure(QStringLiteral("the tunnel is busy"));
    m_busy = Busy::Stopping;
    const auto free = qScopeGuard([this] { m_busy = Busy::None; });
    // The rules stay: m_killSwitchHolding with them.
    co_return co_await m_service.change(m_name, nextAgent);
}

QCoro::Task<Result<>> WgQuickTunnel::applyKillSwitch(bool enabled)
{
    m_killSwitch = enabled;
    // A tunnel that is up gets the rules now, otherwise the next start brings
    // them. Turning the switch off lifts rules wherever they hold.
    const bool change = enabled ? interfaceExists() && !m_killSwitchHolding : m_killSwitchHolding;
    if (m_name.isEmpty() || !change)
        co_return success();
    const Result<> result = co_await m_service.setKillSwitch(m_name, enabled);
    if (result.ok())
        m_killSwitchHolding = enabled;
    else
        co_await learnKillSwitch();
    co_return result;
}

WireguardStage WgQuickTunnel::currentStage() const
{
    if (m_busy == Busy::Starting)
        return WireguardStage::connecting;
    if (m_busy == Busy::Stopping)
        return WireguardStage::disconnecting;
    const std::optional<unsigned> flags = m_ours ? interfaceFlags(m_name) : std::nullopt;
    if (!flags) {
        // A dropped tunnel whose kill switch still blocks traffic is not
        // "disconnected": the power button must be able to lift it.
        return m_killSwitchHolding ? WireguardStage::connecting : WireguardStage::disconnected;
    }
    return (*flags & IFF_UP) ? WireguardStage::connected : WireguardStage::connecting;
}

QCoro::Task<std::optional<WireguardStage>> WgQuickTunnel::stage()
{
    co_return currentStage();
}

QCoro::Task<LastHandshake> WgQuickTunnel::lastHandshake()
{
    if (m_name.isEmpty() || m_busy != Busy::None || !interfaceExists())
        co_return LastHandshake{};
    m_serviceStatus = co_await m_service.status(m_name);
    m_serviceStatusAge.start();
    co_return m_serviceStatus ? m_serviceStatus->handshake : LastHandshake{};
}

QCoro::Task<> WgQuickTunnel::learnKillSwitch()
{
    if (const std::optional<TunnelStatus> now = co_await m_service.status(m_name))
        m_killSwitchHolding = now->kept && now->killSwitch;
}

QCoro::Task<Result<>> WgQuickTunnel::keepKillSwitch()
{
    using namespace std::chrono_literals;
    if (!m_killSwitch || !m_killSwitchHolding || m_busy != Busy::None)
        co_return success();
    // The service puts rules back itself the moment they go; this asks it
    // again where its word is older than a few seconds.
    const auto fresh = [this] {
        return m_serviceStatus && m_serviceStatusAge.isValid()
            && std::chrono::milliseconds(m_serviceStatusAge.elapsed()) < 5s;
    };
    if (!fresh()) {
        m_serviceStatus = co_await m_service.status(m_name);
        m_serviceStatusAge.start();
    }
    if (!fresh() || m_serviceStatus->killSwitch)
        co_return success();
    devlog::warn(lcTunnel(), QStringLiteral("The kill switch's rules were gone: putting them back"));
    m_serviceStatus.reset();
    const Result<> restored = co_await m_service.setKillSwitch(m_name, true);
    if (!restored)
        co_await learnKillSwitch();
    co_return restored;
}
