#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <tuple>
#include <unistd.h>

// Two network namespaces joined by a veth pair: the server side runs the
// demo service, its VPS agent and the tunnel's server side; the calling
// thread can step into the client side. Root only. tearDown() removes
// everything it made, including processes still inside the namespaces.
namespace testing_support {

// Blocks for up to 15 seconds and counts a failed start, a crash, a time-out and a non-zero exit
// alike as false. The first list element is the program, so the list must not be empty.
inline bool runCommand(const QStringList &command, QByteArray *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = p.readAll();
    return ok;
}

class TunnelLab
{
public:
    ~TunnelLab() { tearDown(); }

    // devserver: the brontavia-devserver binary; workDir: its files.
    bool setUp(const QString &devserver, const QString &workDir, QString *error)
    {
        // The process id in the names keeps the labs of test programs running side by side apart.
        const int pid = ::getpid();
        serverNs = QStringLiteral("brt-s%1").arg(pid);
        clientNs = QStringLiteral("brt-c%1").arg(pid);
        // Linux limits interface names to 15 characters, so the id is cut to its last five digits:
        // 1234567 gives bes34567.
        serverVeth = QStringLiteral("bes%1").arg(pid % 100000);
        clientVeth = QStringLiteral("bec%1").arg(pid % 100000);
        // The third octet stays within 1 to 250: process id 1234 leaves 234, which gives
        // 10.77.235.
        subnet = QStringLiteral("10.77.%1.").arg(1 + pid % 250);
        serverAddress = subnet + QStringLiteral("1");
        // Set before the first command, so that a set-up that fails halfway is still taken down.
        m_made = true;

        auto fail = [error](const QString &what) {
            *error = what;
            return false;
        };
        if (!runCommand({"ip", "netns", "add", serverNs}) || !runCommand({"ip", "netns", "add", clientNs}))
            return fail(QStringLiteral("ip netns add failed"));
        if (!runCommand({"ip", "link", "add", serverVeth, "netns", serverNs, "type", "veth", "peer", "name", clientVeth,
                         "netns", clientNs}))
            return fail(QStringLiteral("making the veth pair failed"));
        for (const auto &[ns, dev, address] : {std::tuple{serverNs, serverVeth, subnet + "1/24"},
                                               std::tuple{clientNs, clientVeth, subnet + "2/24"}}) {
            if (!runCommand({"ip", "-n", ns, "address", "add", address, "dev", dev})
                || !runCommand({"ip", "-n", ns, "link", "set", dev, "up"})
                || !runCommand({"ip", "-n", ns, "link", "set", "lo", "up"}))
                return fail(QStringLiteral("configuring ") + ns + QStringLiteral(" failed"));
        }

        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("ip"),
                       {"netns", "exec", serverNs, devserver, "--address", serverAddress, "--port", "8787",
                        "--agent-host", serverAddress, "--locations", "3", "--agent", serverAddress, "--tunnel",
                        QDir(workDir).filePath("server")});
        QByteArray banner;
        QDeadlineTimer deadline(15000);
        // The banner may arrive in pieces, so it is gathered until the agent's line shows; a
        // server that exits early ends the wait before the 15 seconds are up.
        while (!banner.contains("agent on") && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            banner += m_server.readAll();
        }
        if (!banner.contains("agent on"))
            return fail(QStringLiteral("the demo server did not start: ") + QString::fromUtf8(banner));
        return true;
    }

    // A third namespace behind the client, routed through it with NAT (as
    // a container or a virtual machine would be): behindNs, 10.79.N.2, its
    // default route the client side's 10.79.N.1.
    bool addNamespaceBehindClient(QString *error)
    {
        const int pid = ::getpid();
        behindNs = QStringLiteral("brt-b%1").arg(pid);
        const QString inner = QStringLiteral("bib%1").arg(pid % 100000);
        const QString outer = QStringLiteral("bob%1").arg(pid % 100000);
        const QString net = QStringLiteral("10.79.%1.").arg(1 + pid % 250);
        const QStringList inClient{"ip", "netns", "exec", clientNs};
        // The chain stops at the first command that fails. The default route comes after the inner
        // address and link, since the kernel refuses a gateway it cannot reach. Forwarding is
        // switched on inside the client namespace, and masquerading gives packets that leave by
        // the client's veth that link's address, so the server side needs no route to 10.79.N.
        const bool made = runCommand({"ip", "netns", "add", behindNs})
            && runCommand({"ip", "link", "add", inner, "netns", behindNs, "type", "veth", "peer", "name", outer,
                           "netns", clientNs})
            && runCommand({"ip", "-n", behindNs, "address", "add", net + "2/24", "dev", inner})
            && runCommand({"ip", "-n", behindNs, "link", "set", inner, "up"})
            && runCommand({"ip", "-n", behindNs, "link", "set", "lo", "up"})
            && runCommand({"ip", "-n", behindNs, "route", "add", "default", "via", net + "1"})
            && runCommand({"ip", "-n", clientNs, "address", "add", net + "1/24", "dev", outer})
            && runCommand({"ip", "-n", clientNs, "link", "set", outer, "up"})
            && runCommand(inClient + QStringList{"sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_forward"})
            && runCommand(inClient + QStringList{"nft", "add", "table", "ip", "lab_nat"})
            && runCommand(inClient + QStringList{"nft", "add", "chain", "ip", "lab_nat", "post",
                                                 "{ type nat hook postrouting priority 100; }"})
            && runCommand(inClient + QStringList{"nft", "add", "rule", "ip", "lab_nat", "post", "oifname",
                                                 clientVeth, "masquerade"});
        if (!made)
            *error = QStringLiteral("making the namespace behind the client failed");
        return made;
    }

