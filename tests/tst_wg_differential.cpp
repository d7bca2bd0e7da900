// The configuration check against WireGuard's own tools. Every row is run
// through wg-quick up (wg setconf and ip underneath, wireguard-go doing the
// work) inside a network namespace the test makes, once as it came and,
// when the client accepts it, once as the client writes it back. The test
// fails when the client accepts what wg refuses, when the written-back file
// configures a different interface, when a written value could word-split
// or glob in wg-quick's shell, or when the client refuses what wg takes
// without the row saying why that is on purpose. Needs root.
#include "tunnel_protocol/wireguard_config.h"
#include "support/suite_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kKeyA = QStringLiteral("yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=");
const QString kKeyB = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");
const QString kKeyC = QStringLiteral("HIgo9xNzJMWLKASShiTqIybxZ0U3wGLiUeJ1PKf8ykw=");
const QString kStrayBits = QStringLiteral("KNG1bEoEThYHkl3/lVmsaaGKU056IOm2XPrKAx2uvXN=");
const QString kInterface = QStringLiteral("brtdiff0");

// A configuration with the given lines added to the usual ones.
QString config(const QString &interfaceLines, const QString &peerLines, const QString &privateKey = kKeyA,
               const QString &publicKey = kKeyB)
{
    return QStringLiteral("[Interface]\nPrivateKey = ") + privateKey + QStringLiteral("\nAddress = 10.8.0.2/32\n")
        + interfaceLines + QStringLiteral("\n[Peer]\nPublicKey = ") + publicKey
        + QStringLiteral("\nAllowedIPs = 10.8.0.0/24\n")
        + (peerLines.contains(QLatin1String("Endpoint")) ? QString() : QStringLiteral("Endpoint = 192.0.2.1:51820\n"))
        + peerLines;
}

QString withNul(const char *before, const char *after)
{
    return QString::fromLatin1(before) + QChar(u'\0') + QString::fromLatin1(after) + u'\n';
}

struct Run {
    bool ok = false;
    QString output;
};

Run run(const QStringList &command, int limitMs = 30000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    const bool finished = p.waitForFinished(limitMs);
    if (!finished)
        p.kill();
    p.waitForFinished(2000);
    return {finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
            QString::fromUtf8(p.readAll())};
}

} // namespace

