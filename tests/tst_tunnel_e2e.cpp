// End to end over a real WireGuard tunnel. Two network namespaces joined by
// a veth pair: in one the demo service, its VPS agent and the tunnel's
// server side (wireguard-go); in the other this test's client core. Needs
// root, wg-quick and WireGuard (kernel or wireguard-go); skipped otherwise.
// Everything the test makes is removed again, also when it fails.
#include "app/main_window.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/controller_registry.h"
#include "core/build_settings.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engines/icmp_probe.h"
#include "support/system_programs.h"
#include "engines/linux/wg_quick_tunnel.h"
#include "support/await.h"
#include "support/files.h"
#include "support/tunnel_lab.h"
#include "ui/navigation/window_navigator.h"
#include "ui/screens/screen_factory.h"
#include "ui/theme.h"
#include "ui/widgets/power_button.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

using namespace testing_support;

namespace {

// An echo reply came from the host within a few seconds.
bool echoes(const QString &host)
{
    const auto roundTrip = await(icmpEcho(host), 8000);
    return roundTrip && roundTrip->has_value();
}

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
        QVERIFY(m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path()));

        QDir().mkpath(m_dir.filePath("client"));
        devlog::setFile(m_dir.filePath("client/log.txt"));
        settings::overrideServiceBaseUrlForTesting(m_lab.serviceBaseUrl());
        m_store = std::make_unique<Store>(m_dir.filePath("client/store.json"), std::make_shared<MemoryVault>());
        QVERIFY(await(m_store->open()));
        QVERIFY(await(m_store->write(QString(keys::name), "e2e")));
        QVERIFY(await(m_store->write(QString(keys::password), "e2e-Pass-1")));
        VpnEngines engines = VpnEngines::platform(m_dir.filePath("client/tunnel"));
        engines.wireguard = std::make_unique<WgQuickTunnel>(TunnelServiceClient(m_service.socketPath));
        m_vpn = ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(*m_store, std::move(engines)));
        m_auth = std::make_unique<AuthController>(*m_store, *m_vpn);
        QVERIFY(await(m_vpn->catalogue().getServers()));
        QCOMPARE(m_vpn->catalogue().serverResponse().servers.size(), 3);
        QVERIFY(await(m_vpn->connection().initWireguard()));
        m_vpn->connection().startGettingStage();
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

        // A tunnel that goes away underneath is noticed within a second and
        // comes back by itself.
        QVERIFY(runCommand({"ip", "link", "delete", "dev", "Brontavia"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connecting, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connected, 60000);
        QVERIFY(interfaceExists("Brontavia"));
        QVERIFY(clientLog().contains("Reconnecting: the tunnel went down without a disconnect"));
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    // The host goes silent: its side drops every UDP packet to the client,
    // while the client keeps sending into the tunnel: a datagram every half
    // second, one every four and a half seconds, or a burst of three and
    // then six seconds of nothing, as real traffic pauses. With the client's
    // own timing, as it ships, the host is suspected within about 15 s and
    // confirmed within about 30 s, and the tunnel is back within about 15 s
    // of the host answering again; the kill switch blocks everything else all
    // the while. Before that (in the first row), an idle tunnel draws no
    // suspicion for two minutes.
    void hostGoesSilentAndComesBack_data()
    {
        QTest::addColumn<int>("everyTicks"); // of 100 ms: when a datagram goes, or a burst begins
        QTest::addColumn<int>("burst");      // datagrams a tick apart from then on
        QTest::addRow("a datagram every half second") << 5 << 1;
        QTest::addRow("a datagram every 4.5 s") << 45 << 1;
        QTest::addRow("a burst of three, then 6 s of nothing") << 63 << 3;
    }
    void hostGoesSilentAndComesBack()
    {
        QFETCH(int, everyTicks);
        QFETCH(int, burst);
        if (qEnvironmentVariableIsSet("BRONTAVIA_SKIP_LONG_WAITS"))
            QSKIP("watches an idle tunnel for two minutes; run in the suite's first pass");
        using namespace std::chrono_literals;
        const QStringList inServer{"ip", "netns", "exec", m_lab.serverNs, "nft"};
        // Whatever happens here, the tests after it find the lab open.
        const auto reopen = qScopeGuard([&] {
            runCommand(inServer + QStringList{"delete", "table", "inet", "lab_silence"});
            disconnectAndSwitchOff();
        });
        QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
        QVERIFY(m_vpn->connection().killSwitchEnabled());
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));

        // What the log says of this row is what comes after what it said before.
        const auto said = [&](const char *line) { return clientLog().count(QString::fromLatin1(line)); };
        const qsizetype suspectedBefore = said("The host may be gone");
        const qsizetype confirmedBefore = said("Reconnecting: the host stopped answering");
        const qsizetype triedBefore = said("Reconnect try 1 ");
        const qsizetype restoredBefore = said("Connection restored to ");
        if (QTest::currentDataTag() == QByteArray("a datagram every half second")) {
            QTest::qWait(120000);
            QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
            const QStringList suspicions = clientLog().split(u'\n').filter(QStringLiteral("The host may be gone"));
            QVERIFY2(suspicions.isEmpty(), qPrintable(suspicions.join(u'\n')));
        }

        // The user's traffic into the tunnel (the host's discard port; its
        // "unreachable" comes back while it answers).
        QUdpSocket traffic;
        QTimer sending;
        int tick = 0;
        QElapsedTimer outage;
        QElapsedTimer firstUnanswered; // from the first datagram after the drop
        connect(&sending, &QTimer::timeout, &traffic, [&] {
            if (tick++ % everyTicks >= burst)
                return;
            // 84 bytes in the tunnel, as a ping is.
            traffic.writeDatagram(QByteArray(56, 'x'), QHostAddress(QStringLiteral("10.78.0.1")), 9);
            if (outage.isValid() && !firstUnanswered.isValid())
                firstUnanswered.start();
        });
        sending.start(100ms);

        QVERIFY(runCommand(inServer + QStringList{"add", "table", "inet", "lab_silence"}));
        QVERIFY(runCommand(inServer + QStringList{"add", "chain", "inet", "lab_silence", "out",
                                                  "{ type filter hook output priority 0; policy accept; }"}));
        QVERIFY(runCommand(inServer + QStringList{"add", "rule", "inet", "lab_silence", "out", "ip", "daddr",
                                                  m_lab.subnet + "2", "meta", "l4proto", "udp", "drop"}));
        outage.start();
        QTRY_VERIFY_WITH_TIMEOUT(said("The host may be gone") > suspectedBefore, 60000);
        const double suspected = outage.elapsed() / 1000.0;
        const double suspectedAfterSending = firstUnanswered.elapsed() / 1000.0;
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connecting, 60000);
        const double confirmed = outage.elapsed() / 1000.0;
        QVERIFY2(said("Reconnecting: the host stopped answering") > confirmedBefore, qPrintable(clientLog()));

        // Nothing leaves outside the tunnel while it is being raised again.
        QTRY_VERIFY_WITH_TIMEOUT(said("Reconnect try 1 ") > triedBefore, 60000);
        QVERIFY(!echoes(m_lab.serverAddress));
        QByteArray rules;
        QVERIFY(runCommand({"nft", "list", "table", "inet", "brontavia"}, &rules));
        qInfo().noquote() << "the kill switch while reconnecting:\n" + QString::fromUtf8(rules);
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connecting);

        QVERIFY(runCommand(inServer + QStringList{"delete", "table", "inet", "lab_silence"}));
        QElapsedTimer lifted;
        lifted.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connected, 120000);
        const double restored = lifted.elapsed() / 1000.0;
        sending.stop();
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
        QVERIFY(said("Connection restored to ") > restoredBefore);
        qInfo().noquote() << QStringLiteral("silent host (%4): suspected %1 s (%5 s after the first datagram it "
                                            "left unanswered), confirmed %2 s after the drop began; "
                                            "tunnel back %3 s after it was lifted")
                                 .arg(suspected, 0, 'f', 1)
                                 .arg(confirmed, 0, 'f', 1)
                                 .arg(restored, 0, 'f', 1)
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(suspectedAfterSending, 0, 'f', 1);
        // The marks are 15, 30 and 15 s; a loaded machine gets some room.
        QVERIFY2(suspected <= 25 && confirmed <= 45 && restored <= 30, "far slower than the client's timing allows");

        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
        QVERIFY(!m_vpn->connection().killSwitchEnabled());
        QVERIFY(!runCommand({"nft", "list", "table", "inet", "brontavia"}));
    }

    // A firewall service's restart flushes the whole ruleset (Debian's
    // nftables.service does on every start and reload). With the switch
    // on, the tunnel service sees its rules gone and puts them back at once,
    // and the window stays connected.
    void flushedRulesArePutBack()
    {
        using namespace std::chrono_literals;
        // The window's own health check would put the rules back too when
        // it happens to ask first (a loaded machine delays the service's
        // notice): here the service is left to do it alone.
        tunnelwatch::Timing timing;
        timing.checkEvery = 1h;
        m_vpn->connection().setReconnectTiming(timing);
        const auto reopen = qScopeGuard([&] { disconnectAndSwitchOff(); });
        QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(!echoes(m_lab.serverAddress));

        const auto putBack = [this] {
            return readTextFile(m_service.logPath).count("The kill switch's rules were gone or changed: put back");
        };
        const qsizetype before = putBack();
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        // Back at once (tens of milliseconds on an idle machine, as
        // tst_tunnel_helper reports); the bound only keeps a loaded machine
        // from failing the case. The service's line is the sign it is done:
        // the table shows up a moment before the service has noted it.
        QTRY_VERIFY_WITH_TIMEOUT(putBack() > before, 15000);
        QVERIFY(runCommand({"nft", "list", "table", "inet", "brontavia"}));
        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
    }

    // A location change with the switch on sends nothing in the clear. A
    // datagram goes to the outside link every 50 ms all through the change;
    // the server side counts what arrives.
    void locationChangeLeaksNothing()
    {
        const QStringList inServer{"ip", "netns", "exec", m_lab.serverNs, "nft"};
        const auto reopen = qScopeGuard([&] {
            runCommand(inServer + QStringList{"delete", "table", "inet", "lab_count"});
            disconnectAndSwitchOff();
        });
        QVERIFY(runCommand(inServer + QStringList{"add", "table", "inet", "lab_count"}));
        QVERIFY(runCommand(inServer + QStringList{"add", "chain", "inet", "lab_count", "in",
                                                  "{ type filter hook input priority 0; policy accept; }"}));
        QVERIFY(runCommand(inServer + QStringList{"add", "rule", "inet", "lab_count", "in", "udp", "dport", "9",
                                                  "counter"}));
        const auto arrived = [&] {
            QByteArray listed;
            runCommand(inServer + QStringList{"list", "table", "inet", "lab_count"}, &listed);
            const QRegularExpressionMatch count = QRegularExpression("packets (\\d+)").match(QString::fromLatin1(listed));
            return count.hasMatch() ? count.captured(1).toInt() : -1;
        };
        QUdpSocket sender;
        const auto send = [&] { sender.writeDatagram("leak?", QHostAddress(m_lab.serverAddress), 9); };
        send();
        QTRY_COMPARE_WITH_TIMEOUT(arrived(), 1, 2000); // the count sees what gets out

        QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        const int target = (m_vpn->selectedServerIndex() + 1) % 3;
        QTimer every50ms;
        int sent = 0;
        connect(&every50ms, &QTimer::timeout, this, [&] {
            send();
            ++sent;
        });
        every50ms.start(50);
        QVERIFY(await(m_vpn->changeCountry(target), 60000));
        every50ms.stop();
        QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog()));
        QCOMPARE(m_vpn->selectedServerIndex(), target);
        QVERIFY(clientLog().contains("Changing server behind the kill switch"));
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
        QVERIFY2(sent > 10, qPrintable(QString::number(sent))); // the change took its time
        QCOMPARE(arrived(), 1);
        qInfo().noquote() << QStringLiteral("location change behind the kill switch: %1 datagrams sent, none arrived")
                                 .arg(sent);
    }

    // The whole road with a distinctive password; afterwards no file the
    // client wrote or left behind holds the password, the token or the
    // tunnel's private key.
    void secretsAudit()
    {
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        const QString password = QStringLiteral("Zq8!audit-Pw-7731");
        QVERIFY(await(m_store->write(QString(keys::userConsent), true)));
        m_auth->setUsernameText(QStringLiteral("Audit User"));
        m_auth->setEmailText(QStringLiteral("audit@brontavia.test"));
        m_auth->setPasswordText(password);
        QVERIFY(await(m_auth->registerUser()));
        QVERIFY(await(m_auth->loginUser()));
        const Json token = m_store->read(QString(keys::token));
        QVERIFY(token.is_string());
        QTRY_VERIFY(!m_vpn->documents().tosText().isEmpty()); // the post-login fetch has ended

        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::connected);
        const QString config = fromStd(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>());
        const QString privateKey = config.section(QStringLiteral("PrivateKey = "), 1).section(u'\n', 0, 0);
        QCOMPARE(privateKey.size(), 44);
        QVERIFY(await(m_vpn->report().sendServerReport(QStringLiteral("Other"), QStringLiteral("audit"), 1, 10)));
        m_auth->setEmailText(QStringLiteral("audit@brontavia.test"));
        m_auth->setSubjectText(QStringLiteral("Audit"));
        m_auth->setMessageText(QStringLiteral("All good"));
        QVERIFY(await(m_auth->sendFeedback()));
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(await(m_auth->logout()));
        QVERIFY(await(m_store->flushed()));
        settle(200);

        const QStringList secrets{password, fromStd(token.get<std::string>()), privateKey};
        QStringList looked;
        const auto audit = [&](const QString &path) {
            const QFileInfo info(path);
            if (!info.isFile() || info.size() > 16 * 1024 * 1024 || path.startsWith(m_dir.filePath("server")))
                return;
            const QString content = readTextFile(path);
            for (const QString &secret : secrets)
                QVERIFY2(!content.contains(secret), qPrintable(path));
            looked << path;
        };
        QDirIterator client(m_dir.filePath("client"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (client.hasNext())
            audit(client.next());
        // Temporary files anyone made during the road.
        QDirIterator temp(QDir::tempPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext()) {
            const QString path = temp.next();
            if (QFileInfo(path).lastModified() >= started)
                audit(path);
        }
        QVERIFY(looked.contains(m_dir.filePath("client/store.json")));
        QVERIFY(looked.contains(m_dir.filePath("client/log.txt")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("client/tunnel/Brontavia.conf")));
    }

    // The road a user takes, through the real window: consent, login,
    // connect, another location, the report, feedback, the documents and
    // logout, with the real tunnel underneath.
    void windowRoad()
    {
        QVERIFY(await(m_store->remove(QString(keys::userConsent))));
        ControllerRegistry::instance().put(std::make_unique<AuthController>(*m_store, *m_vpn));
        MainWindow window;
        WindowNavigator navigation(&window, window.pages(), &createScreen);
        window.show();
        const auto current = [&] { return navigation.currentScreen() ? navigation.currentScreen()->objectName() : QString(); };
        // Presses the visible button with this text or name, waiting a
        // moment for a screen that is still being shown.
        const auto tap = [&](const QString &text) {
            QDeadlineTimer deadline(3000);
            do {
                for (auto *button : window.findChildren<QAbstractButton *>()) {
                    if (button->isVisible() && (button->text() == text || button->accessibleName() == text)) {
                        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
                        return true;
                    }
                }
                settle(20);
            } while (!deadline.hasExpired());
            return false;
        };

        navigation.replaceAll(QStringLiteral("Splash"));
        QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("UserConsentScreen"), 10000);
        QVERIFY(tap(QStringLiteral("I agree to the User Consent Policy and acknowledge that I have read and understood it.")));
        QVERIFY(tap(QStringLiteral("Continue")));
        QTRY_COMPARE(current(), QStringLiteral("Login"));
        auto *login = navigation.currentScreen();
        QTest::keyClicks(login->findChildren<QLineEdit *>().at(0), QStringLiteral("demo@brontavia.test"));
        QTest::keyClicks(login->findChildren<QLineEdit *>().at(1), QStringLiteral("demo-password-2024"));
        QVERIFY(tap(QStringLiteral("Login")));
        QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("Bottomnav"), 10000);

        QVERIFY(tap(QStringLiteral("Connect")));
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connected, 60000);
        QTRY_COMPARE(window.findChild<PowerButton *>()->label(), QStringLiteral("Disconnect"));
        QVERIFY(interfaceExists("Brontavia"));

        QVERIFY(tap(QStringLiteral("Server")));
        auto *list = window.findChild<QListView *>(QStringLiteral("serverList"));
        QVERIFY(list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).topLeft() + QPoint(60, 20));
        QTRY_COMPARE(m_vpn->tabIndex(), 0);
        // The change is over when the tunnel goes to the new place; the steps
        // in between may pass quicker than a look at them.
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connection().currentHost().location, 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connected, 60000);
        QCOMPARE(m_vpn->selectedServerIndex(), 1);

        QVERIFY(tap(QStringLiteral("Settings")));
        QVERIFY(tap(QStringLiteral("Server Report")));
        QCOMPARE(current(), QStringLiteral("Serverreport"));
        QVERIFY(tap(QStringLiteral("Select Server")));
        auto *sheetList = window.findChild<QListView *>(QStringLiteral("sheetList"));
        QTest::mouseClick(sheetList->viewport(), Qt::LeftButton, {}, sheetList->visualRect(sheetList->model()->index(0, 0)).topLeft() + QPoint(60, 20));
        window.findChild<QComboBox *>(QStringLiteral("issueType"))->setCurrentIndex(1);
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("noteInput")), QStringLiteral("slow at night"));
        QVERIFY(tap(QStringLiteral("Submit Report")));
        QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("Bottomnav"), 10000);
        QVERIFY(clientLog().contains("Server report sent successfully"));

        QVERIFY(tap(QStringLiteral("Send Feedback")));
        auto *feedback = navigation.currentScreen();
        QTest::keyClicks(feedback->findChildren<QLineEdit *>().at(0), QStringLiteral("demo@brontavia.test"));
        QTest::keyClicks(feedback->findChildren<QLineEdit *>().at(1), QStringLiteral("Road test"));
        QTest::keyClicks(feedback->findChild<QPlainTextEdit *>(), QStringLiteral("All good"));
        QVERIFY(tap(QStringLiteral("Submit")));
        QTRY_COMPARE_WITH_TIMEOUT(navigation.currentSnackBar() ? navigation.currentSnackBar()->message() : QString(),
                                  QStringLiteral("Feedback submitted successfully"), 10000);
        // Back steps close the messages still showing, then the screen.
        for (int step = 0; step < 4 && current() != QLatin1String("Bottomnav"); ++step)
            navigation.back();
        QCOMPARE(current(), QStringLiteral("Bottomnav"));
        for (const QString &document : {QStringLiteral("Privacy Policy"), QStringLiteral("Terms of Service")}) {
            QVERIFY(tap(document));
            auto *view = navigation.currentScreen()->findChild<QTextBrowser *>();
            QTRY_VERIFY(view->isVisible());
            QVERIFY(!view->toPlainText().isEmpty());
            QVERIFY(tap(QStringLiteral("Back")));
        }

        QVERIFY(tap(QStringLiteral("Logout")));
        auto *confirm = window.findChild<QPushButton *>(QStringLiteral("logoutButton"));
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(current(), QStringLiteral("Login"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::disconnected, 30000);
        QVERIFY(!interfaceExists("Brontavia"));
        QVERIFY(m_store->read(QString(keys::token)).is_null());
    }

    void cleanupTestCase()
    {
        if (m_vpn) {
            await(m_vpn->connection().disconnectWireguard(), 30000);
            settle(50);
        }
        m_auth.reset();
        if (m_vpn) {
            settle(50);
        }
        ControllerRegistry::instance().clear();
        m_vpn = nullptr;
        m_store.reset();
        m_service.stop();
        m_lab.tearDown();
    }

private:
    // What a lab case leaves for the next: no tunnel, no kill switch.
    void disconnectAndSwitchOff()
    {
        if (m_vpn->connectRequested())
            await(m_vpn->toggleVpn(), 60000);
        if (m_vpn->connection().killSwitchEnabled())
            await(m_vpn->connection().toggleKillSwitchState());
    }

    QString clientLog() const { return readLogFile(m_dir.filePath("client/log.txt")); }

    QTemporaryDir m_dir;
    TunnelLab m_lab;
    TunnelServiceRun m_service;
    std::unique_ptr<Store> m_store;
    Vpncontroller *m_vpn = nullptr;
    std::unique_ptr<AuthController> m_auth;
};

static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestTunnelE2e test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_tunnel_e2e.moc"
