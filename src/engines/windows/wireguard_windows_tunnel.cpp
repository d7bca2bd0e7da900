#include "engines/windows/wireguard_windows_tunnel.h"

#include "engines/windows/tunnel_service_win32.h"
#include "engines/wireguard_config.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace std::chrono_literals;

std::unique_ptr<WireguardTunnelService> makePlatformWireguardService(const QString &workDir)
{
    return std::make_unique<WireguardWindowsTunnel>(workDir);
}

WireguardWindowsTunnel::WireguardWindowsTunnel(QString workDir) : m_workDir(std::move(workDir)) {}

QString WireguardWindowsTunnel::configPath() const
{
    return m_workDir + u'/' + m_name + QStringLiteral(".conf");
}

QCoro::Task<TunnelResult> WireguardWindowsTunnel::initialize(QString interfaceName)
{
    m_name = interfaceName;
    QDir().mkpath(m_workDir);
    m_wireguardExe = QStandardPaths::findExecutable(QStringLiteral("wireguard"),
                                                    {qEnvironmentVariable("ProgramFiles") + QStringLiteral("/WireGuard")});
    if (m_wireguardExe.isEmpty())
        co_return TunnelResult::failure(QStringLiteral("WireGuard for Windows is not installed"));
    co_return TunnelResult::success();
}

QCoro::Task<TunnelResult> WireguardWindowsTunnel::startVpn(QString serverAddress, QString config, QString tunnelId)
{
    Q_UNUSED(serverAddress);
    Q_UNUSED(tunnelId);
    QString error;
    const auto parsed = WireguardConfig::parse(config, &error);
    if (!parsed)
        co_return TunnelResult::failure(QStringLiteral("refused WireGuard configuration: ") + error);
    QFile file(configPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(parsed->toText().toUtf8()) < 0)
        co_return TunnelResult::failure(QStringLiteral("cannot write the tunnel configuration"));
    file.close();

    QProcess process;
    const bool started = co_await qCoro(process).start(
        m_wireguardExe, {QStringLiteral("/installtunnelservice"), QDir::toNativeSeparators(configPath())});
    const bool finished = started && co_await qCoro(process).waitForFinished(30s);
    QFile::remove(configPath()); // the service keeps its own encrypted copy
    if (!finished || process.exitCode() != 0)
        co_return TunnelResult::failure(QStringLiteral("wireguard /installtunnelservice failed"));
    co_return TunnelResult::success();
}

QCoro::Task<TunnelResult> WireguardWindowsTunnel::stopVpn()
{
    std::wstring error;
    const std::wstring name = m_name.toStdWString();
    if (!wintunnel::requestStop(name, &error))
        co_return TunnelResult::failure(QString::fromStdWString(error));
    for (int i = 0; i < 100; ++i) {
        const auto state = wintunnel::queryTunnelService(name);
        if (state == wintunnel::ServiceState::Stopped || state == wintunnel::ServiceState::Missing)
            break;
        co_await QCoro::sleepFor(100ms);
    }
    if (!wintunnel::deleteTunnelService(name, &error))
        co_return TunnelResult::failure(QString::fromStdWString(error));
    co_return TunnelResult::success();
}

QCoro::Task<std::optional<WireguardStage>> WireguardWindowsTunnel::stage()
{
    switch (wintunnel::queryTunnelService(m_name.toStdWString())) {
    case wintunnel::ServiceState::Running:
        co_return WireguardStage::connected;
    case wintunnel::ServiceState::StartPending:
        co_return WireguardStage::connecting;
    case wintunnel::ServiceState::StopPending:
        co_return WireguardStage::disconnecting;
    case wintunnel::ServiceState::Error:
        co_return std::nullopt;
    default:
        co_return WireguardStage::disconnected;
    }
}
