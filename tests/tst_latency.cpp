// Latency probing: a real ICMP echo (loopback, and a silent host inside a
// network namespace the test makes), and the run over the catalogue.
#include "controller/vpn_controller.h"
#include "core/devlog.h"
#include "core/store.h"
#include "engines/icmp_probe.h"
#include "support/await.h"
#include "support/catalogue_builder.h"
#include "support/fake_engines.h"
#include "support/files.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

// Tells whether loopbackAnswers can run at all. On Linux root may use a raw socket; other users
// need their effective group id inside ping_group_range, both bounds included. With "1 0" and
// group 1000 the test 1 <= 1000 holds but 1000 <= 0 does not, so the answer is false; "0
// 2147483647" gives true. An unreadable file counts as no.
bool echoAllowed()
{
#ifdef Q_OS_WIN
    return true; // every user may send an echo through IcmpSendEcho2
#else
    if (::geteuid() == 0)
        return true;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    if (!range.open(QIODevice::ReadOnly))
        return false;
    // The kernel separates the two numbers with a tab and ends the line with a newline;
    // simplified() turns that into one plain space, so the split gives exactly two parts.
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    return bounds.size() == 2 && bounds[0].toLongLong() <= ::getegid() && ::getegid() <= bounds[1].toLongLong();
#endif
}

#ifndef Q_OS_WIN
// Starts the program directly, without a shell, so arguments need no quoting. The list must not be
// empty. A program that cannot be started, runs past ten seconds or exits with another code than 0
// gives false.
bool run(const QStringList &command)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    return p.waitForFinished(10000) && p.exitCode() == 0;
}
#endif

} // namespace

// Each test builds its own controller, because some need the platform's engines and others the
// fakes; init() only prepares the folder, log and opened store beneath it.
class TestLatency : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { devlog::setEchoToStderr(false); }

    void init()
    {
        // A fresh folder for each test keeps log lines and stored values of one test out of the
        // next. Assigning here also deletes the previous test's folder, whose store cleanup() has
        // already dropped.
        m_dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(m_dir->filePath("log.txt"));
        m_store = std::make_unique<Store>(m_dir->filePath("store.json"), std::make_shared<MemoryVault>());
        await(m_store->open());
    }
    void cleanup()
    {
        // The controller was built on *m_store, so it has to go first.
        m_vpn.reset();
        m_store.reset();
    }

    void loopbackAnswers()
    {
        if (!echoAllowed())
            QSKIP("this user may open neither an ICMP datagram socket nor a raw socket");
        m_vpn = std::make_unique<Vpncontroller>(*m_store); // the platform's echo facility
        const auto ms = await(m_vpn->pingIPAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(ms.has_value());
        // 999 is the value a failed probe gives, so a real answer must stay below it; 0 is allowed
        // because loopback often takes less than a millisecond.
        QVERIFY2(*ms >= 0 && *ms < 999, qPrintable(QString::number(*ms)));
    }

    void failuresGive999_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("empty address") << QString();
        QTest::addRow("not an address") << "no such host!";
        QTest::addRow("IPv6 only") << "::1";
    }
    void failuresGive999()
    {
        QFETCH(QString, address);
        m_vpn = std::make_unique<Vpncontroller>(*m_store);
        // A failure is an optional that holds 999, not an empty optional.
        QCOMPARE(await(m_vpn->pingIPAddress(address)), std::optional(999));
    }

