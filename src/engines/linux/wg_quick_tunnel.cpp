#include "engines/linux/wg_quick_tunnel.h"

#include "engines/linux/privileged_command.h"
#include "engines/wireguard_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

constexpr auto kCommandLimit = 30s;

bool writePrivateFile(const QString &path, const QByteArray &content, QString *error)
{
    QFile::remove(path);
    QFile file(path);
    // Created with owner-only permissions from the start: the file holds the
    // tunnel's private key.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot write the tunnel configuration: ") + file.errorString();
        return false;
    }
    if (file.write(content) != content.size() || !file.flush()) {
        *error = QStringLiteral("cannot write the tunnel configuration: ") + file.errorString();
        file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

// Argument lists are built outside the coroutines: GCC 12 miscompiles braced
// lists inside coroutine bodies.
QStringList wgQuickArguments(const char *verb, const QString &path)
{
    return {QString::fromLatin1(verb), path};
}

QStringList linkDeleteArguments(const QString &name)
{
    return {QStringLiteral("link"), QStringLiteral("delete"), QStringLiteral("dev"), name};
}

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

std::unique_ptr<WireguardTunnelService> makePlatformWireguardService(const QString &workDir)
{
    return std::make_unique<WgQuickTunnel>(workDir);
}

WgQuickTunnel::WgQuickTunnel(QString workDir) : m_workDir(std::move(workDir)) {}

QString WgQuickTunnel::configPath() const
{
    return m_workDir + u'/' + m_name + QStringLiteral(".conf");
}

QCoro::Task<TunnelResult> WgQuickTunnel::initialize(QString interfaceName)
{
    // wg-quick names the interface after the file.
    static const QRegularExpression validName(QStringLiteral("^[a-zA-Z0-9_=+.-]{1,15}$"));
    if (!validName.match(interfaceName).hasMatch())
        co_return TunnelResult::failure(QStringLiteral("invalid interface name: ") + interfaceName);
    m_name = interfaceName;
    if (!QDir().mkpath(m_workDir)
        || !QFile::setPermissions(m_workDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        co_return TunnelResult::failure(QStringLiteral("cannot prepare the folder ") + m_workDir);
    m_wgQuick = findSystemProgram(QStringLiteral("wg-quick"));
    if (m_wgQuick.isEmpty())
        co_return TunnelResult::failure(QStringLiteral("wg-quick is not installed (package wireguard-tools)"));
    co_return TunnelResult::success();
}

QStringList WgQuickTunnel::wgQuickEnvironment() const
{
    if (QFileInfo::exists(QStringLiteral("/sys/module/wireguard")))
        return {};
    const QString userspace = findSystemProgram(QStringLiteral("wireguard-go"));
    return {QStringLiteral("WG_QUICK_USERSPACE_IMPLEMENTATION=") + userspace};
}

bool WgQuickTunnel::interfaceExists() const
{
    return interfaceFlags(m_name).has_value();
}

QCoro::Task<void> WgQuickTunnel::removeInterface()
{
    if (!interfaceExists())
        co_return;
    const QString ip = findSystemProgram(QStringLiteral("ip"));
    if (!ip.isEmpty())
        co_await runAsRoot(ip, linkDeleteArguments(m_name), QStringList(), kCommandLimit);
}

QCoro::Task<TunnelResult> WgQuickTunnel::startVpn(QString serverAddress, QString config, QString tunnelId)
{
    Q_UNUSED(serverAddress); // the peer's endpoint comes from the configuration
    Q_UNUSED(tunnelId);
    if (m_name.isEmpty() || m_wgQuick.isEmpty())
        co_return TunnelResult::failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    if (m_busy != Busy::None)
        co_return TunnelResult::failure(QStringLiteral("the tunnel is busy"));

    QString error;
    const std::optional<WireguardConfig> parsed = WireguardConfig::parse(config, &error);
    if (!parsed)
        co_return TunnelResult::failure(QStringLiteral("refused WireGuard configuration: ") + error);
    const QStringList environment = wgQuickEnvironment();
    if (!environment.isEmpty() && environment.first().endsWith(u'='))
        co_return TunnelResult::failure(QStringLiteral("no WireGuard in the kernel and wireguard-go is not installed"));

    m_busy = Busy::Starting;
    // A tunnel left over from an earlier run would make wg-quick refuse.
    if (interfaceExists()) {
        co_await runAsRoot(m_wgQuick, wgQuickArguments("down", configPath()), environment, kCommandLimit);
        co_await removeInterface();
    }
    if (!writePrivateFile(configPath(), parsed->toText().toUtf8(), &error)) {
        m_busy = Busy::None;
        co_return TunnelResult::failure(error);
    }
    const CommandOutcome up =
        co_await runAsRoot(m_wgQuick, wgQuickArguments("up", configPath()), environment, kCommandLimit);
    if (!up.succeeded()) {
        // Leave nothing half-made behind.
        co_await removeInterface();
        QFile::remove(configPath());
        m_busy = Busy::None;
        co_return TunnelResult::failure(up.describe(QStringLiteral("wg-quick up")));
    }
    m_busy = Busy::None;
    co_return TunnelResult::success();
}

QCoro::Task<TunnelResult> WgQuickTunnel::stopVpn()
{
    if (m_name.isEmpty() || m_wgQuick.isEmpty())
        co_return TunnelResult::failure(QStringLiteral("the WireGuard tunnel service is not initialised"));
    if (!interfaceExists()) {
        QFile::remove(configPath());
        co_return TunnelResult::success();
    }
    m_busy = Busy::Stopping;
    CommandOutcome down;
    if (QFileInfo::exists(configPath()))
        down = co_await runAsRoot(m_wgQuick, wgQuickArguments("down", configPath()), wgQuickEnvironment(),
                                  kCommandLimit);
    co_await removeInterface();
    QFile::remove(configPath());
    m_busy = Busy::None;
    if (interfaceExists())
        co_return TunnelResult::failure(down.describe(QStringLiteral("wg-quick down")));
    co_return TunnelResult::success();
}

WireguardStage WgQuickTunnel::currentStage() const
{
    if (m_busy == Busy::Starting)
        return WireguardStage::connecting;
    if (m_busy == Busy::Stopping)
        return WireguardStage::disconnecting;
    const std::optional<unsigned> flags = interfaceFlags(m_name);
    if (!flags)
        return WireguardStage::disconnected;
    return (*flags & IFF_UP) ? WireguardStage::connected : WireguardStage::connecting;
}

QCoro::Task<std::optional<WireguardStage>> WgQuickTunnel::stage()
{
    co_return currentStage();
}
