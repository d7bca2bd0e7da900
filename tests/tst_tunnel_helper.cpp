// The Linux tunnel's privileged half, brontavia-tunnel, with real tunnels in
// the two-namespace lab: what a user-writable file can do to it (nothing),
// where the private key lives while connected (only in root's run folder),
// how many authorisations a connect and a disconnect take, the kill switch,
// and the cleanup after a client that was killed. Needs root, wg-quick, nft
// and WireGuard (kernel or wireguard-go); skipped otherwise.
#include "api/http_client.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engines/icmp_probe.h"
#include "support/system_programs.h"
#include "engines/linux/wg_quick_tunnel.h"
#include "support/await.h"
#include "support/files.h"
#include "support/test_cgroups.h"
#include "support/tunnel_lab.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

bool interfaceExists(const QString &name)
{
    return runCommand({"ip", "link", "show", "dev", name});
}

// Runs the helper as root the way the client does, with input on stdin.
int runHelper(const QStringList &arguments, const QByteArray &input = {}, QByteArray *output = nullptr)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral(TUNNEL_HELPER), arguments);
    helper.write(input);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(120000))
        return -1;
    if (output)
        *output = helper.readAll();
    return helper.exitCode();
}

// Asks the running service as the window does, as the account uid.
int askService(const QString &socket, const QStringList &arguments, const QByteArray &input, QByteArray *output,
               uint uid)
{
    QProcess ask;
    ask.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command{QStringLiteral(TUNNEL_ASK), socket};
    command << arguments;
    if (uid != 0)
        command = QStringList{findSystemProgram("setpriv"), "--reuid=" + QString::number(uid),
                              "--regid=" + QString::number(uid), "--clear-groups"} + command;
    ask.start(command.first(), command.mid(1));
    ask.write(input);
    ask.closeWriteChannel();
    if (!ask.waitForFinished(120000))
        return -1;
    if (output)
        *output = ask.readAll();
    return ask.exitCode();
}

// A DNS server on 127.0.0.1:53 of the calling thread's namespace that
// answers every A query with one address, after a delay; other queries
// with no answer.
class SlowDnsServer
{
public:
    SlowDnsServer(const QString &address, int delayMs) : m_address(QHostAddress(address).toIPv4Address())
    {
        m_socket.bind(QHostAddress::LocalHost, 53);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, delayMs] {
            while (m_socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray query(int(m_socket.pendingDatagramSize()), '\0');
                m_socket.readDatagram(query.data(), query.size(), &from, &port);
                QTimer::singleShot(delayMs, &m_socket, [this, query, from, port] {
                    m_socket.writeDatagram(answer(query), from, port);
                });
            }
        });
    }
    bool listening() const { return m_socket.state() == QAbstractSocket::BoundState; }

private:
    QByteArray answer(const QByteArray &query) const
    {
        // The question: its name's labels from byte 12 to a zero, then its
        // type and class.
        qsizetype end = 12;
        while (end < query.size() && query.at(end) != 0)
            end += 1 + quint8(query.at(end));
        if (end + 4 >= query.size())
            return {};
        const bool asksA = query.at(end + 1) == 0 && query.at(end + 2) == 1;
        QByteArray reply = query.left(2); // the query's id
        reply += QByteArray::fromHex("81800001") + QByteArray::fromHex(asksA ? "0001" : "0000")
            + QByteArray::fromHex("00000000");
        reply += query.mid(12, end + 5 - 12);
        if (asksA) {
            reply += QByteArray::fromHex("c00c0001000100000030") + QByteArray::fromHex("0004");
            for (const int shift : {24, 16, 8, 0})
                reply += char((m_address >> shift) & 0xff);
        }
        return reply;
    }

    QUdpSocket m_socket;
    quint32 m_address;
};

// This thread's network namespace: its inode and its cookie.
std::pair<unsigned long long, unsigned long long> namespaceIdentity()
{
    struct stat ns {};
    ::stat("/proc/thread-self/ns/net", &ns);
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    unsigned long long cookie = 0;
    socklen_t size = sizeof cookie;
    ::getsockopt(probe, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size);
    ::close(probe);
    return {ns.st_ino, cookie};
}

// The root-only run folder of this thread's network namespace.
QString runFolder()
{
    const auto [inode, cookie] = namespaceIdentity();
    return QStringLiteral("/run/brontavia/net-%1-%2").arg(inode).arg(cookie);
}

bool echoes(const QString &host)
{
    const auto reply = await(icmpEcho(host), 5000);
    return reply && reply->has_value();
}

// An echo sent from inside another namespace: this thread steps in for it
// and back.
bool echoesFrom(const QString &ns, const QString &host)
{
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = ::open(qPrintable(QStringLiteral("/var/run/netns/") + ns), O_RDONLY | O_CLOEXEC);
    bool answered = false;
    if (home >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0) {
        answered = echoes(host);
        ::setns(home, CLONE_NEWNET);
    }
    for (const int fd : {home, there})
        if (fd >= 0)
            ::close(fd);
    return answered;
}

// A host that answers: TCP on 9999 ("ok" to every connection), and UDP on
// 53 and 5353 (mDNS, with the group joined on the address given) with
// "ok" to every datagram. Run inside a namespace of the lab's.
const char kResponder[] =
    "import selectors, socket, struct, sys\n"
    "sel = selectors.DefaultSelector()\n"
    "tcp = socket.socket(); tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
    "tcp.bind((\"0.0.0.0\", 9999)); tcp.listen(16); sel.register(tcp, selectors.EVENT_READ)\n"
    "for port in (53, 5353):\n"
    "    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
    "    udp.bind((\"0.0.0.0\", port))\n"
    "    if port == 5353:\n"
    "        udp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,\n"
    "                       socket.inet_aton(\"224.0.0.251\") + socket.inet_aton(sys.argv[1]))\n"
    "    sel.register(udp, selectors.EVENT_READ)\n"
    "print(\"ready\", flush=True)\n"
    "while True:\n"
    "    for key, _ in sel.select():\n"
    "        s = key.fileobj\n"
    "        if s is tcp:\n"
    "            c, _ = tcp.accept(); c.sendall(b\"ok\\n\"); c.close()\n"
    "        else:\n"
    "            data, peer = s.recvfrom(512); s.sendto(b\"ok\", peer)\n";

// One try, answered within 1.5 s or not: "tcp HOST PORT", "udp HOST PORT
// [MULTICAST_IF]".
const char kProbe[] =
    "import socket, sys\n"
    "kind, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
    "try:\n"
    "    if kind == \"tcp\":\n"
    "        s = socket.create_connection((host, port), timeout=1.5); s.settimeout(1.5)\n"
    "        sys.exit(0 if s.recv(8).startswith(b\"ok\") else 1)\n"
    "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(1.5)\n"
    "    if len(sys.argv) > 4:\n"
    "        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(sys.argv[4]))\n"
    "    s.sendto(b\"hello\", (host, port))\n"
    "    sys.exit(0 if s.recvfrom(64)[0] == b\"ok\" else 1)\n"
    "except OSError:\n"
    "    sys.exit(1)\n";

// Whether the probe got its answer, as uid (0: root) from this namespace.
bool answers(const QStringList &probe, uint uid = 0)
{
    QStringList command{findSystemProgram("python3"), "-c", kProbe};
    command << probe;
    if (uid != 0)
        command = QStringList{findSystemProgram("setpriv"), "--reuid=" + QString::number(uid),
                              "--regid=" + QString::number(uid), "--clear-groups"} + command;
    QProcess run;
    run.start(command.first(), command.mid(1));
    return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// Sends one UDP datagram from fromPort and waits up to waitMs for an answer.
bool answers(const QHostAddress &to, quint16 toPort, const QByteArray &datagram, quint16 fromPort = 0, int waitMs = 2000)
{
    QUdpSocket socket;
    if (!socket.bind(to.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4,
                     fromPort))
        return false;
    socket.writeDatagram(datagram, to, toPort);
    return socket.waitForReadyRead(waitMs);
}

// A TCP connection to the port opens within two seconds.
bool connects(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(2000);
}

// A DNS query for lab.test's address.
QByteArray dnsQuery()
{
    return QByteArray::fromHex("123401000001000000000000036c616204746573740000010001");
}

bool fileSays(const QString &path, const QByteArray &word, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(word))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// The link-local address of the server's end of the outside link, once
// duplicate address detection is done with it.
QString serverLinkLocal(const TunnelLab &lab)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QByteArray shown;
        runCommand({"ip", "-n", lab.serverNs, "-6", "-o", "addr", "show", "dev", lab.serverVeth, "scope", "link"}, &shown);
        const QRegularExpressionMatch found = QRegularExpression("inet6 (fe80::[0-9a-f:]+)/64").match(QString::fromLatin1(shown));
        if (found.hasMatch() && !shown.contains("tentative"))
            return found.captured(1);
        QTest::qWait(100);
    }
    return {};
}

} // namespace

class TestTunnelHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the tunnel helper's lab needs root (network namespaces, wg-quick, nft)");
        for (const char *tool : {"wg-quick", "ip", "nft"}) {
            if (findSystemProgram(tool).isEmpty())
                QSKIP("a tool the lab needs is not installed");
        }
        if (!QFileInfo::exists("/sys/module/wireguard") && findSystemProgram("wireguard-go").isEmpty())
            QSKIP("no WireGuard: neither the kernel module nor wireguard-go");

        QString error;
        QVERIFY2(m_lab.setUp(QStringLiteral(DEVSERVER), m_dir.path(), &error), qPrintable(error));
        QVERIFY(m_lab.enterClient());

        // The client's own folder, where a user's process may write anything,
        // and the tunnel service, which logs each command with its caller.
        QDir().mkpath(m_dir.filePath("client/tunnel"));
        devlog::setFile(m_dir.filePath("client/log.txt"));
        devlog::setEchoToStderr(qEnvironmentVariableIsSet("BRONTAVIA_E2E_VERBOSE"));
        // Other accounts reach the socket, as they reach the installed one.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                        | QFileDevice::ExeOther));
        // polkit, as the service asks it: a stand-in on a bus of the test's
        // own that allows the accounts 4321 and 4322 and nobody else.
        const QString busSocket = m_dir.filePath("bus");
        writeFile(m_dir.filePath("bus.conf"),
                  QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>custom</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                                 "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                      .arg(busSocket).toUtf8());
        m_bus.start(findSystemProgram("dbus-daemon"), {"--nofork", "--config-file=" + m_dir.filePath("bus.conf")});
        QVERIFY(m_bus.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(busSocket), 5000);
        const QString busAddress = "unix:path=" + busSocket;
        m_busAddress = busAddress;
        // What outlives a "reboot" lives in the test's own folder, for the
        // service and for root's own hand alike: never the machine's.
        qputenv("BRONTAVIA_TUNNEL_STATE", m_dir.filePath("state").toUtf8());
        // The users' sessions the service follows for apps outside the VPN:
        // cgroups of the test's own, never the machine's.
        if (m_cgroups.make() && !m_cgroups.folder(QStringLiteral("user.slice")).isEmpty())
            qputenv("BRONTAVIA_TUNNEL_CGROUPS", m_cgroups.parent().toUtf8());
        // "Always require VPN" lets the window reach the lab's service API.
        qputenv("BRONTAVIA_TUNNEL_SERVICE_URLS", m_lab.serviceBaseUrl().toUtf8());
        m_polkit.start(QStringLiteral(STAND_IN_POLKIT),
                       {busAddress, "--delay-file=" + m_dir.filePath("polkit-delay"), "4321", "4322"});
        QVERIFY(m_polkit.waitForReadyRead(5000) && m_polkit.readAll().contains("ready"));
        QVERIFY(m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path(), busAddress));

        settings::overrideServiceBaseUrlForTesting(m_lab.serviceBaseUrl());
        m_store = std::make_unique<Store>(m_dir.filePath("client/store.json"), std::make_shared<MemoryVault>());
        QVERIFY(await(m_store->open()));
        QVERIFY(await(m_store->write(QString(keys::name), "lab")));
        QVERIFY(await(m_store->write(QString(keys::password), "lab-Pass-1")));
        VpnEngines engines = VpnEngines::platform(m_dir.filePath("client/tunnel"));
        // As a user would run it: every privileged command asks the service.
        engines.wireguard = std::make_unique<WgQuickTunnel>(TunnelServiceClient(m_service.socketPath));
        m_vpn = ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(*m_store, std::move(engines)));
        QVERIFY(await(m_vpn->catalogue().getServers()));
        QVERIFY(await(m_vpn->connection().killSwitch()));
        QVERIFY(await(m_vpn->connection().initWireguard()));
        m_vpn->connection().startGettingStage();
    }

    // A connect and the disconnect after it: one command each, hooks in
    // files the user can write never run, and the key is only in root's
    // run folder.
    void connectAndDisconnect()
    {
        const QString marker = m_dir.filePath("hook-ran");
        const QByteArray hooks = QStringLiteral("PreUp = touch %1\nPostUp = touch %1\nPreDown = touch %1\n"
                                                "PostDown = touch %1\n").arg(marker).toUtf8();
        // Where the client used to keep the file, and beside its store.
        for (const QString &planted : {m_dir.filePath("client/tunnel/Brontavia.conf"),
                                       m_dir.filePath("client/Brontavia.conf")})
            writeFile(planted, "[Interface]\n" + hooks);

        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog()));
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
        QCOMPARE(m_service.commands().size(), 1);
        QVERIFY(m_service.commands().first().endsWith(": up Brontavia -> 0"));

        const QString config = fromStd(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>());
        const QString privateKey = config.section(QStringLiteral("PrivateKey = "), 1).section(u'\n', 0, 0);
        QCOMPARE(privateKey.size(), 44);
        QDirIterator files(m_dir.filePath("client"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QVERIFY2(!readTextFile(path).contains(privateKey), qPrintable(path));
        }
        const QFileInfo kept(runFolder() + QStringLiteral("/Brontavia.conf"));
        QVERIFY(kept.exists());
        QCOMPARE(kept.ownerId(), 0u);
        struct stat mode {};
        QCOMPARE(::stat(qPrintable(kept.filePath()), &mode), 0);
        QCOMPARE(mode.st_mode & 07777, 0600u);
        QCOMPARE(::stat(qPrintable(runFolder()), &mode), 0);
        QCOMPARE(mode.st_mode & 07777, 0711u);
        QVERIFY(readTextFile(kept.filePath()).contains(privateKey));

        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!interfaceExists("Brontavia"));
        QCOMPARE(m_service.commands().size(), 2);
        QVERIFY(m_service.commands().last().endsWith(": down Brontavia -> 0"));
        QVERIFY(!QFileInfo::exists(kept.filePath()));
        QVERIFY2(!QFileInfo::exists(marker), "a hook from a user-writable file ran as root");
    }

    // Input the helper refuses as root, whoever sends it.
    void helperRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("reason");
        const QByteArray good = "[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n"
                                "Address = 10.78.0.9/32\n[Peer]\n"
                                "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                                "AllowedIPs = 10.78.0.0/24\nEndpoint = 127.0.0.1:51820\n";
        const QString marker = QDir::temp().filePath("brontavia-helper-hook");
        QTest::addRow("a hook") << QStringList{"up", "Brontavia"}
                                << good + "PostUp = touch " + marker.toUtf8() + "\n" << QByteArray("key PostUp");
        QTest::addRow("a scope id in DNS") << QStringList{"up", "Brontavia"}
                                           << QByteArray(good).replace("[Peer]", "DNS = fe80::1%$(touch /tmp/x)\n[Peer]")
                                           << QByteArray("refused WireGuard configuration");
        QTest::addRow("a path for a name") << QStringList{"up", "../../etc/x"} << good << QByteArray("usage");
        QTest::addRow("an unknown command") << QStringList{"exec", "Brontavia"} << QByteArray() << QByteArray("usage");
        QTest::addRow("too long") << QStringList{"up", "Brontavia"} << QByteArray(70000, '#')
                                  << QByteArray("longer than 64 KiB");
    }
    void helperRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, reason);
        QByteArray output;
        QCOMPARE(runHelper(arguments, input, &output), 2);
        QVERIFY2(output.contains(reason), output.constData());
        QVERIFY(!interfaceExists("Brontavia"));
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath("brontavia-helper-hook")));
    }

    // The service touches only what it raised: another program's interface
    // that took the tunnel's name (here a veth pair, as a container bridge or
    // another VPN would be) is refused by every command, and stays as it was.
    void refusesAnInterfaceItDidNotRaise_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reason");
        const QByteArray notRaised("is not a tunnel brontavia-tunnel raised");
        QTest::addRow("down") << QStringList{"down", "Brontavia"} << notRaised;
        QTest::addRow("cleanup") << QStringList{"cleanup", "Brontavia"} << notRaised;
        QTest::addRow("kill switch on") << QStringList{"killswitch", "on", "Brontavia"} << notRaised;
        QTest::addRow("kill switch off") << QStringList{"killswitch", "off", "Brontavia"} << notRaised;
        QTest::addRow("up over it") << QStringList{"up", "Brontavia"} << QByteArray("is an interface brontavia-tunnel did not raise");
    }
    void refusesAnInterfaceItDidNotRaise()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reason);
        QVERIFY(runCommand({"ip", "link", "add", "Brontavia", "type", "veth", "peer", "name", "brv1"}));
        auto removeVeth = qScopeGuard([] { runCommand({"ip", "link", "delete", "Brontavia"}); });
        QVERIFY(runCommand({"ip", "link", "set", "Brontavia", "up"}));
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();

        QByteArray output;
        QCOMPARE(askService(arguments, arguments.first() == "up" ? config : QByteArray(), &output), 2);
        QVERIFY2(output.contains(reason), output.constData());
        QByteArray shown;
        QVERIFY(runCommand({"ip", "-o", "link", "show", "dev", "Brontavia"}, &shown));
        QVERIFY2(shown.contains("Brontavia@brv1") && shown.contains(",UP"), shown.constData());
        QVERIFY(QDir(runFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // Once it is gone, its own tunnel comes up and goes down.
        removeVeth.dismiss();
        QVERIFY(runCommand({"ip", "link", "delete", "Brontavia"}));
        QCOMPARE(askService({"up", "Brontavia"}, config), 0);
        QVERIFY(interfaceExists("Brontavia"));
        QCOMPARE(askService({"down", "Brontavia"}), 0);
        QVERIFY(!interfaceExists("Brontavia"));
    }

    // The endpoint's name is resolved before anything about the interface
    // is looked at: an interface that takes the tunnel's name while a slow
    // DNS server keeps the up waiting (here a veth pair, as a container
    // bridge would) survives, and the up is refused.
    void foreignInterfaceAppearingDuringUpSurvives()
    {
        const QString resolvConf = QStringLiteral("/etc/netns/%1/resolv.conf").arg(m_lab.clientNs);
        QVERIFY(QDir().mkpath(QFileInfo(resolvConf).path()));
        const auto removeResolvConf = qScopeGuard([&] { QDir(QFileInfo(resolvConf).path()).removeRecursively(); });
        writeFile(resolvConf, "nameserver 127.0.0.1\noptions timeout:10 attempts:1\n");
        SlowDnsServer dns(m_lab.serverAddress, 3000);
        QVERIFY(dns.listening());

        QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        config.replace(m_lab.serverAddress.toUtf8() + ":", "slow.lab.test:");
        QVERIFY(config.contains("Endpoint = slow.lab.test:"));
        // ip netns exec gives the command the namespace's resolv.conf.
        QProcess up;
        up.setProcessChannelMode(QProcess::MergedChannels);
        up.start("ip", {"netns", "exec", m_lab.clientNs, TUNNEL_HELPER, "up", "--kill-switch", "Brontavia"});
        QVERIFY(up.waitForStarted());
        up.write(config);
        up.closeWriteChannel();
        QTest::qWait(1000); // the up is waiting for its answer
        QVERIFY(up.state() == QProcess::Running);
        QVERIFY(runCommand({"ip", "link", "add", "Brontavia", "type", "veth", "peer", "name", "brv1"}));
        const auto removeVeth = qScopeGuard([] { runCommand({"ip", "link", "delete", "Brontavia"}); });
        QTRY_VERIFY_WITH_TIMEOUT(up.state() == QProcess::NotRunning, 20000);
        const QByteArray said = up.readAll();
        QCOMPARE(up.exitCode(), 2);
        QVERIFY2(said.contains("is an interface brontavia-tunnel did not raise"), said.constData());
        QByteArray shown;
        QVERIFY(runCommand({"ip", "-o", "link", "show", "dev", "Brontavia"}, &shown));
        QVERIFY2(shown.contains("Brontavia@brv1"), shown.constData());
        QVERIFY(!runCommand({"nft", "list", "table", "inet", "brontavia"}));
    }

    // Only the tunnel Brontavia: the names of other software's interfaces,
    // and names resolvconf would cut at a dot to another link's record.
    void refusesOtherNames_data()
    {
        QTest::addColumn<QStringList>("arguments");
        for (const char *name : {"wlp2s0.x", "eth0.dhclient", "wg0", "brontavia"}) {
            QTest::addRow("cleanup %s", name) << QStringList{"cleanup", name};
            QTest::addRow("status %s", name) << QStringList{"status", name};
        }
        QTest::addRow("up wg0") << QStringList{"up", "wg0"};
        QTest::addRow("kill switch off tun0") << QStringList{"killswitch", "off", "tun0"};
    }
    void refusesOtherNames()
    {
        QFETCH(QStringList, arguments);
        const QByteArray config = arguments.first() == "up"
            ? QByteArray(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str())
            : QByteArray();
        QByteArray output;
        QCOMPARE(askService(arguments, config, &output), 2);
        QVERIFY2(output.contains("raises only the tunnel Brontavia"), output.constData());
        QCOMPARE(runHelper(arguments, config, &output), 2);
        QVERIFY2(output.contains("raises only the tunnel Brontavia"), output.constData());
    }

    // Who may ask what of one running tunnel, raised with its kill switch by
    // the account 4321. polkit allows 4321 and 4322, not 4323. Anyone is
    // told the status; a change needs polkit's yes (or root), and once
    // raised the tunnel is its owner's: 4322 may not replace it, take it
    // down or open its switch.
    void callers_data()
    {
        QTest::addColumn<uint>("uid");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("said");
        const QByteArray noPolkit("polkit does not allow uid 4323");
        const QByteArray notOwner("raised by another user");
        // Told, but not as its own, and not how long the host has been silent.
        QTest::addRow("status, polkit no") << 4323u << QStringList{"status", "Brontavia"} << 0
                                           << QByteArray(R"({"interface":"up","kept":false,"killSwitch":true})");
        QTest::addRow("down, polkit no") << 4323u << QStringList{"down", "Brontavia"} << 2 << noPolkit;
        QTest::addRow("up over it, polkit no") << 4323u << QStringList{"up", "--kill-switch", "Brontavia"} << 2 << noPolkit;
        QTest::addRow("down, another user") << 4322u << QStringList{"down", "Brontavia"} << 2 << notOwner;
        QTest::addRow("kill switch off, another user") << 4322u << QStringList{"killswitch", "off", "Brontavia"} << 2 << notOwner;
        QTest::addRow("change, another user") << 4322u << QStringList{"change", "10.9.9.9:5000", "Brontavia"} << 2 << notOwner;
        QTest::addRow("cleanup, another user") << 4322u << QStringList{"cleanup", "Brontavia"} << 2 << notOwner;
        QTest::addRow("up over it, another user") << 4322u << QStringList{"up", "--kill-switch", "Brontavia"} << 2 << notOwner;
        QTest::addRow("kill switch on, the owner") << 4321u << QStringList{"killswitch", "on", "Brontavia"} << 0 << QByteArray();
        QTest::addRow("down, the owner") << 4321u << QStringList{"down", "Brontavia"} << 0 << QByteArray();
        QTest::addRow("down, root") << 0u << QStringList{"down", "Brontavia"} << 0 << QByteArray();
    }
    void callers()
    {
        QFETCH(uint, uid);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QByteArray, said);
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QByteArray raised;
        QVERIFY2(askService({"up", "--kill-switch", "Brontavia"}, config, &raised, 4321) == 0, raised.constData());
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QByteArray before;
        QVERIFY(runCommand({"wg", "show", "Brontavia"}, &before));

        QByteArray output;
        QCOMPARE(askService(arguments, arguments.first() == "up" ? config : QByteArray(), &output, uid), code);
        QVERIFY2(output.contains(said), output.constData());
        if (code == 0)
            return;
        // What was refused left the tunnel and its switch as they were.
        QByteArray after;
        QVERIFY(runCommand({"wg", "show", "Brontavia"}, &after));
        QCOMPARE(after.left(after.indexOf("latest handshake")), before.left(before.indexOf("latest handshake")));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(status.contains(R"("interface":"up","kept":true,"killSwitch":true)"), status.constData());
    }

    // Who is asking is what the kernel said at the connect. Another account
    // (4323) sends a guarded up and is gone while polkit takes its time;
    // polkit, which looks at whoever has the pid when it is asked, says yes
    // once a process of the desktop user (4321) has taken it over. The
    // service refuses all the same, as it does a caller that simply left.
    void aCallerIsWhoItWasAtTheConnect_data()
    {
        QTest::addColumn<bool>("pidTaken");
        QTest::addRow("its pid taken by the desktop user") << true;
        QTest::addRow("gone before polkit answered") << false;
    }
    void aCallerIsWhoItWasAtTheConnect()
    {
        QFETCH(bool, pidTaken);
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        writeFile(m_dir.filePath("polkit-delay"), "1500");
        const auto quick = qScopeGuard([&] { QFile::remove(m_dir.filePath("polkit-delay")); });
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        const QString setpriv = findSystemProgram("setpriv");
        QProcess caller;
        caller.start(setpriv, {"--reuid=4323", "--regid=4323", "--clear-groups", QStringLiteral(TUNNEL_ASK),
                               m_service.socketPath, "--leave", "up", "--kill-switch", "Brontavia"});
        QVERIFY(caller.waitForStarted());
        const qint64 pid = caller.processId();
        caller.write(config);
        caller.closeWriteChannel();
        QVERIFY(caller.waitForFinished(5000));
        QProcess taker;
        if (pidTaken) {
            for (int attempt = 0; attempt < 20 && taker.processId() != pid; ++attempt) {
                taker.kill();
                taker.waitForFinished(1000);
                writeFile(QStringLiteral("/proc/sys/kernel/ns_last_pid"), QByteArray::number(pid - 1));
                taker.start(setpriv, {"--reuid=4321", "--regid=4321", "--clear-groups", "sleep", "20"});
                QVERIFY(taker.waitForStarted());
            }
            if (taker.processId() != pid)
                QSKIP("another process took the pid first; the machine is too busy to show this");
        }
        const auto stopTaker = qScopeGuard([&] {
            taker.kill();
            taker.waitForFinished(1000);
        });
        const QString decided = QStringLiteral("uid 4323 pid %1: up --kill-switch Brontavia -> ").arg(pid);
        QTRY_VERIFY_WITH_TIMEOUT(readTextFile(m_service.logPath).contains(decided), 8000);
        QVERIFY2(readTextFile(m_service.logPath).contains(decided + "2 notAllowed"), qPrintable(readTextFile(m_service.logPath)));
        QVERIFY(!interfaceExists("Brontavia"));
        QVERIFY(!runCommand({"nft", "list", "table", "inet", "brontavia"}));
        QVERIFY(echoes(m_lab.serverAddress));
    }

    // Connections another account holds open, idle or sending a byte now
    // and then, hold nobody else: the owner's status and down are answered
    // at once, and the kill switch comes back after a flush as fast as ever.
    // The account keeps only a few of them open.
    void idleCallersHoldNobody_data()
    {
        QTest::addColumn<bool>("drip");
        QTest::addRow("idle") << false;
        QTest::addRow("a byte at a time") << true;
    }
    void idleCallersHoldNobody()
    {
        QFETCH(bool, drip);
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config, nullptr, 4321), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QProcess holder;
        QStringList hold{"--reuid=4323", "--regid=4323", "--clear-groups", QStringLiteral(TUNNEL_ASK),
                         m_service.socketPath, "--hold", "40"};
        if (drip)
            hold << "--drip";
        holder.start(findSystemProgram("setpriv"), hold);
        const auto stop = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(1000);
        });
        QVERIFY(holder.waitForReadyRead(5000));
        const QByteArray held = holder.readAll().trimmed();
        qInfo("%s of 40 connections stayed open", held.constData());
        QVERIFY2(held.startsWith("held ") && held.mid(5).toInt() <= 8, held.constData());

        QElapsedTimer answered;
        answered.start();
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(status.contains(R"("kept":true,"killSwitch":true)"), status.constData());
        qInfo("the owner's status: %lld ms", answered.elapsed());
        QVERIFY(answered.elapsed() < 2000);

        QElapsedTimer flushed;
        flushed.start();
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        QDeadlineTimer back(5000);
        while (!runCommand({"nft", "list", "table", "inet", "brontavia"}) && !back.hasExpired())
            QThread::msleep(5);
        qInfo("the rules were back %lld ms after the flush", flushed.elapsed());
        QVERIFY(flushed.elapsed() < 1000);

        answered.restart();
        QCOMPARE(askService({"down", "Brontavia"}, {}, nullptr, 4321), 0);
        qInfo("the owner's down: %lld ms", answered.elapsed());
        QVERIFY(answered.elapsed() < 2000);
        QVERIFY(!interfaceExists("Brontavia"));
    }

    // A polkit that takes seconds to answer one caller's change keeps
    // nobody else waiting: everyone's status is answered at once.
    void aSlowPolkitHoldsNobody()
    {
        writeFile(m_dir.filePath("polkit-delay"), "3000");
        const auto quick = qScopeGuard([&] { QFile::remove(m_dir.filePath("polkit-delay")); });
        QProcess change;
        change.start(findSystemProgram("setpriv"), {"--reuid=4322", "--regid=4322", "--clear-groups",
                                                    QStringLiteral(TUNNEL_ASK), m_service.socketPath, "down", "Brontavia"});
        QVERIFY(change.waitForStarted());
        QThread::msleep(300); // its polkit question is on its way
        for (const uint uid : {4321u, 4323u}) {
            QElapsedTimer answered;
            answered.start();
            QCOMPARE(askService({"status", "Brontavia"}, {}, nullptr, uid), 0);
            qInfo("uid %u's status beside a slow polkit: %lld ms", uid, answered.elapsed());
            QVERIFY(answered.elapsed() < 1000);
        }
        QVERIFY(change.waitForFinished(10000));
        QCOMPARE(change.exitCode(), 2); // nothing of ours to take down
    }

    // Another user's tunnel (here the account 4321's) is not this window's:
    // it shows disconnected, and a disconnect asks nothing of the service.
    void anotherUsersTunnelIsNotShown()
    {
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config, nullptr, 4321), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        WgQuickTunnel window{TunnelServiceClient(m_service.socketPath)};
        QVERIFY(await(window.initialize(QStringLiteral("Brontavia"))).value().ok());
        QCOMPARE(await(window.stage()).value(), WireguardStage::disconnected);
        const qsizetype asked = m_service.commands().size();
        QVERIFY(await(window.stopVpn()).value().ok());
        QCOMPARE(m_service.commands().size(), asked);
        QVERIFY(interfaceExists("Brontavia"));
    }

    // A firewall service's restart flushes the whole ruleset while the
    // window is closed: the service puts the rules back at once (the time is
    // reported, not asserted: a loaded machine is slower), and nothing gets
    // out afterwards.
    void killSwitchComesBackAfterAFlush()
    {
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QVERIFY(!echoes(m_lab.serverAddress));

        // A burst of changes first, more notices than the service's socket
        // holds: it must still look at the rules after the flush.
        QByteArray burst = "add table ip burst\nadd chain ip burst c\n";
        for (int i = 0; i < 30000; ++i)
            burst += "add rule ip burst c counter\n";
        writeFile(m_dir.filePath("burst.nft"), burst + "delete table ip burst\n");
        QVERIFY(runCommand({"nft", "-f", m_dir.filePath("burst.nft")}));
        QElapsedTimer flushed;
        flushed.start();
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        QDeadlineTimer back(15000);
        while (!runCommand({"nft", "list", "table", "inet", "brontavia"}) && !back.hasExpired())
            QThread::msleep(5);
        QVERIFY2(!back.hasExpired(), "the kill switch's rules were not put back");
        qInfo("the rules were back %lld ms after the flush began", flushed.elapsed());
        QVERIFY(!echoes(m_lab.serverAddress));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status), 0);
        QVERIFY2(status.contains(R"("killSwitch":true)"), status.constData());
        QTRY_VERIFY_WITH_TIMEOUT(readTextFile(m_service.logPath).contains("The kill switch's rules were gone or changed: put back"), 2000);

        // A rule of someone else's in our table is a change too.
        QVERIFY(runCommand({"nft", "insert", "rule", "inet", "brontavia", "output", "accept"}));
        QTRY_VERIFY_WITH_TIMEOUT(!echoes(m_lab.serverAddress), 2000);
        QByteArray table;
        QVERIFY(runCommand({"nft", "list", "table", "inet", "brontavia"}, &table));
        QVERIFY2(!table.contains("\t\taccept\n"), table.constData());
    }

    // A flush takes a full tunnel's wg-quick tables too (its anti-spoofing
    // and mark chains): they come back with the kill switch's, as they were.
    void aFlushPutsBackTheTunnelsOwnTables()
    {
        const QByteArray config = QString::fromStdString(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>())
                                      .replace(QRegularExpression("AllowedIPs = [^\n]*"), "AllowedIPs = 0.0.0.0/0, ::/0")
                                      .toUtf8();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QByteArray before;
        if (!runCommand({"nft", "list", "table", "ip", "wg-quick-Brontavia"}, &before))
            QSKIP("wg-quick made no table of its own here");
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        QByteArray after;
        QDeadlineTimer back(5000);
        while (!(runCommand({"nft", "list", "table", "inet", "brontavia"})
                 && runCommand({"nft", "list", "table", "ip", "wg-quick-Brontavia"}, &after))
               && !back.hasExpired())
            QThread::msleep(5);
        QVERIFY2(!back.hasExpired(), "the tables were not put back");
        QCOMPARE(after, before);
        QCOMPARE(askService({"down", "Brontavia"}), 0);
    }

    // An up behind the switch that fails (here WireGuard refuses the
    // configuration's key) leaves the rules that held: the status says so,
    // and a down lifts them.
    void failedGuardedUpKeepsTheRules()
    {
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        // The same address twice passes every check, and wg-quick fails on
        // the second one, after the interface is made. (A listen port
        // already taken fails only now and then: wireguard-go binds it
        // when the link comes up, which races wg-quick's next step.)
        const QRegularExpressionMatch address =
            QRegularExpression(QStringLiteral("^Address *= *(.+)$"), QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(config));
        QVERIFY(address.hasMatch());
        QByteArray broken = config;
        broken.replace("[Interface]\n", "[Interface]\nAddress = " + address.captured(1).toUtf8() + "\n");
        QByteArray output;
        QVERIFY2(askService({"up", "--kill-switch", "Brontavia"}, broken, &output) == 1, output.constData());
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status), 0);
        QVERIFY2(status.contains(R"("killSwitch":true)"), (output + status).constData());
        QVERIFY(!echoes(m_lab.serverAddress));
        QCOMPARE(askService({"down", "Brontavia"}), 0);
        QVERIFY(echoes(m_lab.serverAddress));
    }

    // With the switch on, nothing but the tunnel's own traffic leaves once
    // the tunnel drops, while the client raises it again, and until the
    // user disconnects or turns the switch off.
    void killSwitch()
    {
        QVERIFY(echoes(m_lab.serverAddress));
        const qsizetype asked = m_service.commands().size();
        QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
        QVERIFY(m_vpn->connection().killSwitchEnabled());
        QCOMPARE(m_service.commands().size(), asked); // nothing is up: nothing to ask

        for (const bool byDisconnect : {true, false}) {
            QVERIFY(await(m_vpn->toggleVpn(), 60000));
            QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog()));
            QVERIFY(m_service.commands().last().endsWith(": up --kill-switch Brontavia -> 0"));
            QVERIFY(echoes(QStringLiteral("10.78.0.1")));

            QVERIFY(runCommand({"ip", "link", "delete", "dev", "Brontavia"}));
            QVERIFY(!echoes(m_lab.serverAddress));
            // Still blocking while the client raises the tunnel again, under
            // the same rules.
            QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connecting, 2500);
            QVERIFY(!echoes(m_lab.serverAddress));
            QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::connected, 60000);
            QVERIFY(m_service.commands().last().endsWith(": up --kill-switch Brontavia -> 0"));
            // The new tunnel's first handshake meets the old rules, which
            // know only the old tunnel's port; WireGuard tries again after
            // five seconds, under the new ones.
            QTRY_VERIFY_WITH_TIMEOUT(echoes(QStringLiteral("10.78.0.1")), 15000);
            QVERIFY(!echoes(m_lab.serverAddress));

            if (byDisconnect) {
                QVERIFY(await(m_vpn->toggleVpn(), 60000));
                QVERIFY(m_service.commands().last().endsWith(": down Brontavia -> 0"));
            } else {
                QVERIFY(await(m_vpn->connection().toggleKillSwitchState()));
                QVERIFY(!m_vpn->connection().killSwitchEnabled());
                QVERIFY(m_service.commands().last().endsWith(": killswitch off Brontavia -> 0"));
                QVERIFY(await(m_vpn->toggleVpn(), 60000));
            }
            QVERIFY(echoes(m_lab.serverAddress));
            QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::disconnected, 2500);
        }
    }

    // A client killed while connected leaves the tunnel, its kill switch and
    // root's copy; cleanup removes all of it, and for a full tunnel also
    // what wg-quick put beside it: its routing rules and its nftables tables.
    void cleanupAfterAKilledClient_data()
    {
        QTest::addColumn<bool>("fullTunnel");
        QTest::addRow("the lab's routes") << false;
        QTest::addRow("a full tunnel") << true;
    }
    void cleanupAfterAKilledClient()
    {
        QFETCH(bool, fullTunnel);
        QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        if (fullTunnel)
            config = QString::fromUtf8(config)
                         .replace(QRegularExpression("AllowedIPs = [^\n]*"), "AllowedIPs = 0.0.0.0/0, ::/0")
                         .toUtf8();
        QByteArray rulesBefore;
        QVERIFY(runCommand({"ip", "-4", "rule", "show"}, &rulesBefore));
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config), 0);
        QVERIFY(interfaceExists("Brontavia"));
        QVERIFY(!echoes(m_lab.serverAddress));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status), 0);
        // The handshake's age is told to the owner and to root.
        QVERIFY2(status.startsWith(R"({"interface":"up","kept":true,"killSwitch":true,"handshakeAge":)"),
                 status.constData());
        if (fullTunnel) {
            QByteArray rules;
            QVERIFY(runCommand({"ip", "-4", "rule", "show"}, &rules));
            QVERIFY2(rules.contains("suppress_prefixlength 0"), rules.constData());
        }

        QCOMPARE(runHelper({"cleanup", "Brontavia"}), 0);
        QVERIFY(!interfaceExists("Brontavia"));
        QByteArray tables;
        QVERIFY(runCommand({"nft", "list", "tables"}, &tables));
        QVERIFY2(!tables.contains("brontavia") && !tables.contains("wg-quick"), tables.constData());
        for (const char *family : {"-4", "-6"}) {
            QByteArray rules;
            QVERIFY(runCommand({"ip", family, "rule", "show"}, &rules));
            QVERIFY2(!rules.contains("suppress_prefixlength") && !rules.contains("fwmark"), rules.constData());
        }
        QVERIFY(QDir(runFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(echoes(m_lab.serverAddress));
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status), 0);
        QCOMPARE(status.trimmed(), QByteArray(R"({"interface":"absent","kept":false,"killSwitch":false})"));
    }

    // A cleanup removes the routing rules its own up added, and no others:
    // a record left from before names table 51820, which another tunnel has
    // taken since (as wg-quick takes the first free table); that tunnel's
    // rules stay, and its traffic with them.
    void cleanupLeavesAnotherTunnelsRules()
    {
        const QString record = runFolder() + QStringLiteral("/Brontavia.raised");
        QVERIFY(QDir().mkpath(runFolder()));
        writeFile(record, "owner=0\ntable=51820\n");
        const auto removeRules = qScopeGuard([] {
            runCommand({"ip", "-4", "rule", "delete", "not", "fwmark", "51820", "table", "51820"});
            runCommand({"ip", "-4", "rule", "delete", "table", "main", "suppress_prefixlength", "0"});
        });
        QVERIFY(runCommand({"ip", "-4", "rule", "add", "not", "fwmark", "51820", "table", "51820"}));
        QVERIFY(runCommand({"ip", "-4", "rule", "add", "table", "main", "suppress_prefixlength", "0"}));
        QCOMPARE(runHelper({"cleanup", "Brontavia"}), 0);
        QByteArray rules;
        QVERIFY(runCommand({"ip", "-4", "rule", "show"}, &rules));
        QVERIFY2(rules.contains("not from all fwmark 0xca6c lookup 51820") && rules.contains("suppress_prefixlength 0"),
                 rules.constData());
        QVERIFY(!QFileInfo::exists(record));
    }

    // The kill switch outlives the machine's restart: a guarded tunnel up,
    // then a "reboot" (the service gone, the run folder, the tunnel and every
    // rule with it); the boot unit's command alone blocks everything again;
    // the service started anew keeps the rules from its record, and the
    // owner connects and disconnects as before, after which nothing is kept.
    void theKillSwitchOutlivesAReboot()
    {
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config, nullptr, 4321), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        const auto serving = qScopeGuard([&] {
            if (!QFileInfo::exists(m_service.socketPath))
                m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path(), m_busAddress);
        });
        m_service.stop();
        runCommand({"ip", "link", "delete", "Brontavia"});
        runCommand({"pkill", "-f", "wireguard-go Brontavia"});
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        QVERIFY(QDir(runFolder()).removeRecursively());
        QFile::remove(m_service.socketPath);
        QVERIFY(echoes(m_lab.serverAddress)); // nothing holds: the machine as it boots

        QByteArray said;
        QVERIFY2(runHelper({"boot"}, {}, &said) == 0, said.constData());
        QVERIFY(runCommand({"nft", "list", "table", "inet", "brontavia"}));
        QVERIFY(!echoes(m_lab.serverAddress));

        QVERIFY(m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path(), m_busAddress));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QCOMPARE(status.trimmed(), QByteArray(R"({"interface":"absent","kept":true,"killSwitch":true,"blocking":true})"));
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config, nullptr, 4321), 0);
        QVERIFY(interfaceExists("Brontavia"));
        QVERIFY(!echoes(m_lab.serverAddress));
        QCOMPARE(askService({"down", "Brontavia"}, {}, nullptr, 4321), 0);
        QVERIFY(echoes(m_lab.serverAddress));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("state/Brontavia.raised")));
    }

    // A service killed outright leaves its rules where they are, and the one
    // started after it keeps them again: a flush meanwhile is put back.
    void aKilledServiceLeavesTheRulesAndIsKeptAgain()
    {
        const QByteArray config = m_store->read(QString(keys::currentWireguardConfig)).get<std::string>().c_str();
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config, nullptr, 4321), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        m_service.stop(); // SIGKILL
        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(runCommand({"nft", "flush", "ruleset"}));
        QFile::remove(m_service.socketPath);
        QVERIFY(m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path(), m_busAddress));
        QDeadlineTimer back(5000);
        while (!runCommand({"nft", "list", "table", "inet", "brontavia"}) && !back.hasExpired())
            QThread::msleep(5);
        QVERIFY(!back.hasExpired());
        QVERIFY(!echoes(m_lab.serverAddress));
        QCOMPARE(askService({"down", "Brontavia"}, {}, nullptr, 4321), 0);
        QVERIFY(echoes(m_lab.serverAddress));
    }

    // The routing table a full tunnel's wg-quick chose is in the tunnel's
    // record, with the kill switch or without it (then written once the
    // caller has its reply), for a cleanup after a crash to find its rules.
    void aFullTunnelsTableIsRecorded_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addRow("kill switch on") << true;
        QTest::addRow("kill switch off") << false;
    }
    void aFullTunnelsTableIsRecorded()
    {
        QFETCH(bool, killSwitch);
        const QByteArray config = QString::fromStdString(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>())
                                      .replace(QRegularExpression("AllowedIPs = [^\n]*"), "AllowedIPs = 0.0.0.0/0, ::/0")
                                      .toUtf8();
        QStringList up{"up", "Brontavia"};
        if (killSwitch)
            up.insert(1, "--kill-switch");
        QCOMPARE(askService(up, config), 0);
        // Served after the up's last step: the service takes one caller at a time.
        QCOMPARE(askService({"status", "Brontavia"}), 0);
        QByteArray mark;
        QVERIFY(runCommand({"wg", "show", "Brontavia", "fwmark"}, &mark));
        bool isNumber = false;
        const uint table = mark.trimmed().toUInt(&isNumber, 0);
        QVERIFY2(isNumber && table != 0, mark.constData());
        QFile record(runFolder() + QStringLiteral("/Brontavia.raised"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray recorded = record.readAll();
        QVERIFY2(recorded.contains("\ntable=" + QByteArray::number(table) + "\n"), recorded.constData());
        QCOMPARE(askService({"down", "Brontavia"}), 0);
    }

    // With the switch on and the tunnel up, the machine keeps its place on
    // its own link: a DHCP lease is got and renewed from a server outside,
    // and the IPv6 router's neighbour entry is resolved. An echo and a DNS
    // query to the outside stay blocked, and the tunnel carries traffic.
    void killSwitchKeepsTheLink()
    {
        for (const char *tool : {"dnsmasq", "udhcpc"})
            QVERIFY2(!findSystemProgram(tool).isEmpty(), "the DHCP part of the lab needs dnsmasq and udhcpc (scripts/deps.sh)");
        // A DHCP and DNS server on the outside link.
        QProcess dnsmasq;
        dnsmasq.setProcessChannelMode(QProcess::MergedChannels);
        dnsmasq.start("ip", {"netns", "exec", m_lab.serverNs, findSystemProgram("dnsmasq"), "--no-daemon", "--user=root",
                             "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--bind-interfaces",
                             "--interface=" + m_lab.serverVeth, "--address=/lab.test/10.9.9.9",
                             "--dhcp-range=" + m_lab.subnet + "100," + m_lab.subnet + "150,2m",
                             "--dhcp-leasefile=" + m_dir.filePath("leases"), "--pid-file="});
        const auto stopServers = qScopeGuard([&dnsmasq] {
            dnsmasq.kill();
            dnsmasq.waitForFinished(5000);
        });
        QVERIFY(dnsmasq.waitForStarted());
        const QHostAddress outside(m_lab.serverAddress);
        QTRY_VERIFY_WITH_TIMEOUT(answers(outside, 53, dnsQuery()), 10000); // the lab answers before the switch
        const QString router = serverLinkLocal(m_lab);
        QVERIFY(!router.isEmpty());

        const Json stored = m_store->read(QString(keys::currentWireguardConfig));
        QVERIFY2(stored.is_string(), "an earlier connect keeps the configuration");
        QCOMPARE(runHelper({"up", "--kill-switch", "Brontavia"}, stored.get<std::string>().c_str()), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QByteArray table;
        QVERIFY(runCommand({"nft", "list", "table", "inet", "brontavia"}, &table));
        qInfo().noquote() << "the kill switch of a running tunnel:\n" + QString::fromUtf8(table);

        // A lease, then its renewal, which goes to the server itself.
        const QString events = m_dir.filePath("dhcp-events");
        const QString script = m_dir.filePath("dhcp-script");
        writeFile(script, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n"
                                         "case \"$1\" in bound|renew) ip addr replace \"$ip/24\" dev \"$interface\" ;; esac\n")
                              .arg(events).toUtf8());
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess udhcpc;
        udhcpc.setProcessChannelMode(QProcess::MergedChannels);
        udhcpc.start(findSystemProgram("udhcpc"), {"-f", "-i", m_lab.clientVeth, "-s", script, "-t", "5", "-T", "1"});
        const auto stopClient = qScopeGuard([&udhcpc] {
            udhcpc.kill();
            udhcpc.waitForFinished(5000);
        });
        QVERIFY2(fileSays(events, "bound", 15000), udhcpc.readAll().constData());
        // A renewal goes to the server itself through the firewall; one the
        // switch drops, the client retries as a broadcast that bypasses it.
        // A chain after the switch's counts what got past it.
        QVERIFY(runCommand({"nft", "add table ip brontavia_lab"}));
        const auto dropCounter = qScopeGuard([] { runCommand({"nft", "delete table ip brontavia_lab"}); });
        QVERIFY(runCommand({"nft", "add chain ip brontavia_lab passed { type filter hook output priority 10 ; policy accept ; }"}));
        QVERIFY(runCommand({"nft", "add rule ip brontavia_lab passed ip daddr " + m_lab.serverAddress + " udp dport 67 counter"}));
        ::kill(pid_t(udhcpc.processId()), SIGUSR1);
        QVERIFY2(fileSays(events, "renew", 10000), udhcpc.readAll().constData());
        QByteArray passed;
        QVERIFY(runCommand({"nft", "list table ip brontavia_lab"}, &passed));
        QVERIFY2(!passed.contains("counter packets 0 "), passed.constData());

        // The router's neighbour entry, resolved for a packet that may leave.
        QVERIFY(!answers(QHostAddress(router + "%" + m_lab.clientVeth), 547, "solicit", 546, 500));
        QByteArray neighbour;
        QTRY_VERIFY_WITH_TIMEOUT(runCommand({"ip", "-6", "neigh", "show", router, "dev", m_lab.clientVeth}, &neighbour)
                                     && neighbour.contains("lladdr"),
                                 5000);

        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(!answers(outside, 53, dnsQuery()));
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
    }

    // What the machine forwards for others (here a namespace behind it,
    // as a container or a virtual machine behind its NAT) is held by the
    // same rules as its own traffic.
    void killSwitchHoldsForwardedTraffic()
    {
        QString error;
        QVERIFY2(m_lab.addNamespaceBehindClient(&error), qPrintable(error));
        QVERIFY(echoesFrom(m_lab.behindNs, m_lab.serverAddress)); // routed through the client

        const Json stored = m_store->read(QString(keys::currentWireguardConfig));
        QVERIFY2(stored.is_string(), "an earlier connect keeps the configuration");
        QCOMPARE(runHelper({"up", "--kill-switch", "Brontavia"}, stored.get<std::string>().c_str()), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QVERIFY(!echoesFrom(m_lab.behindNs, m_lab.serverAddress));
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));

        QCOMPARE(runHelper({"cleanup", "Brontavia"}), 0);
        QVERIFY(echoesFrom(m_lab.behindNs, m_lab.serverAddress));
    }

    // The first step of a location change behind the switch takes the
    // tunnel down under rules that let out only the next host's agent; the
    // next up replaces them with its own, so the drop policy never lapses.
    // Without a switch there is nothing to keep, and the step is refused.
    void locationChangeKeepsTheDropPolicy()
    {
        const Json stored = m_store->read(QString(keys::currentWireguardConfig));
        QVERIFY2(stored.is_string(), "an earlier connect keeps the configuration");
        const QByteArray config = stored.get<std::string>().c_str();
        QCOMPARE(runHelper({"up", "--kill-switch", "Brontavia"}, config), 0);
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        QTRY_VERIFY_WITH_TIMEOUT(echoes(QStringLiteral("10.78.0.1")), 15000);
        QVERIFY(!connects(m_lab.serverAddress, 5000));

        const QString agent = m_lab.serverAddress + QStringLiteral(":5000");
        QCOMPARE(runHelper({"change", agent, "Brontavia"}), 0);
        QVERIFY(!interfaceExists("Brontavia"));
        QVERIFY(connects(m_lab.serverAddress, 5000));
        QVERIFY(!connects(m_lab.serverAddress, 8787)); // the service is not the agent
        QVERIFY(!echoes(m_lab.serverAddress));

        QCOMPARE(runHelper({"up", "--kill-switch", "Brontavia"}, config), 0);
        QTRY_VERIFY_WITH_TIMEOUT(echoes(QStringLiteral("10.78.0.1")), 15000);
        QVERIFY(!connects(m_lab.serverAddress, 5000)); // the exception went with the change

        QCOMPARE(runHelper({"killswitch", "off", "Brontavia"}), 0);
        QByteArray output;
        QCOMPARE(runHelper({"change", agent, "Brontavia"}, {}, &output), 2);
        QVERIFY2(output.contains("no kill switch holds"), output.constData());
        QVERIFY(interfaceExists("Brontavia"));
    }

    // A helper killed while it raises a guarded tunnel never leaves a
    // tunnel without its rules: they are in before the tunnel is. Killed at
    // three moments: as it begins, once its rules are in, and as the
    // interface appears.
    void helperKilledDuringUpLeavesNoUnguardedTunnel_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addRow("as it begins") << "raised";
        QTest::addRow("once its rules are in") << "kill";
        QTest::addRow("as the interface appears") << "interface";
    }
    void helperKilledDuringUpLeavesNoUnguardedTunnel()
    {
        QFETCH(QString, moment);
        const Json stored = m_store->read(QString(keys::currentWireguardConfig));
        QVERIFY2(stored.is_string(), "an earlier connect keeps the configuration");
        QVERIFY(!QFileInfo::exists(runFolder() + "/Brontavia.raised"));
        const auto reached = [&] {
            return moment == "interface" ? interfaceExists("Brontavia")
                                         : QFileInfo::exists(runFolder() + "/Brontavia." + moment);
        };
        QProcess helper;
        helper.start(QStringLiteral(TUNNEL_HELPER), {"up", "--kill-switch", "Brontavia"});
        QVERIFY(helper.waitForStarted());
        helper.write(stored.get<std::string>().c_str());
        QVERIFY(helper.waitForBytesWritten(5000)); // no event loop runs below
        helper.closeWriteChannel();
        QDeadlineTimer deadline(10000);
        while (!reached() && !deadline.hasExpired())
            QThread::usleep(200);
        QVERIFY2(reached(), "the helper never got there");
        helper.kill();
        helper.waitForFinished(5000);
        const QByteArray said = helper.readAllStandardError();
        const auto down = qScopeGuard([] { runHelper({"cleanup", "Brontavia"}); });
        settle(3000); // what it had started (nft, wg-quick) runs to its end

        if (interfaceExists("Brontavia")) {
            QVERIFY2(runCommand({"nft", "list", "table", "inet", "brontavia"}),
                     qPrintable("a tunnel without its rules; the helper said: " + said));
            QVERIFY(!echoes(m_lab.serverAddress));
        }
        QByteArray cleaned;
        QVERIFY2(runHelper({"cleanup", "Brontavia"}, {}, &cleaned) == 0, qPrintable(cleaned + " / the helper said: " + said));
        QVERIFY(echoes(m_lab.serverAddress));
    }

    // Marks left by a namespace that is gone, or by an earlier namespace
    // with this one's inode, are never read, and their folders (root's copy
    // of a private key among them) go the next time the helper runs.
    // "Always require VPN": with no tunnel up nothing gets out but the
    // service API and the agents handed over, from anyone, by address and
    // port; a connect from there works and goes through the tunnel; the
    // disconnect and a "reboot" leave it blocking; another user can neither
    // turn it off nor use its exceptions for anything else.
    void alwaysRequireVpn()
    {
        // Whatever the rows before left: nothing of ours, the window idle.
        runHelper({"cleanup", "Brontavia"});
        if (m_vpn->connectionStatus() == ConnectionStatus::connected)
            QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::disconnected, 15000);
        QVERIFY(!m_vpn->connection().killSwitchEnabled());
        const auto responder = respond();
        QVERIFY(responder);
        QVERIFY(answers({"tcp", m_lab.serverAddress, "9999"}));
        const QString agent = m_lab.serverAddress + ":5000";
        const auto off = qScopeGuard([this] {
            askService({"lockdown", "off", "Brontavia"});
            askService({"hosts", "-", "Brontavia"});
        });
        QCOMPARE(askService({"lockdown", "on", "Brontavia"}, {}, nullptr, 4321), 0);

        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
        QVERIFY(!answers({"udp", m_lab.serverAddress, "53"}));
        QVERIFY(tcpOpens(m_lab.serverAddress, 8787));
        QVERIFY(!tcpOpens(m_lab.serverAddress, 5000));
        QCOMPARE(askService({"hosts", agent, "Brontavia"}, {}, nullptr, 4321), 0);
        QVERIFY(tcpOpens(m_lab.serverAddress, 5000));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(status.contains("\"blocking\":true,\"alwaysRequireVpn\":true,\"localNetwork\":false"), status);
        // The window reads it from the service: Home's "Blocked" and the tray's.
        QTRY_VERIFY_WITH_TIMEOUT(m_vpn->connection().blocked() && m_vpn->connection().alwaysRequireVpn(), 5000);

        // Another user: the exceptions' addresses and ports alone, and the
        // setting is not theirs to lift.
        QVERIFY(tcpOpensAs(m_lab.serverAddress, 8787, 4322));
        QVERIFY(!tcpOpensAs(m_lab.serverAddress, 9999, 4322));
        QVERIFY(!answers({"udp", m_lab.serverAddress, "53"}, 4322));
        QCOMPARE(askService({"lockdown", "off", "Brontavia"}, {}, nullptr, 4322), 2);
        QVERIFY(!echoes(m_lab.serverAddress));

        // A connect from there: everything through the tunnel.
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog()));
        QTRY_VERIFY_WITH_TIMEOUT(echoes(QStringLiteral("10.78.0.1")), 15000);
        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(!status.contains("blocking"), status);
        QTRY_VERIFY_WITH_TIMEOUT(!m_vpn->connection().blocked(), 5000);
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!echoes(m_lab.serverAddress));
        QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
        QTRY_VERIFY_WITH_TIMEOUT(m_vpn->connection().blocked(), 5000);

        // The "reboot": nothing holds until the boot unit runs, which puts
        // the rules back before the window (or the service) is there.
        {
            const auto serving = qScopeGuard([&] {
                if (!QFileInfo::exists(m_service.socketPath))
                    m_service.start(QStringLiteral(TUNNEL_HELPER), m_dir.path(), m_busAddress);
            });
            m_service.stop();
            QVERIFY(runCommand({"nft", "flush", "ruleset"}));
            QVERIFY(QDir(runFolder()).removeRecursively());
            QFile::remove(m_service.socketPath);
            QVERIFY(echoes(m_lab.serverAddress));
            QByteArray said;
            QVERIFY2(runHelper({"boot"}, {}, &said) == 0, said.constData());
            QVERIFY(!echoes(m_lab.serverAddress));
            QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
            QVERIFY(tcpOpens(m_lab.serverAddress, 5000));
        }
        // Turned off from Settings (this window runs as root, who may).
        QTRY_VERIFY_WITH_TIMEOUT(m_vpn->connection().alwaysRequireVpn(), 5000);
        QVERIFY(await(m_vpn->connection().toggleAlwaysRequireVpn(), 30000));
        QVERIFY(!m_vpn->connection().alwaysRequireVpn() && !m_vpn->connection().blocked());
        QVERIFY(m_service.commands().last().endsWith(": lockdown off Brontavia -> 0"));
        QVERIFY(echoes(m_lab.serverAddress));
        QVERIFY(answers({"tcp", m_lab.serverAddress, "9999"}));
    }

    // "Allow local network": the machine's own subnet answers through the
    // rules, TCP and mDNS; a private subnet it is not on does not, nor DNS to
    // a resolver on the link; when the link's address moves to another
    // subnet the rules follow it within a few seconds.
    // As a build gives it, the service API by name: the service asks the
    // lab's resolver over its own socket, the window's own lookups stay
    // blocked, and the window reaches the API, and connects, at the address
    // the service found.
    void alwaysRequireVpnByName()
    {
        if (findSystemProgram("dnsmasq").isEmpty())
            QSKIP("the lab's resolver needs dnsmasq");
        runHelper({"cleanup", "Brontavia"});
        if (m_vpn->connectionStatus() == ConnectionStatus::connected)
            QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QTRY_COMPARE_WITH_TIMEOUT(m_vpn->connectionStatus(), ConnectionStatus::disconnected, 15000);
        QProcess resolver;
        resolver.start("ip", {"netns", "exec", m_lab.serverNs, findSystemProgram("dnsmasq"), "--no-daemon",
                              "--user=root", "--listen-address=" + m_lab.serverAddress, "--bind-interfaces",
                              "--no-resolv", "--no-hosts", "--address=/api.lab.test/" + m_lab.serverAddress,
                              "--pid-file=" + m_dir.filePath("lab-dns.pid")});
        QVERIFY(resolver.waitForStarted());
        const QString named = QStringLiteral("http://api.lab.test:8787/v1/");
        qputenv("BRONTAVIA_TUNNEL_SERVICE_URLS", named.toUtf8());
        settings::overrideServiceBaseUrlForTesting(named);
        const auto restore = qScopeGuard([&] {
            askService({"lockdown", "off", "Brontavia"});
            askService({"hosts", "-", "Brontavia"});
            qputenv("BRONTAVIA_TUNNEL_SERVICE_URLS", m_lab.serviceBaseUrl().toUtf8());
            settings::overrideServiceBaseUrlForTesting(m_lab.serviceBaseUrl());
            restartService(QStringLiteral(TUNNEL_HELPER));
            resolver.kill();
            resolver.waitForFinished(5000);
        });
        QVERIFY(restartService(serviceWithResolver(m_lab.serverAddress)));
        QCOMPARE(askService({"lockdown", "on", "Brontavia"}, {}, nullptr, 4321), 0);

        // Nobody's DNS but the service's gets out; the status says where the
        // name is, and the window goes there.
        QVERIFY(!answers({"udp", m_lab.serverAddress, "53"}));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        const QByteArray found = "\"serviceHosts\":{\"api.lab.test\":[\"" + m_lab.serverAddress.toUtf8() + "\"]}";
        QVERIFY2(status.contains(found), status);
        QVERIFY(tcpOpens(m_lab.serverAddress, 8787));
        QTRY_VERIFY_WITH_TIMEOUT(m_vpn->connection().blocked()
                                     && m_vpn->connection().protection().serviceHosts.contains("api.lab.test"),
                                 5000);
        HttpClient client;
        HttpRequest options;
        options.url = named + QStringLiteral("options");
        options.timeout = std::chrono::seconds(10);
        const auto answered = await(client.send(options), 15000);
        QVERIFY(answered);
        QVERIFY2(answered->succeeded(), qPrintable(answered->error));

        // A connect from there asks the API by its name and comes up.
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QVERIFY2(m_vpn->connectionStatus() == ConnectionStatus::connected, qPrintable(clientLog().right(3000)));
        QTRY_VERIFY_WITH_TIMEOUT(echoes(QStringLiteral("10.78.0.1")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_vpn->connection().blocked(), 5000);
        QVERIFY(await(m_vpn->toggleVpn(), 60000));
        QCOMPARE(m_vpn->connectionStatus(), ConnectionStatus::disconnected);
        QTRY_VERIFY_WITH_TIMEOUT(m_vpn->connection().blocked(), 5000);
        QVERIFY(!echoes(m_lab.serverAddress));
    }

    void allowLocalNetwork()
    {
        const auto responder = respond();
        QVERIFY(responder);
        const QString elsewhere = QString(m_lab.subnet).replace("10.77.", "10.99.");
        const QString next = QString(m_lab.subnet).replace("10.77.", "10.88.");
        const QString own = m_lab.subnet + "2";
        const QStringList server{"ip", "-n", m_lab.serverNs};
        const QStringList client{"ip", "-n", m_lab.clientNs};
        QVERIFY(runCommand(server + QStringList{"address", "add", elsewhere + "1/24", "dev", m_lab.serverVeth}));
        QVERIFY(runCommand(client + QStringList{"route", "add", elsewhere + "0/24", "via", m_lab.serverAddress}));
        const auto restore = qScopeGuard([&] {
            askService({"lockdown", "off", "Brontavia"});
            askService({"local-network", "off", "Brontavia"});
            runCommand(client + QStringList{"route", "del", m_lab.subnet + "0/24", "dev", m_lab.clientVeth});
            runCommand(client + QStringList{"address", "add", own + "/24", "dev", m_lab.clientVeth});
            runCommand(client + QStringList{"address", "del", next + "2/24", "dev", m_lab.clientVeth});
            runCommand(client + QStringList{"route", "del", elsewhere + "0/24"});
            for (const QString &address : {elsewhere + "1/24", next + "1/24"})
                runCommand(server + QStringList{"address", "del", address, "dev", m_lab.serverVeth});
        });
        QVERIFY(answers({"tcp", elsewhere + "1", "9999"})); // routed there, with no rules
        QCOMPARE(askService({"lockdown", "on", "Brontavia"}, {}, nullptr, 4321), 0);
        QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
        QVERIFY(!answers({"udp", "224.0.0.251", "5353", own}));
        QCOMPARE(askService({"local-network", "on", "Brontavia"}, {}, nullptr, 4321), 0);

        QVERIFY(answers({"tcp", m_lab.serverAddress, "9999"}));
        QVERIFY(answers({"udp", "224.0.0.251", "5353", own}));
        QVERIFY(echoes(m_lab.serverAddress));
        QVERIFY(!answers({"tcp", elsewhere + "1", "9999"}));
        QVERIFY(!answers({"udp", m_lab.serverAddress, "53"}));
        QByteArray status;
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(status.contains("\"localNetwork\":true,\"allowedLocal\":[\"" + (m_lab.subnet + "0/24").toUtf8()), status);
        QCOMPARE(askService({"local-network", "off", "Brontavia"}, {}, nullptr, 4322), 2);

        // The link moves to another subnet; the old one stays reachable by a
        // route of its own, so only the rules tell it apart.
        QVERIFY(runCommand(server + QStringList{"address", "add", next + "1/24", "dev", m_lab.serverVeth}));
        QElapsedTimer moved;
        moved.start();
        QVERIFY(runCommand(client + QStringList{"address", "add", next + "2/24", "dev", m_lab.clientVeth}));
        QVERIFY(runCommand(client + QStringList{"address", "del", own + "/24", "dev", m_lab.clientVeth}));
        QVERIFY(runCommand(client + QStringList{"route", "add", m_lab.subnet + "0/24", "dev", m_lab.clientVeth}));
        QDeadlineTimer within(10000);
        while (!answers({"tcp", next + "1", "9999"}) && !within.hasExpired())
            QThread::msleep(50);
        QVERIFY2(!within.hasExpired(), "the rules did not follow the link's new address");
        qInfo("the allowed set followed the link's new address in %lld ms", moved.elapsed());
        QVERIFY(!answers({"tcp", m_lab.serverAddress, "9999"}));
        QCOMPARE(askService({"status", "Brontavia"}, {}, &status, 4321), 0);
        QVERIFY2(status.contains((next + "0/24").toUtf8()) && !status.contains((m_lab.subnet + "0/24").toUtf8()),
                 status);
    }

    void staleRunFoldersGo()
    {
        // Before, a folder was named by the inode alone.
        const QString earlier = QStringLiteral("/run/brontavia/net-%1").arg(namespaceIdentity().first);
        const QString gone = QStringLiteral("/run/brontavia/net-4026599999-7");
        for (const QString &folder : {earlier, gone}) {
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ExeGroup | QFileDevice::ExeOther);
            writeFile(folder + "/Brontavia.kill", "on\n");
            writeFile(folder + "/Brontavia.conf", "[Interface]\nPrivateKey = left-behind\n");
            writeFile(folder + "/Brontavia.raised", "raised\n");
        }
        QByteArray status;
        QCOMPARE(runHelper({"status", "Brontavia"}, {}, &status), 0);
        QVERIFY2(status.contains(R"("kept":false,"killSwitch":false)"), status.constData());
        QCOMPARE(runHelper({"cleanup", "Brontavia"}), 2); // nothing of ours to clean up here
        QVERIFY(!QFileInfo::exists(earlier));
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo(runFolder()).isDir());
    }

    // Apps outside the VPN, with a full tunnel up behind the kill switch: a
    // process in the unit of an app the user chose reaches a host beyond the
    // server by the machine's own route (the host sees the client's own
    // address), and its lookups to the tunnel's DNS are answered by the
    // resolver the system had before the tunnel; a process in another unit
    // gets nothing out but through the tunnel. The app's next unit is
    // outside at once, after a service restart too; another user's unit of
    // the same app is not; the launcher puts any program outside.
    void appsOutsideTheVpn()
    {
        if (m_cgroups.parent().isEmpty())
            QSKIP("no cgroup v2 hierarchy to make the lab's sessions in");
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python) || findSystemProgram("dnsmasq").isEmpty())
            QSKIP("the outside host needs python3 and dnsmasq");
        // The outside: a host beyond the server, on the client's default
        // route, answering with the address it was reached from, and a
        // resolver there.
        const QString outside = QStringLiteral("10.88.%1.1").arg(1 + ::getpid() % 250);
        QVERIFY(runCommand({"ip", "-n", m_lab.serverNs, "address", "add", outside + "/32", "dev", "lo"}));
        QVERIFY(runCommand({"ip", "route", "add", "default", "via", m_lab.serverAddress}));
        const auto unroute = qScopeGuard([] { runCommand({"ip", "route", "del", "default"}); });
        QProcess reporter;
        reporter.start("ip", {"netns", "exec", m_lab.serverNs, python, "-c",
                              "import socket\ns=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                              "s.bind(('" + outside + "',7000))\ns.listen(8)\nprint('ready',flush=True)\n"
                              "for _ in range(200):\n c,a=s.accept()\n c.sendall((a[0]+'\\n').encode())\n c.close()\n"});
        QVERIFY(reporter.waitForReadyRead(5000));
        QProcess dnsmasq;
        dnsmasq.start("ip", {"netns", "exec", m_lab.serverNs, findSystemProgram("dnsmasq"), "--no-daemon", "--user=root",
                             "--listen-address=" + outside, "--bind-interfaces", "--no-resolv", "--no-hosts",
                             "--address=/lab.test/10.9.9.9", "--pid-file=" + m_dir.filePath("outside-dns.pid")});
        QVERIFY(dnsmasq.waitForStarted());
        const auto stopOutside = qScopeGuard([&] {
            for (QProcess *process : {&reporter, &dnsmasq}) {
                process->kill();
                process->waitForFinished(5000);
            }
        });
        // The service sees the system's resolver as the outside one, and
        // the tunnel's DNS goes where it cannot touch the machine's own.
        const QString wrapped = serviceWithResolver(outside);
        QVERIFY(restartService(wrapped));
        const auto plainService = qScopeGuard([&] {
            askService({"down", "Brontavia"});
            for (const uint uid : {4321u, 4322u})
                askService({"outside", "set", "Brontavia"}, {}, nullptr, uid);
            restartService(QStringLiteral(TUNNEL_HELPER));
        });

        // Two users' sessions, each with a unit of the same app, and the
        // first user's terminal.
        const QString game = QStringLiteral("org.example.Game");
        const auto unit = [&](uint uid, const QString &name) {
            const QString manager = QStringLiteral("user.slice/user-%1.slice/user@%1.service").arg(uid);
            m_cgroups.folder(manager, int(uid));
            return m_cgroups.folder(manager + "/app.slice/" + name, int(uid));
        };
        const QString gameUnit = unit(4321, "app-gnome-" + game + "-1.scope");
        const QString terminalUnit = unit(4321, "app-gnome-org.gnome.Terminal-2.scope");
        const QString othersGame = unit(4322, "app-gnome-" + game + "-3.scope");
        QVERIFY(!gameUnit.isEmpty() && !terminalUnit.isEmpty() && !othersGame.isEmpty());

        const QString probe = m_dir.filePath("probe.py");
        writeFile(probe, "import socket,sys\n"
                         "if sys.argv[1]=='tcp':\n"
                         " s=socket.create_connection((sys.argv[2],7000),timeout=3)\n print(s.recv(100).decode().strip())\n"
                         "else:\n"
                         " q=bytes.fromhex('123401000001000000000000036c616204746573740000010001')\n"
                         " s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n s.settimeout(3)\n"
                         " s.sendto(q,(sys.argv[2],53))\n print('.'.join(str(b) for b in s.recv(512)[-4:]))\n");
        QFile::setPermissions(probe, QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        // What a process of that uid in that unit gets: the answer's line, or "".
        const auto from = [&](const QString &cgroup, uint uid, const QString &mode, const QString &host) {
            QProcess run;
            run.start("sh", {"-c", "echo $$ > \"$0/cgroup.procs\" && exec \"$@\"", cgroup, findSystemProgram("setpriv"),
                             "--reuid=" + QString::number(uid), "--regid=" + QString::number(uid), "--clear-groups",
                             python, probe, mode, host});
            run.waitForFinished(10000);
            return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        };
        const QString own = m_lab.subnet + QStringLiteral("2");

        QString config = fromStd(m_store->read(QString(keys::currentWireguardConfig)).get<std::string>());
        config.replace(QRegularExpression("AllowedIPs = [^\n]*"), "AllowedIPs = 0.0.0.0/0");
        config.replace("[Peer]", "DNS = 10.78.0.1\n\n[Peer]");
        QCOMPARE(askService({"up", "--kill-switch", "Brontavia"}, config.toUtf8()), 0);
        QVERIFY(echoes(QStringLiteral("10.78.0.1")));
        // Nobody has chosen anything: everything goes through the tunnel.
        QVERIFY(from(gameUnit, 4321, "tcp", outside) != own);
        QVERIFY(from(gameUnit, 4321, "dns", "10.78.0.1").isEmpty());

        // The list is the user's own, changed with polkit's yes, read by its owner.
        QCOMPARE(askService({"outside", "set", "Brontavia"}, game.toUtf8() + ".desktop\n", nullptr, 4321), 0);
        QByteArray listed;
        QCOMPARE(askService({"outside", "show", "Brontavia"}, {}, &listed, 4321), 0);
        QVERIFY2(listed.contains(game.toUtf8() + ".desktop"), listed.constData());
        QCOMPARE(askService({"outside", "show", "Brontavia"}, {}, &listed, 4322), 0);
        QVERIFY2(!listed.contains(game.toUtf8()), listed.constData());
        QCOMPARE(askService({"outside", "set", "Brontavia"}, "x.desktop\n", nullptr, 4323), 2); // polkit's no

        QVERIFY2(from(gameUnit, 4321, "tcp", outside) == own, qPrintable(readTextFile(m_service.logPath)));
        QCOMPARE(from(gameUnit, 4321, "dns", "10.78.0.1"), QStringLiteral("10.9.9.9"));
        QVERIFY(from(terminalUnit, 4321, "tcp", outside) != own);
        QVERIFY(from(terminalUnit, 4321, "dns", "10.78.0.1").isEmpty());
        QVERIFY(from(othersGame, 4322, "tcp", outside) != own);
        QVERIFY(echoes(QStringLiteral("10.78.0.1"))); // the tunnel still carries the rest

        // The app ends and starts again in a new unit: outside without a step of the user's.
        QVERIFY(::rmdir(qPrintable(gameUnit)) == 0);
        QElapsedTimer appeared;
        appeared.start();
        const QString nextUnit = unit(4321, "app-gnome-" + game + "-4.scope");
        const QString nextPath = nextUnit.mid(QStringLiteral("/sys/fs/cgroup/").size());
        QTRY_VERIFY_WITH_TIMEOUT(runCommand({"nft", "list", "table", "inet", "brontavia"}, &listed)
                                     && listed.contains(nextPath.toUtf8()),
                                 5000);
        qInfo("an app's new unit was outside the VPN %lld ms after it appeared", appeared.elapsed());
        for (const QString &line : readTextFile(m_service.logPath).split(u'\n'))
            if (line.startsWith(QLatin1String("Apps outside the VPN:")))
                qInfo("%s", qPrintable(line));
        QCOMPARE(from(nextUnit, 4321, "tcp", outside), own);
        QVERIFY(!listed.contains("-1.scope"));

        // A service that starts again keeps the lists and finds the units.
        QVERIFY(restartService(wrapped));
        QCOMPARE(from(nextUnit, 4321, "tcp", outside), own);
        QCOMPARE(from(nextUnit, 4321, "dns", "10.78.0.1"), QStringLiteral("10.9.9.9"));
        QVERIFY(from(terminalUnit, 4321, "tcp", outside) != own);

        // The launcher: any program of the user's, outside from its first packet.
        QProcess launched;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRONTAVIA_TUNNEL_SOCKET", m_service.socketPath);
        launched.setProcessEnvironment(environment);
        launched.start(findSystemProgram("setpriv"), {"--reuid=4322", "--regid=4322", "--clear-groups",
                                                      QStringLiteral(CLIENT_PROGRAM), "--outside-vpn", "--", python,
                                                      probe, "tcp", outside});
        QVERIFY(launched.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(launched.readAllStandardOutput()).trimmed(), own);
        // Its cgroup goes once it is empty.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(m_cgroups.parent() + "/brontavia-outside").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                                  QStringList(), 5000);
        QProcess refused;
        refused.setProcessEnvironment(environment);
        refused.start(findSystemProgram("setpriv"), {"--reuid=4323", "--regid=4323", "--clear-groups",
                                                     QStringLiteral(CLIENT_PROGRAM), "--outside-vpn", "--", python,
                                                     probe, "tcp", outside});
        QVERIFY(refused.waitForFinished(20000));
        QCOMPARE(refused.exitCode(), 1);
        QVERIFY(refused.readAllStandardOutput().isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_vpn)
            runHelper({"cleanup", "Brontavia"});
        ControllerRegistry::instance().clear();
        m_vpn = nullptr;
        m_store.reset();
        m_service.stop();
        for (QProcess *process : {&m_polkit, &m_bus}) {
            process->kill();
            process->waitForFinished(5000);
        }
        m_lab.tearDown();
        m_cgroups.remove();
    }