class TestWgDifferential : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("network namespaces and wg-quick need root");
        for (const char *tool : {"wg", "wg-quick", "wireguard-go", "ip"}) {
            if (!run({"sh", "-c", QStringLiteral("command -v %1").arg(tool)}).ok)
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        QVERIFY(m_dir.isValid());
        m_ns = QStringLiteral("brt-wgd-%1").arg(::getpid());
        QVERIFY(run({"ip", "netns", "add", m_ns}).ok);
        QVERIFY(run({"ip", "-n", m_ns, "link", "set", "lo", "up"}).ok);
        // Names the rows' endpoints use, resolved inside the namespace only
        // (ip netns exec mounts /etc/netns/NAME/hosts over /etc/hosts).
        m_etc = QStringLiteral("/etc/netns/") + m_ns;
        QVERIFY(QDir().mkpath(m_etc));
        QFile hosts(m_etc + QStringLiteral("/hosts"));
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        hosts.write("127.0.0.1 localhost\n192.0.2.1 vpn-1.example.net\n192.0.2.7 vpn_1.example.com\n"
                    "192.0.2.66 192.0.2.1.evil.example\n");
        hosts.close();
        // wg-quick hands DNS to resolvconf: a stand-in records what it gets.
        QVERIFY(QDir().mkpath(m_dir.filePath("bin")));
        QFile resolvconf(m_dir.filePath("bin/resolvconf"));
        QVERIFY(resolvconf.open(QIODevice::WriteOnly));
        resolvconf.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = -a ] && cat > '%1'\nexit 0\n")
                             .arg(m_dir.filePath("resolvconf.txt"))
                             .toUtf8());
        resolvconf.close();
        QVERIFY(resolvconf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void cleanupTestCase()
    {
        if (m_ns.isEmpty())
            return;
        run({"ip", "netns", "delete", m_ns});
        QDir(m_etc).removeRecursively();
    }

    void clientAgreesWithWg_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wgAccepts");   // what wg-quick up does with the text as it came
        QTest::addColumn<QString>("deliberate"); // why the client refuses what wg takes

        QTest::addRow("a plain configuration") << config({}, {}) << true << QString();

        // Refused by wg, so they must be refused by the client.
        QTest::addRow("PrivateKey with stray bits") << config({}, {}, kStrayBits) << false << QString();
        QTest::addRow("PublicKey with stray bits") << config({}, {}, kKeyA, kStrayBits) << false << QString();
        QTest::addRow("PresharedKey with stray bits") << config({}, "PresharedKey = " + kStrayBits + "\n") << false << QString();
        for (const char *value : {"10/8", "10.8.0/24", "10.8.0./24", "010.8.0.0/16", "/8", "10.8.0.0/+8",
                                  "10.8.0.0/255.255.255.0", "167772160", "0x0a080000", "fd00::1%lo/128"})
            QTest::addRow("AllowedIPs = %s", value)
                << config({}, QStringLiteral("AllowedIPs = %1\n").arg(value)) << false << QString();
        QTest::addRow("PersistentKeepalive = +25") << config({}, "PersistentKeepalive = +25\n") << false << QString();
        QTest::addRow("PersistentKeepalive = -0") << config({}, "PersistentKeepalive = -0\n") << false << QString();
        QTest::addRow("Endpoint = [fe80::1%%$(id)]:51820") << config({}, "Endpoint = [fe80::1%$(id)]:51820\n") << false << QString();

        // Taken by wg-quick, but read as another value than it looks.
        const QString ambiguous = QStringLiteral("a spelling ip or wg-quick reads as another value");
        QTest::addRow("Address = 010.8.0.3/24 (ip: 8.8.0.3)") << config("Address = 010.8.0.3/24\n", {}) << true << ambiguous;
        QTest::addRow("Address = 10.8.0.3/024 (ip: /20)") << config("Address = 10.8.0.3/024\n", {}) << true << ambiguous;
        QTest::addRow("MTU = 01420 (ip: 784)") << config("MTU = 01420\n", {}) << true << ambiguous;
        QTest::addRow("Table = 0100 (ip: 64)") << config("Table = 0100\n", {}) << true << ambiguous;
        QTest::addRow("DNS = 0x0a080001 (a search domain)") << config("DNS = 0x0a080001\n", {}) << true << ambiguous;

        // A NUL: bash's read drops it and joins what stands on either side.
        const QString control = QStringLiteral("a control character: what follows it was never checked");
        QTest::addRow("MTU = 1420 NUL 0 (14200)") << config("MTU = " + withNul("1420", "0"), {}) << true << control;
        QTest::addRow("Table = 25 NUL 4 (254)") << config("Table = " + withNul("25", "4"), {}) << true << control;
        QTest::addRow("Endpoint = 192.0.2.1 NUL .evil.example:51820")
            << config({}, "Endpoint = " + withNul("192.0.2.1", ".evil.example:51820")) << true << control;
        QTest::addRow("Address = fd00:8::2/128 NUL 10.66.0.2/8")
            << config("Address = " + withNul("fd00:8::2/128", " 10.66.0.2/8"), {}) << true << control;
        QTest::addRow("DNS = 10.8.0.1 NUL /some/dir/*") << config("DNS = " + withNul("10.8.0.1", " /etc/*"), {}) << true << control;

        // Scope ids: wg-quick's unquoted loops split and glob them as root.
        const QString scope = QStringLiteral("a scope id, split and globbed by wg-quick");
        QTest::addRow("DNS = fe80::1%%x /etc/*") << config("DNS = fe80::1%x /etc/*\n", {}) << true << scope;
        QTest::addRow("DNS = fe80::1%%x 10.66.0.1 10.66.0.2") << config("DNS = fe80::1%x 10.66.0.1 10.66.0.2\n", {}) << true << scope;

        // What the client never lets through, by design.
        QTest::addRow("Table = 255 with a default route")
            << config("Table = 255\n", "AllowedIPs = 0.0.0.0/0\n") << true << QStringLiteral("a reserved routing table");
        QTest::addRow("PostUp hook") << config("PostUp = true\n", {}) << true << QStringLiteral("a hook (run as root)");
        QTest::addRow("SaveConfig") << config("SaveConfig = true\n", {}) << true << QStringLiteral("SaveConfig");
        QTest::addRow("FwMark") << config("FwMark = 51820\n", {}) << true << QStringLiteral("a key the client does not take");
        QTest::addRow("PrivateKey twice") << config("PrivateKey = " + kKeyC + "\n", {}) << true
                                          << QStringLiteral("a single-value key given twice");
        QTest::addRow("MTU = 9001") << config("MTU = 9001\n", {}) << true << QStringLiteral("an MTU above 9000");

        // Taken by both, and the written-back file must do the same.
        QTest::addRow("repeated Address") << config("Address = fd00:8::2/128\nAddress = 10.9.0.2/32, 10.9.0.3/32\n", {})
                                          << true << QString();
        QTest::addRow("repeated AllowedIPs") << config({}, "AllowedIPs = fd00:8::/64\nAllowedIPs = 10.10.0.0/16\n") << true << QString();
        QTest::addRow("repeated DNS with a search domain") << config("DNS = 10.8.0.1\nDNS = 10.8.0.2, vpn.example\n", {})
                                                           << true << QString();
        QTest::addRow("DNS with an empty value") << config("DNS =\n", {}) << true << QString();
        QTest::addRow("PersistentKeepalive = off") << config({}, "PersistentKeepalive = off\n") << true << QString();
        QTest::addRow("PersistentKeepalive = OFF") << config({}, "PersistentKeepalive = OFF\n") << true << QString();
        QTest::addRow("PersistentKeepalive = 25") << config({}, "PersistentKeepalive = 25\n") << true << QString();
        QTest::addRow("Table = main") << config("Table = main\n", {}) << true << QString();
        QTest::addRow("Table = 1234") << config("Table = 1234\n", {}) << true << QString();
        QTest::addRow("Table = off") << config("Table = off\n", {}) << true << QString();
        QTest::addRow("MTU = 1380") << config("MTU = 1380\n", {}) << true << QString();
        QTest::addRow("ListenPort and PresharedKey") << config("ListenPort = 51821\n", "PresharedKey = " + kKeyC + "\n")
                                                     << true << QString();
        QTest::addRow("Endpoint by name") << config({}, "Endpoint = vpn-1.example.net:51820\n") << true << QString();
        QTest::addRow("Endpoint with an underscore") << config({}, "Endpoint = vpn_1.example.com:51820\n") << true << QString();
        QTest::addRow("Endpoint in brackets") << config({}, "Endpoint = [2001:db8::1]:51820\n") << true << QString();
        QTest::addRow("IPv6 with an IPv4 tail") << config({}, "AllowedIPs = ::ffff:10.8.0.0/120\n") << true << QString();
        QTest::addRow("keys in any case") << config("listenport = 51822\naddress = 10.9.0.2/32\n", "persistentKEEPALIVE = 25\n")
                                          << true << QString();
        QTest::addRow("Table = OFF (wg-quick takes only off)") << config("Table = OFF\n", {}) << false << QString();
        QTest::addRow("tabs and CRLF line ends") << config("MTU\t=\t1400\r\n", "AllowedIPs = 10.11.0.0/16\r\n") << true << QString();
        QTest::addRow("comments") << config("# the client\n", "AllowedIPs = 10.12.0.0/16 # a note\n") << true << QString();
    }

    void clientAgreesWithWg()
    {
        QFETCH(QString, text);
        QFETCH(bool, wgAccepts);
        QFETCH(QString, deliberate);

        const auto parsed = WireguardConfig::parse(text);
        const Up original = up(text);
        QVERIFY2(original.ok == wgAccepts, qPrintable(QStringLiteral("wg-quick %1 it:\n%2")
                                                       .arg(original.ok ? "took" : "refused", original.log)));
        if (!parsed) {
            // The client refuses it: fine when wg does too, or when the row
            // says why it is on purpose.
            QVERIFY2(!wgAccepts || !deliberate.isEmpty(), qPrintable("refused without a reason: " + parsed.error()));
            return;
        }
        QVERIFY2(deliberate.isEmpty(), "accepted although the row says it is refused on purpose");
        QVERIFY2(wgAccepts, "the client accepts what wg refuses");

        const QString written = parsed->toText();
        // Nothing in a written value that wg-quick's shell could split or
        // expand: list elements are joined by ", " and hold none of these.
        static const QRegularExpression unsafe(QStringLiteral("[\\s*?\\[\\]$`%;&|<>(){}'\"\\\\!~#]"));
        for (const QString &line : written.split(u'\n')) {
            const qsizetype equals = line.indexOf(QLatin1String(" = "));
            if (equals < 0)
                continue;
            QString value = line.mid(equals + 3).replace(QLatin1String(", "), QLatin1String(","));
            if (line.startsWith(QLatin1String("Endpoint = [")))
                value.remove(0, 1).replace(QLatin1String("]:"), QLatin1String(":")); // the IPv6 brackets wg reads
            QVERIFY2(!unsafe.match(value).hasMatch(), qPrintable("unsafe value: " + line));
        }
        const Up rewritten = up(written);
        QVERIFY2(rewritten.ok, qPrintable("the written-back file fails:\n" + rewritten.log));
        if (rewritten.state != original.state) {
            const QStringList a = original.state.split(u'\n'), b = rewritten.state.split(u'\n');
            for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
                if (a.value(i) != b.value(i))
                    QFAIL(qPrintable(QStringLiteral("the written-back file configures another interface:\n  as it came: %1\n"
                                                    "  written back: %2").arg(a.value(i), b.value(i))));
            }
        }
    }

