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
#include "support/files.h"
#include "support/tunnel_lab.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace testing_support;

namespace {

bool interfaceExists(const QString &name)
{
    // Asked through `ip` in this thread's namespace (sysfs shows another).
    return runCommand({"ip", "link", "show", "dev", name});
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

        QString error;
        QVERIFY2(m_lab.setUp(QStringLiteral(DEVSERVER), m_dir.path(), &error), qPrintable(error));
        // From here on this thread (and what it starts) lives in the
        // client's namespace.
        QVERIFY(m_lab.enterClient());

        QDir().mkpath(m_dir.filePath("client"));
        devlog::setFile(m_dir.filePath("client/log.txt"));
        settings::overrideServiceBaseUrlForTesting(m_lab.serviceBaseUrl());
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
        QVERIFY(runCommand({"ip", "link", "delete", "dev", "Brontavia"}));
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
        m_lab.tearDown();
    }

private:
    QString clientLog() const { return readTextFile(m_dir.filePath("client/log.txt")); }

    QTemporaryDir m_dir;
    TunnelLab m_lab;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Vpncontroller> m_vpn;
};

QTEST_GUILESS_MAIN(TestTunnelE2e)
#include "tst_tunnel_e2e.moc"
