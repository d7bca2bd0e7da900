// The Windows tunnel service (brontavia-service.exe) under the real service
// control manager, as tests/wine/tunnel_service_check.sh lays it out: the
// service registered as BrontaviaTunnel from an install folder, a stand-in
// wireguard.exe and wg.exe (which install a real service of their own and
// answer for it) where WireGuard for Windows installs, and this suite run
// three times:
//   BRONTAVIA_SERVICE_CHECK=inside   a copy in the install folder, as the
//       window would be: the backend raises and takes down tunnels through
//       the pipe, and the service refuses what it must;
//   BRONTAVIA_SERVICE_CHECK=outside  the build's own copy: the service judges
//       a caller by its account, not by where its program lies;
//   BRONTAVIA_SERVICE_CHECK=untrusted  WireGuard's folder left for others
//       to change: the service runs neither of its programs;
//   BRONTAVIA_SERVICE_CHECK=impostor  the service stopped and another
//       program serving a pipe of its name: the window sends it nothing,
//       and the service, started meanwhile, waits for the name and serves
//       it once the other program has let go, keeping the kill switch's
//       intent meanwhile;
//   BRONTAVIA_SERVICE_CHECK=beforeUpgrade, then afterUpgrade  a guarded
//       tunnel raised, the service upgraded over it as the installer does
//       (asked to prepare, stopped, pointed at the new program, started),
//       and the tunnel, its owner and its switch found as they were.
// Wine has one user, an administrator at the console, so who may act on
// whose tunnel is checked on its own (tst_service_rules) and on a real
// Windows machine (docs/windows-checks.md).
#include "engines/tunnel_service_client.h"
#include "engines/windows/tunnel_service_win32.h"
#include "engines/windows/wireguard_windows_tunnel.h"
#include "support/await.h"
#include "support/files.h"
#include "support/suite_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

using testing_support::await;
using testing_support::settle;

namespace {

const QString kName = QStringLiteral("Brontavia");
const QString kWireguard = QStringLiteral("C:/Program Files/WireGuard/wireguard.exe");
const QString kServiceFolder = QStringLiteral("C:/Program Files/Brontavia Service Check/Data");
const QString kRecord = kServiceFolder + QStringLiteral("/Brontavia.raised");
// The record as the upgrade found it, for the check after it.
const QString kRecordBeforeUpgrade = QStringLiteral("C:/record-before-upgrade.txt");
// What a guarded up records, which Wine (no filtering engine) cannot make:
// written into the record as the service would have.
const QByteArray kGuardLines = "guard=on\r\nguard-endpoints=127.0.0.1:51820\r\n";

QString goodConfig()
{
    return QStringLiteral("[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n"
                          "Address = 10.78.0.2/32\n\n[Peer]\n"
                          "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                          "Endpoint = 127.0.0.1:51820\nAllowedIPs = 0.0.0.0/0\n");
}

wintunnel::ServiceState tunnelState(const QString &name = kName)
{
    return wintunnel::queryTunnelService(name.toStdWString());
}

void removeTunnel(const QString &name)
{
    std::string error;
    wintunnel::requestStop(name.toStdWString(), &error);
    wintunnel::deleteTunnelService(name.toStdWString(), &error);
}

// The folder's access list: protected from inheritance, and every entry
// grants SYSTEM or the Administrators.
QString folderAccess(const QString &folder)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("unreadable");
    wchar_t *text = nullptr;
    QString sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        sddl = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// BrontaviaTunnel's state in the service control manager, after starting it
// when start is set; SERVICE_STOPPED when it cannot be read.
DWORD serviceState(bool start = false)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, wintunnel::kServiceName, SERVICE_START | SERVICE_QUERY_STATUS)
                                : nullptr;
    SERVICE_STATUS status{};
    status.dwCurrentState = SERVICE_STOPPED;
    if (service && start)
        StartServiceW(service, 0, nullptr);
    if (service)
        QueryServiceStatus(service, &status);
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    return status.dwCurrentState;
}

QString serviceLog()
{
    return testing_support::readTextFile(kServiceFolder + QStringLiteral("/service.log"));
}