#ifndef Q_OS_WIN
    // A host on a link the test made, which never answers: 999 after the
    // two-second wait, not earlier and not much later.
    void silentHostInANamespace()
    {
        if (::geteuid() != 0)
            QSKIP("making a network namespace needs root");
        const QString ns = QStringLiteral("brt-lat-%1").arg(::getpid());
        // Linux allows 15 characters in an interface name. Three letters, at most five digits and
        // the final "n" make nine, which is why the process id is cut with % 100000.
        const QString hostSide = QStringLiteral("brl%1").arg(::getpid() % 100000);
        const QString nsSide = hostSide + u'n';
        const int octet = 1 + ::getpid() % 250;
        const QString subnet = QStringLiteral("10.79.%1.").arg(octet);
        // Set up before the first command, because a failing QVERIFY returns from the function at
        // once and whatever was made by then must still go. Deleting one end of a veth pair
        // removes the other.
        auto teardown = qScopeGuard([&] {
            run({"ip", "link", "delete", hostSide});
            run({"ip", "netns", "delete", ns});
        });
        QVERIFY(run({"ip", "netns", "add", ns}));
        QVERIFY(run({"ip", "link", "add", hostSide, "type", "veth", "peer", "name", nsSide}));
        QVERIFY(run({"ip", "link", "set", nsSide, "netns", ns}));
        // The /24 gives the host a direct route to .2 over this link. The other end gets no
        // address, so nobody answers there.
        QVERIFY(run({"ip", "address", "add", subnet + "1/24", "dev", hostSide}));
        QVERIFY(run({"ip", "link", "set", hostSide, "up"}));
        // The peer now lives in the namespace, so it can only be reached with -n.
        QVERIFY(run({"ip", "-n", ns, "link", "set", nsSide, "up"}));

        m_vpn = std::make_unique<Vpncontroller>(*m_store);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(m_vpn->pingIPAddress(subnet + "2")), std::optional(999));
        QVERIFY2(clock.elapsed() >= 1900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }
#endif

    // The run probes the first host of every sub-location in order; a group
    // without hosts ends it and leaves the rest as they were.
    void runOverTheCatalogue()
    {
        TunnelProbe probe;
        m_vpn = std::make_unique<Vpncontroller>(*m_store, fakeEngines(probe));
        m_vpn->catalogue().setCatalogue(makeCatalogue({
            makeLocation(1, {{"h1|10.0.0.1", "h2|10.0.0.2"}, {"h3|"}}),
            makeLocation(2, {{"h4|10.0.0.4"}, {}, {"h5|10.0.0.5"}}),
            makeLocation(3, {{"h6|10.0.0.6"}}),
        }));
        // The list holds pointers, so the latencies read below are the ones the run writes into
        // the catalogue's own entries.
        const MainServerList locations = m_vpn->catalogue().serverResponse().servers;
        locations[2]->subServers[0].vpsGroup.servers[0].latency = 5; // from an earlier run
        // Created after setCatalogue, so it counts only what the run itself changes.
        QSignalSpy loading(&m_vpn->catalogue(), &ServerCatalogue::isLoadingServersChanged);

        QVERIFY(await(m_vpn->pingAllServers()));
        auto latency = [&](int location, int sub, int host) {
            return locations[location]->subServers[sub].vpsGroup.servers[host].latency;
        };
        // h3 has no address, and the empty second group of location 2 ends the run before h5 and
        // h6.
        QCOMPARE(probe.echoHosts, QStringList({"10.0.0.1", "10.0.0.4"}));
        // The fraction is cut off, not rounded; rounding would give 24.
        QCOMPARE(latency(0, 0, 0), std::optional<std::int64_t>(23)); // 23.7 ms
        QCOMPARE(latency(0, 0, 1), std::nullopt);                    // only the first host
        QCOMPARE(latency(0, 1, 0), std::optional<std::int64_t>(999)); // empty address, not probed
        QCOMPARE(latency(1, 0, 0), std::optional<std::int64_t>(23));
        QCOMPARE(latency(1, 2, 0), std::nullopt);                    // after the error
        QCOMPARE(latency(2, 0, 0), std::optional<std::int64_t>(5));
        QVERIFY(!m_vpn->catalogue().isLoadingServers());
        // Once on and once off, although the run ended in an error.
        QCOMPARE(loading.count(), 2);
        const QString log = readLog();
        QVERIFY(log.contains("Pinging all servers...\n"));
        QVERIFY(log.contains("Error pinging servers: "));
    }

    // No catalogue is set here, so the run has nothing to probe; it must still finish with true
    // and clear the loading flag.
    void runOverAnEmptyCatalogue()
    {
        TunnelProbe probe;
        m_vpn = std::make_unique<Vpncontroller>(*m_store, fakeEngines(probe));
        probe.echoAnswer = std::nullopt;
        QVERIFY(await(m_vpn->pingAllServers()));
        QVERIFY(probe.echoHosts.isEmpty());
        QVERIFY(!m_vpn->catalogue().isLoadingServers());
        QVERIFY(readLog().contains("Pinging all servers...\n"));
    }

private:
    QString readLog() const { return readLogFile(m_dir->filePath("log.txt")); }

    // Members are destroyed in reverse order, so the folder outlives the store and the store
    // outlives the controller.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Vpncontroller> m_vpn;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestLatency)
#include "tst_latency.moc"