private:
    struct Up {
        bool ok = false;
        QString state; // the interface as wg, ip and resolvconf saw it
        QString log;
    };

    QStringList inNamespace(const QStringList &command) const
    {
        return QStringList{"ip", "netns", "exec", m_ns, "env", "PATH=" + m_dir.filePath("bin") + ":/usr/sbin:/usr/bin:/sbin:/bin",
                           "WG_QUICK_USERSPACE_IMPLEMENTATION=wireguard-go"}
            + command;
    }

    // wg-quick up on the text in the namespace; the state it made; down.
    Up up(const QString &text)
    {
        const QString file = m_dir.filePath(kInterface + QStringLiteral(".conf"));
        QFile::remove(m_dir.filePath("resolvconf.txt"));
        {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return {};
            out.write(text.toUtf8());
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto teardown = qScopeGuard([&] {
            run(inNamespace({"wg-quick", "down", file}));
            run({"ip", "-n", m_ns, "link", "delete", kInterface});
        });
        Up result;
        const Run raised = run(inNamespace({"wg-quick", "up", file}));
        result.ok = raised.ok;
        result.log = raised.output;
        if (!result.ok)
            return result;

        QStringList state;
        QString link = run({"ip", "-n", m_ns, "-o", "link", "show", "dev", kInterface}).output;
        link.remove(QRegularExpression(QStringLiteral("^\\d+: "))); // the index changes between runs
        state << link;
        for (const QStringList &command : {QStringList{"ip", "-n", m_ns, "-br", "address", "show", "dev", kInterface},
                                           QStringList{"ip", "-n", m_ns, "-4", "route", "show", "table", "all"},
                                            QStringList{"ip", "-n", m_ns, "-6", "route", "show", "table", "all"},
                                            QStringList{"ip", "-n", m_ns, "rule", "show"}})
            state << command.join(u' ') << run(command).output;
        QString wg = run(inNamespace({"wg", "showconf", kInterface})).output;
        if (!text.contains(QLatin1String("istenPort"), Qt::CaseInsensitive))
            wg.remove(QRegularExpression(QStringLiteral("ListenPort = \\d+\\n"))); // a random one
        state << wg;
        QFile resolv(m_dir.filePath("resolvconf.txt"));
        if (resolv.open(QIODevice::ReadOnly))
            state << QStringLiteral("resolvconf:\n") + QString::fromUtf8(resolv.readAll());
        // The kernel picks a new random link-local address for every interface.
        result.state = state.join(u'\n').replace(QRegularExpression(QStringLiteral("fe80::[0-9a-f]+:[0-9a-f:]+")),
                                                  QStringLiteral("(link-local)"));
        return result;
    }

    QTemporaryDir m_dir;
    QString m_ns;
    QString m_etc;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestWgDifferential)
#include "tst_wg_differential.moc"