QString ownerOf(const QString &path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("unreadable");
    wchar_t *text = nullptr;
    QString sid;
    if (ConvertSidToStringSidW(owner, &text)) {
        sid = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sid;
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool inside()
{
    return qgetenv("BRONTAVIA_SERVICE_CHECK") == "inside";
}

// As the client does, a caller that finds every instance of the pipe
// taken for a moment (the service is making the next one) tries again.
wintunnel::OpenedPipe openWhenFree()
{
    QDeadlineTimer limit(5000);
    auto pipe = wintunnel::openServicePipe(wintunnel::kServicePipe, wintunnel::kServiceName);
    while (pipe.outcome == wintunnel::PipeOutcome::busy && !limit.hasExpired()) {
        QThread::msleep(50);
        pipe = wintunnel::openServicePipe(wintunnel::kServicePipe, wintunnel::kServiceName);
    }
    return pipe;
}

} // namespace

class TestTunnelService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (qgetenv("BRONTAVIA_SERVICE_CHECK").isEmpty())
            QSKIP("runs in the layout tests/wine/tunnel_service_check.sh makes");
        const QByteArray function(QTest::currentTestFunction());
        QByteArray mode = "inside";
        for (const char *other : {"outside", "impostor", "untrusted", "beforeUpgrade", "afterUpgrade"}) {
            if (function.startsWith(other))
                mode = other;
        }
        if (mode != qgetenv("BRONTAVIA_SERVICE_CHECK"))
            QSKIP("a check for another layout");
    }
    void cleanup()
    {
        if (inside())
            await(TunnelServiceClient().down(kName));
        QFile::remove(QFileInfo(kWireguard).dir().filePath("refuse"));
    }

    // Connect and disconnect as the window does, through the pipe: the
    // tunnel is WireGuard's service, the file it runs from is in the
    // service's locked folder, and nothing is left after the disconnect.
    void raisesAndTakesDownThroughTheService()
    {
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::disconnected);

        const auto started = await(tunnel.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                   QStringLiteral("com.brontavia.wireguard")), 60000);
        QVERIFY2(started && started->ok(), started ? qPrintable(started->error()) : "no answer");
        QTRY_COMPARE(tunnelState(), wintunnel::ServiceState::Running);
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::connected);
        const auto status = await(TunnelServiceClient().status(kName)).value();
        QVERIFY(status && status->link == TunnelStatus::Link::up && status->kept);
        // The handshake's age comes from WireGuard's wg.exe.
        QCOMPARE(status->handshake.kind, LastHandshake::Kind::at);
        QVERIFY2(status->handshake.age.count() >= 4 && status->handshake.age.count() < 60,
                 qPrintable(QString::number(status->handshake.age.count())));

        // The encrypted file WireGuard started from is gone; the record of
        // what the service raised names the account that raised it, in a
        // folder only SYSTEM and the Administrators may read. Wine keeps no
        // access lists of files, so only Windows can show the last part.
        QVERIFY(QDir(kServiceFolder).entryList({QStringLiteral("Brontavia.conf*")}, QDir::Files).isEmpty());
        const QString record = testing_support::readTextFile(kServiceFolder + QStringLiteral("/Brontavia.raised"));
        QVERIFY2(record.startsWith(QStringLiteral("owner=S-1-5-")), qPrintable(record));
        if (!underWine()) {
            const QString access = folderAccess(kServiceFolder);
            QVERIFY2(access.startsWith(QStringLiteral("D:P")) && !access.contains(QStringLiteral(";BU)"))
                         && !access.contains(QStringLiteral(";WD)")) && !access.contains(QStringLiteral(";AU)"))
                         && access.contains(QStringLiteral(";SY)")) && access.contains(QStringLiteral(";BA)")),
                     qPrintable(access));
        }

        const auto stopped = await(tunnel.stopVpn(), 30000);
        QVERIFY2(stopped && stopped->ok(), stopped ? qPrintable(stopped->error()) : "no answer");
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
        QVERIFY(QDir(kServiceFolder).entryList({QStringLiteral("Brontavia.*")}, QDir::Files).isEmpty());
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::disconnected);
    }

    // A guarded connect: where the firewall engine can be used, the status
    // says the switch holds only while the engine lists our filters, and a
    // disconnect lifts them; where it cannot (Wine has no real one), the
    // connect fails saying so, and nothing claims a protection.
    void guardedConnectClaimsOnlyWhatHolds()
    {
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        tunnel.useKillSwitch(true);
        const auto started = await(tunnel.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                   QStringLiteral("com.brontavia.wireguard")), 60000);
        QVERIFY(started);
        const auto status = await(TunnelServiceClient().status(kName)).value();
        QVERIFY(status);
        if (!tunnel.killSwitchAvailable()) {
            QVERIFY(!status->killSwitchAvailable);
            QVERIFY(!started->ok());
            QVERIFY2(started->error().contains(QStringLiteral("kill switch is not available")), qPrintable(started->error()));
            QVERIFY(!status->killSwitch);
            QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
            return;
        }
        if (!started->ok()) {
            // The engine opened but refused the filters: failed, and not claimed.
            QVERIFY(!status->killSwitch);
            QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
            return;
        }
        QVERIFY(status->killSwitch);
        const QString record = testing_support::readTextFile(kServiceFolder + QStringLiteral("/Brontavia.raised"));
        QVERIFY2(record.contains(QStringLiteral("guard=on")), qPrintable(record));
        QVERIFY(await(tunnel.stopVpn(), 30000).value().ok());
        QVERIFY(!await(TunnelServiceClient().status(kName)).value()->killSwitch);
    }

    // A crash of the window leaves the tunnel with the service; the next
    // start shows it connected, and the power button takes it down.
    void aTunnelOutlivesTheWindow()
    {
        {
            WireguardWindowsTunnel first;
            QVERIFY(await(first.initialize(kName)).value().ok());
            const auto started = await(first.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                      QStringLiteral("t")), 60000);
            QVERIFY2(started && started->ok(), started ? qPrintable(started->error()) : "no answer");
        }
        WireguardWindowsTunnel next;
        QVERIFY(await(next.initialize(kName)).value().ok());
        QTRY_COMPARE(await(next.stage()).value(), WireguardStage::connected);
        QVERIFY(await(next.stopVpn(), 30000).value().ok());
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
    }

    // Straight to the pipe, past the window's own check: the service reads
    // the configuration again and refuses; what it refuses is logged.
    void refusesWhatTheHelperRefuses_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("reason");
        QTest::addRow("a hook") << goodConfig() + "PostUp = calc.exe\n" << "refused WireGuard configuration";
        QTest::addRow("a second interface") << goodConfig() + "[Interface]\n" << "refused WireGuard configuration";
        QTest::addRow("too long") << QString(70000, u'#') << "longer than 64 KiB";
        QTest::addRow("no routes") << QString(goodConfig()).replace("Address", "Table = off\nAddress")
                                   << "Table = off";
        QTest::addRow("a search name") << QString(goodConfig()).replace("Address", "DNS = corp.example\nAddress")
                                       << "is not an address";
    }
    void refusesWhatTheHelperRefuses()
    {
        QFETCH(QString, config);
        QFETCH(QString, reason);
        const auto up = await(TunnelServiceClient().up(kName, config.toUtf8(), false), 30000);
        QVERIFY(up && !up->ok());
        QVERIFY2(up->error().contains(reason), qPrintable(up->error()));
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
        QVERIFY(serviceLog().contains(QStringLiteral("refused: ")));
    }

    // A WireGuard tunnel the service did not raise (here installed by the
    // stand-in directly, under our own name) is not the service's to take
    // down or replace.
    void refusesATunnelItDidNotRaise()
    {
        const QString file = QDir::temp().filePath(kName + QStringLiteral(".conf"));
        testing_support::writeFile(file, goodConfig().toUtf8());
        QCOMPARE(QProcess::execute(kWireguard, {QStringLiteral("/installtunnelservice"), QDir::toNativeSeparators(file)}), 0);
        const auto remove = qScopeGuard([] { removeTunnel(kName); });
        QTRY_COMPARE(tunnelState(), wintunnel::ServiceState::Running);

        TunnelServiceClient service;
        const auto down = await(service.down(kName), 30000);
        QVERIFY(down && !down->ok());
        QVERIFY2(down->error().contains(QStringLiteral("not a tunnel the Brontavia service raised")),
                 qPrintable(down->error()));
        const auto up = await(service.up(kName, goodConfig().toUtf8(), false), 30000);
        QVERIFY(up && !up->ok());
        QVERIFY2(up->error().contains(QStringLiteral("did not raise")), qPrintable(up->error()));
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Running);
    }

    // The service raises one tunnel, Brontavia: no device names, no names
    // Windows trims, no other program's tunnel.
    void onlyItsOwnTunnelName_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"NUL", "Com1", "LPT9.x", ".a", "a.", "wg0"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
    }
    void onlyItsOwnTunnelName()
    {
        QFETCH(QString, name);
        TunnelServiceClient service;
        for (const auto &answer : {await(service.up(name, goodConfig().toUtf8(), false), 30000),
                                   await(service.down(name), 30000)}) {
            QVERIFY(answer && !answer->ok());
            QVERIFY2(answer->error().contains(QStringLiteral("raises only the tunnel Brontavia")),
                     qPrintable(answer->error()));
        }
        QCOMPARE(tunnelState(name), wintunnel::ServiceState::Missing);
    }

    // A caller that opens the pipe and sends nothing, or one that loops on
    // connecting, holds only its own instance of the pipe: the window's
    // requests are answered meanwhile, well within their limits.
    void otherCallersCannotHoldTheService()
    {
        wintunnel::OpenedPipe stalled = wintunnel::openServicePipe(wintunnel::kServicePipe, wintunnel::kServiceName);
        QCOMPARE(stalled.outcome, wintunnel::PipeOutcome::opened);
        const auto close = qScopeGuard([&] { CloseHandle(stalled.handle); });
        std::atomic<bool> flooding{true};
        std::thread flood([&] {
            for (int i = 0; i < 5000 && flooding; ++i) {
                const auto pipe = wintunnel::openServicePipe(wintunnel::kServicePipe, wintunnel::kServiceName);
                if (pipe.outcome == wintunnel::PipeOutcome::opened)
                    CloseHandle(pipe.handle);
            }
        });
        const auto stopFlood = qScopeGuard([&] {
            flooding = false;
            flood.join();
        });
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer answered;
            answered.start();
            const auto down = await(TunnelServiceClient().down(kName), 8000);
            QVERIFY(down && !down->ok());
            QVERIFY2(down->error().contains(QStringLiteral("not a tunnel the Brontavia service raised")),
                     qPrintable(down->error()));
            QVERIFY2(answered.elapsed() < 5000, qPrintable(QString::number(answered.elapsed())));
        }
    }

    // Callers that connect and send nothing hold their own turns, never the
    // window's: beside twenty of them the status comes at once; beyond the
    // turns one account has at once, the window's request waits for its
    // turn (the idle ones run out of time) and is answered, not hung up on.
    void idleCallersLeaveTheWindowItsTurn()
    {
        std::vector<HANDLE> idle;
        const auto close = qScopeGuard([&] {
            for (HANDLE pipe : idle)
                CloseHandle(pipe);
        });
        const auto openIdle = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const auto pipe = openWhenFree();
                QCOMPARE(pipe.outcome, wintunnel::PipeOutcome::opened);
                idle.push_back(pipe.handle);
            }
        };
        openIdle(20);
        QElapsedTimer answered;
        answered.start();
        const auto status = await(TunnelServiceClient().status(kName), 8000);
        QVERIFY(status && *status);
        QVERIFY2(answered.elapsed() < 3000, qPrintable(QString::number(answered.elapsed())));
        openIdle(20);
        answered.restart();
        const auto down = await(TunnelServiceClient().down(kName), 60000);
        QVERIFY(down && !down->ok());
        QVERIFY2(down->error().contains(QStringLiteral("not a tunnel the Brontavia service raised")),
                 qPrintable(down->error()));
        QVERIFY2(answered.elapsed() < 40000, qPrintable(QString::number(answered.elapsed())));
    }

    void wireguardFailuresAreFailedConnects_data()
    {
        QTest::addColumn<QString>("setUp"); // refuse: wireguard.exe fails; missing: it is not there
        QTest::addColumn<QString>("reason");
        QTest::addRow("wireguard.exe fails") << "refuse" << "wireguard /installtunnelservice failed";
        QTest::addRow("WireGuard is not installed") << "missing" << "WireGuard for Windows is not installed";
    }
    void wireguardFailuresAreFailedConnects()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        const QString hidden = kWireguard + QStringLiteral(".away");
        if (setUp == "refuse")
            testing_support::writeFile(QFileInfo(kWireguard).dir().filePath("refuse"), "1");
        else
            QVERIFY(QFile::rename(kWireguard, hidden));
        const auto restore = qScopeGuard([&] {
            if (setUp == "missing")
                QFile::rename(hidden, kWireguard);
        });
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        const auto started = await(tunnel.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                   QStringLiteral("t")), 60000);
        QVERIFY(started && !started->ok());
        QVERIFY2(started->error().startsWith(reason), qPrintable(started->error()));
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
        QVERIFY(QDir(kServiceFolder).entryList({QStringLiteral("Brontavia.*")}, QDir::Files).isEmpty());
    }

    // Everyone may write WireGuard's folder (the script lets them): a user
    // could have swapped wireguard.exe, so the service, which would run it
    // as SYSTEM, does not, and the connect fails saying why. That is a
    // refusal to fix, not WireGuard missing.
    void untrustedWireguardIsNotRun()
    {
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        const auto started = await(tunnel.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                   QStringLiteral("t")), 60000);
        QVERIFY(started && !started->ok());
        QVERIFY2(started->error().startsWith(QStringLiteral("refused to run C:\\Program Files\\WireGuard\\wireguard.exe: "))
                     && started->error().contains(QStringLiteral("may be changed by S-1-1-0")),
                 qPrintable(started->error()));
        QCOMPARE(tunnel.startFailure(), tunnel::Outcome::failed);
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
        QVERIFY(QDir(kServiceFolder).entryList({QStringLiteral("Brontavia.*")}, QDir::Files).isEmpty());
    }

    // Where a caller's program lies decides nothing: anyone can run our
    // brontavia.exe with plug-ins of their own. The caller's account does
    // (under Wine, an administrator at the console).
    void outsideTheInstallFolderIsJudgedByItsAccount()
    {
        const auto status = await(TunnelServiceClient().status(kName)).value();
        QVERIFY(status.has_value());
        QCOMPARE(status->link, TunnelStatus::Link::absent);
    }

    // With the service stopped, another administrator's program could serve
    // a pipe of its name (Wine lets anyone: the suite runs as an
    // administrator there) and read what the window sends (a configuration
    // holds the private key). The window asks who serves it first, and
    // sends nothing.
    void impostorPipeGetsNothing()
    {
        QLocalServer impostor;
        QVERIFY2(impostor.listen(QString::fromWCharArray(wintunnel::kServicePipe)),
                 qPrintable(impostor.errorString()));
        QByteArray received;
        connect(&impostor, &QLocalServer::newConnection, &impostor, [&] {
            QLocalSocket *caller = impostor.nextPendingConnection();
            connect(caller, &QLocalSocket::readyRead, caller, [&received, caller] { received += caller->readAll(); });
        });
        const auto up = await(TunnelServiceClient().up(kName, goodConfig().toUtf8(), false), 30000);
        QVERIFY(up && !up->ok());
        QCOMPARE(up->error(), QStringLiteral("the tunnel pipe is not served by the Brontavia tunnel service"));
        settle(300);
        QVERIFY2(received.isEmpty(), received.constData());
    }

    // A service that finds its pipe's name held neither gives up nor stops
    // (it would leave the kill switch to nobody): it says once who holds
    // the name, runs after a while so that it can be stopped, and serves
    // the pipe as soon as the name is free.
    void impostorHoldsTheNameWhileTheServiceStarts()
    {
        QCOMPARE(serviceState(), DWORD(SERVICE_STOPPED));
        // The intent of a guarded tunnel that is gone (after a reboot, say):
        // the switch stays on while the service waits for its pipe.
        const QByteArray intent = "owner=S-1-5-21-0-0-0-1000\r\n" + kGuardLines;
        testing_support::writeFile(kRecord, intent);
        const auto forget = qScopeGuard([] { QFile::remove(kRecord); });
        // One instance at most: nobody else can make another. (Wine lets a
        // second program make an instance of a name in use even when it
        // asks to be the first; Windows refuses it.)
        HANDLE impostor = CreateNamedPipeW(wintunnel::kServicePipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr);
        QVERIFY(impostor != INVALID_HANDLE_VALUE);
        auto closeImpostor = qScopeGuard([&] { CloseHandle(impostor); });
        serviceState(true);
        QElapsedTimer waited;
        waited.start();
        while (serviceState() != SERVICE_RUNNING && waited.elapsed() < 20000)
            settle(200);
        QCOMPARE(serviceState(), DWORD(SERVICE_RUNNING));
        QVERIFY2(waited.elapsed() >= 8000, qPrintable(QString::number(waited.elapsed()) + serviceLog()));
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY2(serviceLog().contains(QRegularExpression("cannot be made: .*" + QRegularExpression::escape(program)
                                                          + ".* holds its name; trying again")),
                 qPrintable(serviceLog()));
        QCOMPARE(serviceLog().count(QStringLiteral("holds its name")), 1);
        // An install over it now reports the failure: the service it started
        // runs, but does not serve the pipe.
        QProcess install;
        install.start(QCoreApplication::applicationDirPath() + QStringLiteral("/brontavia-service.exe"),
                      {QStringLiteral("/install")});
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 1);
        QVERIFY2(install.readAllStandardError().contains("does not serve its pipe"), "no reason given");

        closeImpostor.dismiss();
        CloseHandle(impostor);
        waited.restart();
        while (!serviceLog().contains(QStringLiteral("is served now")) && waited.elapsed() < 5000)
            settle(200);
        QVERIFY2(serviceLog().contains(QStringLiteral("is served now")), qPrintable(serviceLog()));
        const auto status = await(TunnelServiceClient().status(kName), 10000);
        QVERIFY(status && *status);
        QCOMPARE((*status)->link, TunnelStatus::Link::absent);
        QCOMPARE(testing_support::readTextFile(kRecord).toUtf8(), intent);
    }

    // An upgrade over a raised, guarded tunnel, in two halves around the
    // installer's steps (tests/wine/tunnel_service_check.sh). Before: the
    // tunnel raised as the window raises it, and the switch's rules written
    // into its record as a guarded up would (Wine has no filtering engine).
    void beforeUpgradeRaiseAGuardedTunnel()
    {
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        const auto started = await(tunnel.startVpn(QStringLiteral("127.0.0.1"), *WireguardConfig::parse(goodConfig()),
                                                   QStringLiteral("com.brontavia.wireguard")), 60000);
        QVERIFY2(started && started->ok(), started ? qPrintable(started->error()) : "no answer");
        QFile record(kRecord);
        QVERIFY(record.open(QIODevice::Append));
        record.write(kGuardLines);
        record.close();
        const QString text = testing_support::readTextFile(kRecord);
        QVERIFY2(text.startsWith(QStringLiteral("owner=S-1-5-")) && text.contains(QStringLiteral("guard=on")),
                 qPrintable(text));
        testing_support::writeFile(kRecordBeforeUpgrade, text.toUtf8());
    }

    // After: the same tunnel runs, its record (owner, switch) is as it was,
    // in the same Data folder, owned by SYSTEM whoever ran the installer
    // (which only Windows can show);
    // the service says it prepared, and its owner's window still sees it
    // as its own and takes it down.
    void afterUpgradeTheTunnelItsOwnerAndItsSwitchRemain()
    {
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Running);
        QCOMPARE(testing_support::readTextFile(kRecord), testing_support::readTextFile(kRecordBeforeUpgrade));
        QVERIFY2(serviceLog().contains(QStringLiteral("stopping for an upgrade: the tunnel, its owner and its kill "
                                                      "switch stay")),
                 qPrintable(serviceLog()));
        QVERIFY2(!serviceLog().contains(QStringLiteral("renamed")), qPrintable(serviceLog()));
        QVERIFY(QDir(kServiceFolder + QStringLiteral("/..")).entryList({QStringLiteral("Data.aside-*")}, QDir::Dirs).isEmpty());
        // Wine keeps no owners of its own: every file is its one user's.
        if (!underWine())
            QCOMPARE(ownerOf(kServiceFolder), QStringLiteral("S-1-5-18"));
        const auto status = await(TunnelServiceClient().status(kName), 10000).value();
        QVERIFY(status && status->link == TunnelStatus::Link::up && status->kept);
        WireguardWindowsTunnel tunnel;
        QVERIFY(await(tunnel.initialize(kName)).value().ok());
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::connected);
        const auto stopped = await(tunnel.stopVpn(), 30000);
        QVERIFY2(stopped && stopped->ok(), stopped ? qPrintable(stopped->error()) : "no answer");
        QCOMPARE(tunnelState(), wintunnel::ServiceState::Missing);
        QVERIFY(!QFile::exists(kRecord));
        QFile::remove(kRecordBeforeUpgrade);
    }
};

BRONTAVIA_GUILESS_TEST_MAIN(TestTunnelService)
#include "tst_tunnel_service.moc"
