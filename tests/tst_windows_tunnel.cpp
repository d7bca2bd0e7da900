// The WireGuard for Windows backend against the real service control
// manager: a stand-in wireguard.exe installs a small service of its own
// under the tunnel service's name; the backend reads its state, stops it
// and deletes it.
#include "engines/windows/tunnel_service_win32.h"
#include "engines/windows/wireguard_windows_tunnel.h"
#include "support/await.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using testing_support::await;

namespace {
// Initialization, state queries and cleanup all use this one name, so they address the same
// service.
const QString kName = QStringLiteral("BrontaviaTest");

// Must stay parseable: the tests dereference the result of WireguardConfig::parse on this text
// without checking it.
QString goodConfig()
{
    return QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                          "Address = 10.78.0.2/32\n\n[Peer]\n"
                          "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                          "Endpoint = 127.0.0.1:51820\nAllowedIPs = 10.78.0.0/24\n");
}

// Asks the service manager without going through the backend, so a test can check the backend's
// reported stage against it.
wintunnel::ServiceState serviceState() { return wintunnel::queryTunnelService(kName.toStdWString()); }

// Folds two kinds of absence into one: no answer from await and an answer that holds no stage both
// give nullopt, which equals no stage in a comparison.
std::optional<WireguardStage> stageOf(WireguardWindowsTunnel &tunnel)
{
    const auto stage = await(tunnel.stage());
    return stage ? *stage : std::nullopt;
}
} // namespace

class TestWindowsTunnel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, so every test gets an empty directory and a
    // newly initialized backend.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_tunnel = std::make_unique<WireguardWindowsTunnel>(m_dir->filePath("tunnel"), QStringLiteral(FAKE_WIREGUARD));
        const auto result = await(m_tunnel->initialize(kName));
        QVERIFY(result && result->ok());
    }
    void cleanup()
    {
        // Runs after failed tests too, when a service may still be installed. Stop comes before
        // delete because Windows only marks a running service for deletion. Errors are ignored,
        // since usually nothing is left to remove.
        std::wstring error;
        wintunnel::requestStop(kName.toStdWString(), &error);
        wintunnel::deleteTunnelService(kName.toStdWString(), &error);
        // The backend goes first, as it was given a path inside the directory.
        m_tunnel.reset();
        m_dir.reset();
    }

    void startRunsTheServiceAndStopRemovesIt()
    {
        QCOMPARE(serviceState(), wintunnel::ServiceState::Missing);
        QCOMPARE(stageOf(*m_tunnel), WireguardStage::disconnected);

        const auto started = await(m_tunnel->startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                      QStringLiteral("com.brontavia.wireguard")));
        QVERIFY2(started && started->ok(), started ? qPrintable(started->error()) : "no answer");
        // Polled, because the service may still be starting when startVpn answers.
        QTRY_COMPARE(stageOf(*m_tunnel), WireguardStage::connected);
        // The service keeps its own copy; the file with the private key goes.
        QVERIFY(QDir(m_dir->filePath("tunnel")).isEmpty());

        const auto stopped = await(m_tunnel->stopVpn());
        QVERIFY2(stopped && stopped->ok(), stopped ? qPrintable(stopped->error()) : "no answer");
        // Windows drops a deleted service only once it has stopped and its last handle is closed,
        // so Missing can lag behind the answer.
        QTRY_COMPARE(serviceState(), wintunnel::ServiceState::Missing);
        QCOMPARE(stageOf(*m_tunnel), WireguardStage::disconnected);
    }

    // Stopping with no tunnel installed is not an error.
    void stopWithoutATunnel()
    {
        const auto stopped = await(m_tunnel->stopVpn());
        QVERIFY(stopped && stopped->ok());
    }

    // wireguard.exe refusing the file is a failed start.
    void installerFailureIsAFailedStart()
    {
        qputenv("FAKE_WIREGUARD_REFUSE", "1");
        const auto started = await(m_tunnel->startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                      QStringLiteral("com.brontavia.wireguard")));
        // Unset before the checks: a failing QVERIFY returns at once and would leave the refusal
        // on for later tests.
        qunsetenv("FAKE_WIREGUARD_REFUSE");
        QVERIFY(started && !started->ok());
        QCOMPARE(started->error(), QStringLiteral("wireguard /installtunnelservice failed"));
        QCOMPARE(serviceState(), wintunnel::ServiceState::Missing);
    }

    void missingWireguardIsReported()
    {
        QTemporaryDir dir;
        // No executable path is passed here, unlike in init, so the backend has to search for one.
        // The empty PATH and a ProgramFiles pointing at an empty directory leave it nothing to
        // find. Both changes last for the rest of the process, so a test placed after this one
        // would inherit them.
        WireguardWindowsTunnel tunnel(dir.filePath("tunnel"));
        qputenv("PATH", "");
        qputenv("ProgramFiles", dir.path().toUtf8());
        const auto result = await(tunnel.initialize(kName));
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error(), QStringLiteral("WireGuard for Windows is not installed"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WireguardWindowsTunnel> m_tunnel;
};

QTEST_GUILESS_MAIN(TestWindowsTunnel)
#include "tst_windows_tunnel.moc"
