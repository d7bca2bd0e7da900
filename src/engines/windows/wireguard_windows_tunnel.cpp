#include "engines/windows/wireguard_windows_tunnel.h"

#include "engines/windows/tunnel_service_win32.h"
#include "engines/wireguard_config.h"

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace std::chrono_literals;

WireguardWindowsTunnel::WireguardWindowsTunnel(QString workDir, QString wireguardExe)
    : m_workDir(std::move(workDir)), m_wireguardExe(std::move(wireguardExe))
{
}

QString WireguardWindowsTunnel::configPath() const
{
    // WireGuard for Windows names the tunnel after the file.
    return m_workDir + u'/' + m_name + QStringLiteral(".conf");
}

QCoro::Task<Result<>> WireguardWindowsTunnel::initialize(QString interfaceName)
{
    m_name = interfaceName;
    QDir().mkpath(m_workDir);
    if (m_wireguardExe.isEmpty()) {
        const QString installed = qEnvironmentVariable("ProgramFiles") + QStringLiteral("/WireGuard");
        m_wireguardExe = QStandardPaths::findExecutable(QStringLiteral("wireguard"));
        if (m_wireguardExe.isEmpty())
            m_wireguardExe = QStandardPaths::findExecutable(QStringLiteral("wireguard"), {installed});
    }
    if (m_wireguardExe.isEmpty())
        co_return failure(QStringLiteral("WireGuard for Windows is not installed"));
    co_return success();
}

QCoro::Task<Result<>> WireguardWindowsTunnel::startVpn(QString serverAddress, WireguardConfig config, QString tunnelId)
{
    Q_UNUSED(serverAddress);
    Q_UNUSED(tunnelId);
    if (m_wireguardExe.isEmpty())
        co_return failure(QStringLiteral("WireGuard for Windows is not installed"));
    // The service keeps its own encrypted copy: ours lives only while the
    // service is installed.
    const QString path = configPath();
    const auto removeFile = qScopeGuard([path] { QFile::remove(path); });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toText().toUtf8()) < 0)
        co_return failure(QStringLiteral("cannot write the tunnel configuration"));
    file.close();

    const QStringList arguments{QStringLiteral("/installtunnelservice"), QDir::toNativeSeparators(path)};
    QProcess process;
    const bool started = co_await qCoro(process).start(m_wireguardExe, arguments);
    const bool finished = started && co_await qCoro(process).waitForFinished(30s);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return failure(QStringLiteral("wireguard /installtunnelservice failed"));
    co_return success();
}

QCoro::Task<Result<>> WireguardWindowsTunnel::stopVpn()
{
    std::wstring error;
    const std::wstring name = m_name.toStdWString();
    if (!wintunnel::requestStop(name, &error))
        co_return failure(QString::fromStdWString(error));
    for (int i = 0; i < 100; ++i) {
        const auto state = wintunnel::queryTunnelService(name);
        if (state == wintunnel::ServiceState::Stopped || state == wintunnel::ServiceState::Missing)
            break;
        co_await QCoro::sleepFor(100ms);
    }
    if (!wintunnel::deleteTunnelService(name, &error))
        co_return failure(QString::fromStdWString(error));
    co_return success();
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