    QString serviceBaseUrl() const { return QStringLiteral("http://%1:8787/v1/").arg(serverAddress); }

    // Moves the calling thread (and what it starts later) into the client side.
    bool enterClient()
    {
        // The way home is saved before setns, because afterwards this path would name the client
        // namespace instead.
        m_homeNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int ns = ::open(qPrintable(QStringLiteral("/var/run/netns/") + clientNs), O_RDONLY | O_CLOEXEC);
        const bool ok = m_homeNs >= 0 && ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0)
            ::close(ns);
        return ok;
    }

    // Must run on the thread that entered, since setns acts on the calling thread alone. Without a
    // saved descriptor it returns at once, so a second call changes nothing.
    void leaveClient()
    {
        if (m_homeNs < 0)
            return;
        ::setns(m_homeNs, CLONE_NEWNET);
        ::close(m_homeNs);
        m_homeNs = -1;
    }

    void tearDown()
    {
        // Comes first: were the main thread still in the client namespace, the pid list below
        // would include this very process, and it would kill itself.
        leaveClient();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
        if (!m_made)
            return;
        m_made = false;
        for (const QString &ns : {serverNs, clientNs, behindNs}) {
            if (ns.isEmpty())
                continue;
            QByteArray pids;
            runCommand({"ip", "netns", "pids", ns}, &pids);
            for (const QByteArray &pid : pids.split('\n')) {
                // Error text in the merged output converts to 0 and is skipped; kill with pid 0
                // would hit the test's own process group.
                if (pid.trimmed().toInt() > 0)
                    ::kill(pid.trimmed().toInt(), SIGKILL);
            }
            // Deleting follows the killing, as a live process would keep the namespace and its
            // links in being. The veth pairs go with their namespaces.
            runCommand({"ip", "netns", "delete", ns});
        }
    }

    QString serverNs;
    QString clientNs;
    QString serverVeth; // the outside link's two ends
    QString clientVeth;
    QString subnet; // "10.77.N.": .1 the server side, .2 the client side
    QString serverAddress;
    QString behindNs; // made by addNamespaceBehindClient

private:
    QProcess m_server;
    bool m_made = false;
    int m_homeNs = -1;
};

// The tunnel service (brontavia-tunnel serve) on a socket of the test's own,
// in the calling thread's network namespace, its log in a file. Root only.
class TunnelServiceRun
{
public:
    ~TunnelServiceRun() { stop(); }

    // systemBus: where it asks polkit, when not the system's own bus.
    bool start(const QString &program, const QString &folder, const QString &systemBus = {})
    {
        if (!systemBus.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
            m_process.setProcessEnvironment(environment);
        }
        socketPath = QDir(folder).filePath(QStringLiteral("tunnel.sock"));
        logPath = QDir(folder).filePath(QStringLiteral("tunnel-service.log"));
        m_process.setStandardOutputFile(logPath, QIODevice::Append);
        m_process.setStandardErrorFile(logPath, QIODevice::Append);
        // A service started again appends to the log: only what it writes counts.
        const qint64 before = QFileInfo(logPath).size();
        m_process.start(program, {QStringLiteral("serve"), QStringLiteral("--socket"), socketPath});
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            QFile log(logPath);
            if (log.open(QIODevice::ReadOnly) && log.seek(before) && log.readAll().contains("The tunnel service is ready"))
                return true;
            m_process.waitForFinished(50);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The service's log lines that name a command's caller ("uid 0 pid N: ...").
    QStringList commands() const
    {
        // A log that cannot be opened gives an empty list, the same as a service that logged no
        // command.
        QFile log(logPath);
        QStringList lines;
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n'))
                if (line.startsWith("uid "))
                    lines << QString::fromUtf8(line);
        }
        return lines;
    }

    QString socketPath;
    QString logPath;

private:
    QProcess m_process;
};

} // namespace testing_support
