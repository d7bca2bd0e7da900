// End to end over a real WireGuard tunnel. Two network namespaces joined by
// a veth pair: in one the demo service, its VPS agent and the tunnel's
// server side (wireguard-go); in the other this test's client core. Needs
// root, wg-quick and WireGuard (kernel or wireguard-go); skipped otherwise.
// Everything the test makes is removed again, also when it fails.
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engines/icmp_probe.h"
#include "engines/linux/privileged_command.h"
#include "support/await.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

using namespace testing_support;

namespace {

bool run(const QStringList &command, QByteArray *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(15000) && p.exitCode() == 0;
    if (output)
        *output = p.readAll();
    return ok;
}

bool interfaceExists(const QString &name)
{
    // Asked through `ip` in this thread's namespace (sysfs shows another).
    return run({"ip", "link", "show", "dev", name});
}

} // namespace

class TestTunnelE2e : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the end-to-end tunnel test needs root (network namespaces, wg-quick)");
        if (findSystemProgram("wg-quick").isEmpty() || findSystemProgram("ip").isEmpty())
            QSKIP("wg-quick or ip is not installed");
        if (!QFileInfo::exists("/sys/module/wireguard") && findSystemProgram("wireguard-go").isEmpty())
            QSKIP("no WireGuard: neither the kernel module nor wireguard-go");
        devlog::setEchoToStderr(qEnvironmentVariableIsSet("BRONTAVIA_E2E_VERBOSE"));

        const int pid = ::getpid();
        m_serverNs = QStringLiteral("brt-s%1").arg(pid);
        m_clientNs = QStringLiteral("brt-c%1").arg(pid);
        const QString serverVeth = QStringLiteral("bes%1").arg(pid % 100000);
        const QString clientVeth = QStringLiteral("bec%1").arg(pid % 100000);
        const QString subnet = QStringLiteral("10.77.%1.").arg(1 + pid % 250);
        m_serverAddress = subnet + "1";
        m_madeNamespaces = true;

        QVERIFY(run({"ip", "netns", "add", m_serverNs}));
        QVERIFY(run({"ip", "netns", "add", m_clientNs}));
        QVERIFY(run({"ip", "link", "add", serverVeth, "netns", m_serverNs, "type", "veth", "peer", "name", clientVeth,
                     "netns", m_clientNs}));
        for (const auto &[ns, dev, address] :
             {std::tuple{m_serverNs, serverVeth, subnet + "1/24"}, std::tuple{m_clientNs, clientVeth, subnet + "2/24"}}) {
            QVERIFY(run({"ip", "-n", ns, "address", "add", address, "dev", dev}));
            QVERIFY(run({"ip", "-n", ns, "link", "set", dev, "up"}));
            QVERIFY(run({"ip", "-n", ns, "link", "set", "lo", "up"}));
        }

        // The demo service, its agent and the tunnel's server side.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start("ip", {"netns", "exec", m_serverNs, DEVSERVER, "--address", m_serverAddress, "--port", "8787",
                              "--agent-host", m_serverAddress, "--locations", "3", "--agent", m_serverAddress,
                              "--tunnel", m_dir.filePath("server")});
        QByteArray banner;
        QDeadlineTimer deadline(15000);
        while (!banner.contains("agent on") && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            banner += m_server.readAll();
        }
        QVERIFY2(banner.contains("agent on"), banner.constData());

        // From here on this thread (and what it starts) lives in the
        // client's namespace.
        m_homeNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int clientNs = ::open(qPrintable("/var/run/netns/" + m_clientNs), O_RDONLY | O_CLOEXEC);
        QVERIFY(m_homeNs >= 0 && clientNs >= 0);
        QCOMPARE(::setns(clientNs, CLONE_NEWNET), 0);
        ::close(clientNs);

        QDir().mkpath(m_dir.filePath("client"));
        devlog::setFile(m_dir.filePath("client/log.txt"));
        settings::overrideServiceBaseUrlForTesting(QStringLiteral("http://%1:8787/v1/").arg(m_serverAddress));
        m_store = std::make_unique<Store>(m_dir.filePath("client/store.json"), std::make_shared<MemoryVault>());
        QVERIFY(await(m_store->open()));
        QVERIFY(await(m_store->write(QString(keys::name), "e2e")));
        QVERIFY(await(m_store->write(QString(keys::password), "e2e-Pass-1")));
        m_vpn = std::make_unique<Vpncontroller>(*m_store, VpnEngines::platform(m_dir.filePath("client/tunnel")));
        QVERIFY(await(m_vpn->getServers()));
        QCOMPARE(m_vpn->serverResponse().servers.size(), 3);
        QVERIFY(await(m_vpn->initWireguard()));
        m_vpn->startGettingStage();
    }

    void connectPingDisconnect()
    {
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog()));
        QVERIFY(interfaceExists("Brontavia"));

        // A real echo crosses the tunnel to the peer's tunnel address.
        const auto roundTrip = await(icmpEcho(QStringLiteral("10.78.0.1")), 5000);
        QVERIFY(roundTrip.has_value());
        QVERIFY2(roundTrip->has_value(), "no echo reply through the tunnel");

        // The poll keeps mirroring the live tunnel.
        settle(1200);
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);

        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!interfaceExists("Brontavia"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("client/tunnel/Brontavia.conf")));
        settle(1200);
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    void changeCountryWhileConnected()
    {
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(await(m_vpn->changeCountry(1), 60000));
        QCOMPARE(m_vpn->selectedServerIndex(), 1);
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(interfaceExists("Brontavia"));
        QVERIFY(clientLog().contains("Disconnecting VPN before changing server"));

        // A tunnel that goes away underneath shows disconnected within a second.
        QVERIFY(run({"ip", "link", "delete", "dev", "Brontavia"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::disconnected, 2500);
    }

    void cleanupTestCase()
    {
        if (m_vpn) {
            await(m_vpn->disconnectWireguard(), 30000);
            settle(50);
        }
        m_vpn.reset();
        m_store.reset();
        if (m_homeNs >= 0) {
            ::setns(m_homeNs, CLONE_NEWNET);
            ::close(m_homeNs);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
        if (!m_madeNamespaces)
            return;
        for (const QString &ns : {m_serverNs, m_clientNs}) {
            QByteArray pids;
            run({"ip", "netns", "pids", ns}, &pids);
            for (const QByteArray &pid : pids.split('\n')) {
                if (pid.trimmed().toInt() > 0)
                    ::kill(pid.trimmed().toInt(), SIGKILL);
            }
            run({"ip", "netns", "delete", ns});
        }
    }

private:
    QString clientLog() const
    {
        QFile file(m_dir.filePath("client/log.txt"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir m_dir;
    QString m_serverNs;
    QString m_clientNs;
    QString m_serverAddress;
    bool m_madeNamespaces = false;
    int m_homeNs = -1;
    QProcess m_server;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Vpncontroller> m_vpn;
};

QTEST_GUILESS_MAIN(TestTunnelE2e)
#include "tst_tunnel_e2e.moc"
