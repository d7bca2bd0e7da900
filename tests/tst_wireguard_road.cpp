// The WireGuard road: provisioning, the configuration fetch with its
// retries and fallback, the tunnel start, and a disconnect in between.
// The agent is the demo agent; the tunnel service records what it is asked.
#include "core/build_settings.h"
#include "core/notifications.h"
#include "support/catalogue_builder.h"
#include "support/connection_fixture.h"
#include "tunnel_protocol/tunnel_request.h"
#include "support/suite_main.h"

using namespace testing_support;

namespace {
const QString kAgent = QStringLiteral("127.0.72.1");
// Searched for in the log after a connect, so it has to stay a string that no ordinary log line
// would contain.
const QString kPassword = QStringLiteral("road-Pass-42");

// A stored value that is not a JSON string comes back as an empty QString. A check for "not empty"
// therefore covers the type as well, while an empty result does not tell why there was no text.
QString storedText(Store &store, QLatin1StringView key)
{
    const Json value = store.read(QString(key));
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}
} // namespace

// Lets the enum travel in a QVariant, which is how QTest carries the "kind" column from addColumn
// to QFETCH. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(tunnel::Outcome)

class TestWireguardRoad : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole class: the agent started here serves every test, while init() renews
    // the rest of the state before each test function and each data row.
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        // The delays used below depend on this scale: 20 s x 0.05 = 1 s, so the 1500 ms row runs
        // into the time-out while the 150 ms of disconnectDuringTheFetch stays well inside it.
        // Another factor must keep both true.
        settings::overrideTimeoutScaleForTesting(0.05); // the 20 s configuration wait becomes 1 s
        QVERIFY(m_fx.startAgent());
    }
    void init()
    {
        m_fx.reset();
        m_fx.setCredentials(QStringLiteral("alice"), kPassword);
        // One location with the agent as its server, so that toggleVpn(), which is given no
        // address, ends up at the demo agent.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}})}));
        await(m_fx.vpn->connection().initWireguard());
    }
    // QTest calls this after a failed test too, so a test that returns early from a QVERIFY still
    // gets its fixture finished.
    void cleanup() { m_fx.finish(); }

    void pressingConnectRaisesTheTunnel()
    {
        // Counted from here because init() may already have saved something; only the difference
        // belongs to the press.
        const int savesBefore = m_fx.store->saveCount();
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // The start time, the configuration with what the agent said of it
        // (five keys, saved as one), the fallback: not a save per key.
        const int saves = m_fx.store->saveCount() - savesBefore;
        // An upper bound and not an exact count: saves that get merged still pass, while one save
        // for each of the five keys would not.
        QVERIFY2(saves <= 3, qPrintable(QString::number(saves)));
        QVERIFY(!m_fx.vpn->isConnecting());
        QVERIFY(m_fx.vpn->connectRequested());
        // The whole list is compared, so this also fails on a second start, a stray stop or a
        // start before the initialisation.
        QCOMPARE(m_fx.probe.calls,
                 QStringList({"initialize Brontavia", "start 127.0.72.1 com.brontavia.wireguard"}));
        QVERIFY(m_fx.probe.lastConfig.startsWith("[Interface]\nPrivateKey = "));

        Store &store = *m_fx.store;
        QCOMPARE(storedText(store, keys::currentWireguardConfig), m_fx.probe.lastConfig);
        // A successful connect stores the same text twice: as the current configuration and as the
        // one a later connect to this host can fall back on.
        QCOMPARE(storedText(store, keys::fallbackWireguardConfig), m_fx.probe.lastConfig);
        QCOMPARE(storedText(store, keys::currentWireguardClient), QStringLiteral("alice_windows"));
        QVERIFY(storedText(store, keys::currentWireguardIp).startsWith("10.78.0."));
        QVERIFY(!storedText(store, keys::currentWireguardQr).isEmpty());
        QCOMPARE(storedText(store, keys::currentWireguardServerUrl), m_fx.baseUrl());
        QVERIFY(storedText(store, keys::connectTime).contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")));
        // Exact and in order: the registration comes first, then the configuration request. A
        // retry or a ruinvps call would add an entry and fail here, although the tunnel would
        // still come up.
        QCOMPARE(m_fx.agent->paths(), QStringList({"POST /api/clients/generate", "POST /api/openvpn/clients/alice_windows",
                                                   "GET /api/clients/alice_windows"}));
        const QString log = m_fx.log();
        QVERIFY(log.contains("WireGuard VPN connected successfully"));
        QVERIFY(!log.contains(kPassword));
        // Cuts the key out of the configuration: section('\n', 1, 1) is the line after
        // "[Interface]", and what follows its first " = " is the key. The "=" that ends the base64
        // text has no spaces around it and stays. An empty result could not pass unnoticed, since
        // every log contains the empty string.
        QVERIFY2(!log.contains(m_fx.probe.lastConfig.section('\n', 1, 1).section(" = ", 1)), "the private key reached the log");

        // The latency run started after the connect attempt.
        settle(20);
        // One entry means one latency run, and it went to the agent's own address.
        QCOMPARE(m_fx.probe.echoHosts, QStringList{kAgent});

        // The second press takes the tunnel down and forgets the start time.
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!m_fx.vpn->connectRequested());
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("stop"));
        QVERIFY(!m_fx.store->contains(QString(keys::connectTime)));
    }

    // A keychain slow to answer holds neither the press nor the tunnel: the
    // configuration is the store's at once and reaches its file and the
    // keychain while the tunnel is up.
    void aSlowKeychainDoesNotHoldTheConnectBack()
    {
        // Keychain writes hang from here on, until the flag is cleared further down.
        m_fx.vault->holdWrites = true;
        QVERIFY2(await(m_fx.vpn->toggleVpn(), 5000), "the press waited on the keychain");
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // Shows that the write really was held back; without this the test would prove nothing if
        // the keychain had answered in time.
        QVERIFY(!m_fx.vault->entries.contains(QString(keys::currentWireguardConfig)));
        QCOMPARE(storedText(*m_fx.store, keys::currentWireguardConfig), m_fx.probe.lastConfig);

        // Releases the held writes; settle() then gives them time to reach the keychain and the
        // file before both are read again.
        m_fx.vault->holdWrites = false;
        settle(200);
        // A second store on the same file and keychain sees only what was written out, not what
        // the first one holds in memory.
        Store reopened(m_fx.dir->filePath("store.json"), m_fx.vault);
        QVERIFY(await(reopened.open()));
        for (const QLatin1StringView key : {keys::currentWireguardConfig, keys::fallbackWireguardConfig})
            QCOMPARE(storedText(reopened, key), m_fx.probe.lastConfig);
        QCOMPARE(storedText(reopened, keys::currentWireguardClient), QStringLiteral("alice_windows"));
        QCOMPARE(storedText(reopened, keys::currentWireguardServerUrl), m_fx.baseUrl());
    }

    // Each row switches the agent (or the domain) and says how the connect
    // ends and which line the log shows.
    void configurationPaths_data()
    {
        // The order of the columns is the order of the values in each row. A configStatus of 0, an
        // empty missingClient and a delayMs of 0 leave the agent's answer as it normally is.
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("emptyConfig");
        QTest::addColumn<int>("configStatus");
        QTest::addColumn<QString>("missingClient");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("fallbackFrom"); // the host the stored fallback came from
        QTest::addColumn<QString>("startedWith");  // the configuration the tunnel got; "" none
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("ruinvpsCalled");
        const QString none;
        const QString fallback = QStringLiteral("fallback");
        const QString fromAgent = QStringLiteral("agent");

        // An empty configuration takes the same way as a 404: ruinvps is asked first, and the
        // stored fallback is used only when the second answer is empty too.
        QTest::addRow("empty config, stored fallback used") << kAgent << true << 0 << none << 0 << kAgent << fallback
                                                            << "Using fallback WireGuard config" << true;
        QTest::addRow("empty config, no fallback") << kAgent << true << 0 << none << 0 << none << none
                                                   << "Error connecting WireGuard: Exception: Empty WireGuard configuration" << true;
        // Another host's configuration would connect somewhere the user did
        // not choose.
        QTest::addRow("empty config, fallback of another host") << kAgent << true << 0 << none << 0 << "127.0.72.9" << none
                                                                << "Error connecting WireGuard: Exception: Empty WireGuard configuration" << true;
        QTest::addRow("404, ruinvps, still 404") << kAgent << false << 404 << none << 0 << none << none
                                                 << "Failed to get WireGuard config after registration attempt" << true;
        // ruinvps makes "_desktop", and the retry asks for that one.
        QTest::addRow("404, ruinvps, the made client") << kAgent << false << 0 << "alice_windows" << 0 << none << fromAgent
                                                       << "Successfully received WireGuard config after registration" << true;
        // Here and with the time-out below, ruinvps is not called: only a missing client or an
        // empty configuration leads to that second registration.
        QTest::addRow("500 fails at once") << kAgent << false << 500 << none << 0 << none << none
                                           << "Error getting WireGuard VPN config: Exception: Failed to get WireGuard config: 500" << false;
        QTest::addRow("agent slower than the time-out") << kAgent << false << 0 << none << 1500 << none << none
                                                        << "Error getting WireGuard VPN config: TimeoutException: Request timed out" << false;
        // Another loopback address, on which this test starts no agent. The last column can only
        // say that the demo agent saw no ruinvps request, as its list holds just what reached it.
        QTest::addRow("unreachable host") << "127.0.72.99" << false << 0 << none << 0 << none << none
                                          << "WireGuard configuration is empty" << false;
        // The semicolon cannot be part of a host name, so the connect has to end with an error and
        // without a tunnel.
        QTest::addRow("not a host name") << "host;reboot" << false << 0 << none << 0 << none << none
                                         << "Error connecting WireGuard: Exception: not a valid server address" << false;
    }

    void configurationPaths()
    {
        QFETCH(QString, domain);
        QFETCH(bool, emptyConfig);
        QFETCH(int, configStatus);
        QFETCH(QString, missingClient);
        QFETCH(int, delayMs);
        QFETCH(QString, fallbackFrom);
        QFETCH(QString, startedWith);
        QFETCH(QString, logLine);
        QFETCH(bool, ruinvpsCalled);

        // Has no [Peer] section on purpose: that is how the checks below tell it from the
        // configuration the agent makes.
        const QString fallback = QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n");
        if (!fallbackFrom.isEmpty()) {
            await(m_fx.store->write(QString(keys::fallbackWireguardConfig), toStd(fallback)));
            await(m_fx.store->write(QString(keys::fallbackWireguardServerUrl),
                                    toStd(m_fx.baseUrl().replace(kAgent, fallbackFrom))));
        }
        // Set before the connect, since the switches shape the answers to the requests it sends.
        auto &switches = m_fx.agent->switches();
        switches.emptyConfig = emptyConfig;
        switches.configStatus = configStatus;
        switches.missingClient = missingClient;
        switches.delayMs = delayMs;

        // Called directly and not through toggleVpn(), so that a row can name a host the catalogue
        // does not have.
        await(m_fx.vpn->connection().connectWireguard(domain));
        const bool tunnelStarted = !startedWith.isEmpty();
        QCOMPARE(m_fx.vpn->connectionStatus(), tunnelStarted ? ConnectionStatus::connected : ConnectionStatus::disconnected);
        QVERIFY(!m_fx.vpn->isConnecting());
        QCOMPARE(m_fx.vpn->connectRequested(), tunnelStarted);
        // Two calls are the initialisation and the start. Comparing the two booleans checks both
        // ways: a tunnel where one is expected, and none where it is not.
        QCOMPARE(m_fx.probe.calls.size() == 2, tunnelStarted);
        if (startedWith == "fallback")
            QCOMPARE(m_fx.probe.lastConfig, fallback);
        if (startedWith == "agent")
            QVERIFY(m_fx.probe.lastConfig.contains("[Peer]"));
        QCOMPARE(m_fx.agent->paths().contains("POST /api/ikev2/clients/generate"), ruinvpsCalled);
        // Rows with a missing client or an empty configuration must end with a request for the
        // client ruinvps made: alice_windows is asked for first, then comes the POST, then
        // alice_desktop. The row that answers 404 throughout is left out.
        if (ruinvpsCalled && configStatus == 0)
            QVERIFY(m_fx.agent->paths().endsWith("GET /api/clients/alice_desktop"));
        const QString log = m_fx.log();
        QVERIFY2(log.contains(logLine), qPrintable(log));
        QVERIFY(!log.contains(kPassword));
    }

    // Whatever the configuration's source (here the stored fallback), a line
    // the allow-list refuses stops the connect before any backend sees it.
    void refusedConfigurationNeverReachesTheTunnel()
    {
        // wg-quick runs the value of PostUp as a shell command, as root, which is why the
        // allow-list has to stop it.
        const QString hooked = QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                                              "PostUp = touch /tmp/owned\n");
        await(m_fx.store->write(QString(keys::fallbackWireguardConfig), toStd(hooked)));
        // The agent's own address, so that the fallback is really picked up and refused for its
        // content, not passed over for its host.
        await(m_fx.store->write(QString(keys::fallbackWireguardServerUrl), toStd(m_fx.baseUrl())));
        m_fx.agent->switches().emptyConfig = true;

        await(m_fx.vpn->connection().connectWireguard(kAgent));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!m_fx.vpn->connectRequested());
        // The initialisation alone: no start was ever asked for.
        QCOMPARE(m_fx.probe.calls, QStringList{"initialize Brontavia"});
        const QString log = m_fx.log();
        QVERIFY2(log.contains("Error connecting WireGuard: refused WireGuard configuration: key PostUp is not allowed"),
                 qPrintable(log));
    }

    // A configuration the allow-list refuses is not kept: neither as the
    // current one nor as the fallback a later connect would fall back on.
    void refusedConfigurationIsNotKeptAsTheFallback()
    {
        // A good fallback from the same host. It must survive the refused configuration unchanged,
        // and it must not be raised in its place either: the connect ends disconnected.
        const QString fallback = QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n");
        await(m_fx.store->write(QString(keys::fallbackWireguardConfig), toStd(fallback)));
        await(m_fx.store->write(QString(keys::fallbackWireguardServerUrl), toStd(m_fx.baseUrl())));
        // Puts the forbidden line into the configuration the agent hands out, so here the refused
        // text comes over the network and not from the store.
        m_fx.agent->switches().extraConfigLine = QStringLiteral("PostUp = touch /tmp/owned");

        await(m_fx.vpn->connection().connectWireguard(kAgent));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QCOMPARE(m_fx.probe.calls, QStringList{"initialize Brontavia"});
        QCOMPARE(storedText(*m_fx.store, keys::fallbackWireguardConfig), fallback);
        QVERIFY(!storedText(*m_fx.store, keys::currentWireguardConfig).contains("PostUp"));
        QVERIFY(m_fx.log().contains("Error connecting WireGuard: refused WireGuard configuration: key PostUp is not allowed"));
    }

    // An https domain keeps its scheme for the configuration request, while
    // the registration puts "http://" before the whole domain.
    void httpsDomainKeepsItsScheme()
    {
        await(m_fx.vpn->connection().connectWireguard(QStringLiteral("https://") + kAgent));
        const QString log = m_fx.log();
        QVERIFY(log.contains("Requesting WireGuard config from: https://127.0.72.1:5000/api/clients/alice_windows"));
        QVERIFY(log.contains("Error registering WireGuard: "));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(m_fx.agent->requests().isEmpty()); // plain-HTTP agent, nothing spoke TLS to it
    }

    // A disconnect while the configuration is on its way: no tunnel, but the
    // configuration is still kept as the fallback.
    void disconnectDuringTheFetch()
    {
        // Long enough to disconnect while the answer is pending, short enough to stay inside the
        // scaled time-out.
        m_fx.agent->switches().delayMs = 150;
        bool done = false;
        // Not awaited, so that the test can act while the connect is still running; done reports
        // its end. The flag is a local that the task writes through a pointer, hence the wait for
        // it below before the function returns.
        auto connecting = markDone(m_fx.vpn->connection().connectWireguard(kAgent), &done);
        // The agent has recorded the request but still holds its answer back. A disconnect before
        // this point would interrupt the registration and test something else.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.agent->paths().contains("GET /api/clients/alice_windows"), 5000);
        QVERIFY(m_fx.vpn->isConnecting());
        await(m_fx.vpn->connection().disconnectWireguard());
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        // Looks only for the start, because the disconnect may leave calls of its own in the list.
        QVERIFY(!m_fx.probe.calls.contains("start 127.0.72.1 com.brontavia.wireguard"));
        QVERIFY(!storedText(*m_fx.store, keys::fallbackWireguardConfig).isEmpty());
    }

    // A start that fails ends in disconnected, and the user is told once
    // what to do; the reason itself goes to the log.
    void refusedStartEndsDisconnected_data()
    {
        QTest::addColumn<QString>("reason");
        // What the message to the user is chosen by; the reason is free text and only goes to the
        // log.
        QTest::addColumn<tunnel::Outcome>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("told"); // part of the notification's text
        using O = tunnel::Outcome;
        QTest::addRow("refused") << "refused: only Brontavia may use the tunnel service" << O::notAllowed
                                 << "Connection Error" << "did not allow Brontavia to raise the tunnel";
#ifdef Q_OS_WIN
        // The advice differs by platform, so the expected text does too: the installer on Windows,
        // the systemd socket elsewhere.
        const QString startIt = QStringLiteral("Install Brontavia VPN with its installer");
#else
        const QString startIt = QStringLiteral("systemctl enable --now brontavia-tunnel.socket");
#endif
        QTest::addRow("no tunnel service") << "the Brontavia tunnel service is not running" << O::notRunning
                                           << "Connection Error" << startIt;
        QTest::addRow("another user's tunnel") << "refused: the tunnel was raised by another user"
                                               << O::anotherUsersTunnel << "Connection Error"
                                               << "Another user of this computer is connected";
        QTest::addRow("anything else") << "start failed in the test" << O::failed << "Connection Error"
                                       << "could not be raised on this computer";
        QTest::addRow("WireGuard missing") << "WireGuard for Windows is not installed" << O::wireguardMissing
                                           << "WireGuard for Windows is missing" << "wireguard.com/install";
        // The kind decides, not the words: a refusal worded like another is told as what it is.
        QTest::addRow("a text that misleads") << "refused: WireGuard for Windows is not installed" << O::failed
                                              << "Connection Error" << "could not be raised on this computer";
    }
    void refusedStartEndsDisconnected()
    {
        QFETCH(QString, reason);
        QFETCH(tunnel::Outcome, kind);
        QFETCH(QString, title);
        QFETCH(QString, told);
        QStringList titles;
        QStringList texts;
        // The lambda writes to two local lists by reference, and its context object, the test
        // class, outlives them. The explicit disconnect below is therefore needed before the
        // function returns.
        const auto listening = connect(&Notifications::instance(), &Notifications::snackBarRequested, this,
                                       [&](MessageKind, const QString &shownTitle, const QString &text) {
                                           titles << shownTitle;
                                           texts << text;
                                       });
        // The service is reached but the start fails, with the row's text and kind as its answer.
        m_fx.probe.failStart = true;
        m_fx.probe.startFailure = reason;
        m_fx.probe.startFailureKind = kind;
        await(m_fx.vpn->connection().connectWireguard(kAgent));
        disconnect(listening);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!m_fx.vpn->connectRequested());
        QVERIFY(m_fx.log().contains("Error connecting WireGuard: " + reason));
        // The comparison with a one-element list is the "told once" check, and it also guarantees
        // that texts.first() below has an element to return.
        QCOMPARE(titles, QStringList{title});
        QVERIFY2(texts.first().contains(told), qPrintable(texts.first()));
        QVERIFY(!texts.first().contains(reason));
    }

private:
    // One fixture for all tests; init() resets it instead of building a new one, which lets the
    // agent keep running between them.
    ConnectionFixture m_fx{kAgent};
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
BRONTAVIA_GUILESS_TEST_MAIN(TestWireguardRoad)
#include "tst_wireguard_road.moc"