private:
    int askService(const QStringList &arguments, const QByteArray &input = {}, QByteArray *output = nullptr,
                   uint uid = 0) const
    {
        return ::askService(m_service.socketPath, arguments, input, output, uid);
    }
    QString clientLog() const { return readLogFile(m_dir.filePath("client/log.txt")); }

    // The service program run in a mount namespace of its own where
    // /etc/resolv.conf names only that server: the machine's own stays as it is.
    QString serviceWithResolver(const QString &server)
    {
        const QString resolv = m_dir.filePath("service-resolv.conf");
        writeFile(resolv, "nameserver " + server.toUtf8() + "\n");
        const QString wrapped = m_dir.filePath("service-own-resolv.sh");
        writeFile(wrapped, QStringLiteral("#!/bin/sh\nexec unshare -m sh -c 'mount --make-rprivate / && mount --bind %1 "
                                          "/etc/resolv.conf && mount -t tmpfs none /run/resolvconf && exec %2 \"$@\"' sh \"$@\"\n")
                               .arg(resolv, QStringLiteral(TUNNEL_HELPER)).toUtf8());
        QFile::setPermissions(wrapped, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return wrapped;
    }
    bool restartService(const QString &program)
    {
        m_service.stop();
        QFile::remove(m_service.socketPath);
        return m_service.start(program, m_dir.path(), m_busAddress);
    }

    // The lab's answering host in the server's namespace, stopped when the
    // result goes.
    std::unique_ptr<QProcess, void (*)(QProcess *)> respond()
    {
        std::unique_ptr<QProcess, void (*)(QProcess *)> run(new QProcess, [](QProcess *process) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        });
        run->start("ip", {"netns", "exec", m_lab.serverNs, findSystemProgram("python3"), "-c", kResponder,
                          m_lab.serverAddress});
        if (!run->waitForReadyRead(5000) || !run->readAll().contains("ready"))
            run.reset();
        return run;
    }
    static bool tcpOpens(const QString &host, quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(host, port);
        return socket.waitForConnected(1500);
    }
    static bool tcpOpensAs(const QString &host, quint16 port, uint uid)
    {
        const QString script = QStringLiteral("import socket,sys\ntry:\n socket.create_connection((sys.argv[1], "
                                              "int(sys.argv[2])), timeout=1.5)\nexcept OSError:\n sys.exit(1)\n");
        QProcess run;
        run.start(findSystemProgram("setpriv"), {"--reuid=" + QString::number(uid), "--regid=" + QString::number(uid),
                                                 "--clear-groups", findSystemProgram("python3"), "-c", script, host,
                                                 QString::number(port)});
        return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    TunnelLab m_lab;
    TestCgroups m_cgroups;
    TunnelServiceRun m_service;
    QProcess m_bus;
    QProcess m_polkit;
    QString m_busAddress;
    std::unique_ptr<Store> m_store;
    Vpncontroller *m_vpn = nullptr;
};

static int runSuite(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestTunnelHelper test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)

#include "tst_tunnel_helper.moc"
