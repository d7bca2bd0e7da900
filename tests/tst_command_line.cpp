// The command line against a running client: the client of this test
// answers on the one-instance socket with its recording backends, and each
// command runs as the real program, in a terminal of its own.
#include "app/command_line/client_commands.h"
#include "app/single_instance.h"
#include "core/detached.h"
#include "support/catalogue_builder.h"
#include "support/connection_fixture.h"
#include "support/suite_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <memory>

using namespace testing_support;

namespace {

// The one host behind both test locations, so a test can expect this address whichever location is
// connected.
const QString kAgent = QStringLiteral("127.0.158.1");

// One terminal: the program with its arguments, its output and exit code.
struct Terminal {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    // The default environment is read anew at each call, so it includes the variables set in
    // initTestCase(); through them the program finds this test's socket.
    void start(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(CLIENT_PROGRAM), arguments);
    }
    // The test's own client answers meanwhile: the event loop runs.
    bool finish(int limitMs = 60000)
    {
        // QProcess::waitForFinished() would not do here: it blocks this thread, and the client
        // that has to answer the program lives in the same thread. Both would wait until the
        // limit. False means that the program was still running when the time was up.
        QDeadlineTimer deadline(limitMs);
        while (process->state() != QProcess::NotRunning && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return process->state() == QProcess::NotRunning;
    }
    // A crash gives -1, which no test expects, so it cannot pass for an ordinary exit code.
    int code() const { return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1; }
    // A Windows console's lines end in CR LF.
    QString out() const { return QString::fromLocal8Bit(process->readAllStandardOutput()).remove(u'\r'); }
    // Reading empties the process's buffer, here as in out(): a second call returns only what has
    // come since.
    QString err() const { return QString::fromLocal8Bit(process->readAllStandardError()).remove(u'\r').trimmed(); }
};

// Text that does not parse becomes a null value, so the callers' checks for an object or an array
// fail with a message instead of an exception.
Json jsonOf(const QString &text)
{
    return parseJson(text).value_or(Json());
}

} // namespace

// A command takes this path: Terminal starts the real program, which connects to the socket held
// by m_instance; the handler passes the request to m_commands, and that acts on the fixture's
// controller. The answer returns the same way and ends as output and exit code. The steps on the
// client's side run in this thread, so a test must keep the event loop going while it waits.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_fx.startAgent());
        // The one-instance socket of this test alone (the Windows pipe is
        // named for the user, in Wine's prefix of this run).
        QVERIFY(m_runtime.isValid());
        // Access for the owner alone, which the XDG rules demand of a runtime folder.
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Has to be set before the first claim and the first program start, since both sides look
        // for the socket under this folder.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_runtime.filePath("data").toUtf8());
    }
    void init()
    {
        m_fx.reset();
        m_fx.setCredentials(QStringLiteral("carol"), QStringLiteral("secret-of-carol"));
        // Ids 1 and 2 stand at positions 0 and 1. The tests below use both ways of counting.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}}), makeLocation(2, {{kAgent}})}));
        await(m_fx.vpn->connection().initWireguard());
        // The token is what makes somebody signed in; refusals() removes it to get the opposite.
        await(m_fx.store->write(QString(keys::token), "token-of-the-test"));
        m_commands = std::make_unique<ClientCommands>(*m_fx.vpn);
        m_commands->setReady();
        m_instance = std::make_unique<SingleInstance>();
        // Succeeds only if nobody holds the socket, which is why cleanup() gives it up after each
        // test.
        QVERIFY(m_instance->claim());
        QVERIFY2(m_instance->problem().isEmpty(), qPrintable(m_instance->problem()));
        // The handler keeps a bare pointer, so m_commands has to live longer than m_instance.
        ClientCommands *commands = m_commands.get();
        m_instance->setCommandHandler([commands](Json request) { return commands->answer(std::move(request)); });
    }
    void cleanup()
    {
        // The instance goes first: with it goes the handler that points to the commands.
        m_instance.reset();
        m_commands.reset();
        m_fx.finish();
    }

    // The status while idle, connecting and up, as a script reads it.
    void statusFollowsTheConnection_data()
    {
        // "phase" is the controller's own word and "status" the one meant for scripts: starting is
        // reported as connecting. The host is known from that moment on, not only once the tunnel
        // is up.
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasHost");
        QTest::newRow("idle") << "idle" << "disconnected" << false;
        QTest::newRow("connecting") << "starting" << "connecting" << true;
        QTest::newRow("up") << "up" << "connected" << true;
    }
    void statusFollowsTheConnection()
    {
        QFETCH(QString, phase);
        QFETCH(QString, status);
        QFETCH(bool, hasHost);
        if (phase == QLatin1String("starting")) {
            // Five seconds of delay leave the program time to start and ask while the connection
            // is still being made. The toggle is not awaited, for then the phase would have passed
            // before the question.
            m_fx.probe.startDelayMs = 5000;
            detached(m_fx.vpn.get(), &Vpncontroller::toggleVpn);
            QTRY_COMPARE(m_fx.vpn->phase(), ConnectionPhase::starting);
        } else if (phase == QLatin1String("up")) {
            await(m_fx.vpn->toggleVpn());
            QCOMPARE(m_fx.vpn->phase(), ConnectionPhase::up);
        }
        Terminal terminal;
        terminal.start({"status", "--json"});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 0);
        const Json answer = jsonOf(terminal.out());
        QVERIFY2(answer.is_object(), qPrintable(terminal.out()));
        QCOMPARE(fromStd(answer.value("phase", "")), phase);
        QCOMPARE(fromStd(answer.value("status", "")), status);
        // Named in the idle row too: it is the selected location, not the connected one.
        QCOMPARE(fromStd(answer.value("location", "")), QStringLiteral("Location 1"));
        QCOMPARE(answer.value("locationId", 0LL), 1LL);
        // A missing key and a null both count as no host.
        QCOMPARE(answer.value("host", Json()).is_string(), hasHost);
        if (hasHost)
            QCOMPARE(fromStd(answer["host"].get<std::string>()), kAgent);
        // Since when: only once the tunnel is up.
        QCOMPARE(answer.value("since", Json()).is_string(), phase == QLatin1String("up"));
        QCOMPARE(fromStd(answer.value("killSwitch", "")), QStringLiteral("off"));
        // The start is still under way here. Waiting for its end, 5 s at most against a limit of
        // 10 s, keeps it from running on into cleanup().
        if (phase == QLatin1String("starting"))
            QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->phase(), ConnectionPhase::up, 10000);
    }

    void statusForPeople()
    {
        await(m_fx.vpn->toggleVpn());
        Terminal terminal;
        terminal.start({"status"});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 0);
        const QStringList lines = terminal.out().split(u'\n', Qt::SkipEmptyParts);
        // The first line is the state and has a fixed place; the others are looked for anywhere in
        // the output.
        QCOMPARE(lines.value(0), QStringLiteral("Connected"));
        QVERIFY2(lines.contains(QStringLiteral("Location: Location 1")), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(QStringLiteral("Host: ") + kAgent));
        QVERIFY(lines.contains(QStringLiteral("Kill switch: off")));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.startsWith("Since: "); }));
    }

    // By name as the server list shows it (in any case) or by id.
    void connectToANamedPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("upBefore");
        QTest::newRow("by name, from idle") << "Location 2" << false;
        QTest::newRow("by name in other letters, while up elsewhere") << "location 2" << true;
        QTest::newRow("by id") << "2" << false;
    }
    void connectToANamedPlace()
    {
        QFETCH(QString, place);
        QFETCH(bool, upBefore);
        // Connects to the selected Location 1, so the command has to leave one tunnel for another.
        if (upBefore)
            await(m_fx.vpn->toggleVpn());
        Terminal terminal;
        terminal.start({"connect", place});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 0);
        QCOMPARE(terminal.out().trimmed(), QStringLiteral("Connected to Location 2 (%1).").arg(kAgent));
        QCOMPARE(m_fx.vpn->phase(), ConnectionPhase::up);
        // Position 1 is the location with id 2: here the controller counts from 0, while the
        // command line takes ids.
        QCOMPARE(m_fx.vpn->connection().currentHost().location, 1);
        QCOMPARE(m_fx.vpn->selectedServerIndex(), 1);
    }

    void disconnectEndsTheTunnel()
    {
        await(m_fx.vpn->toggleVpn());
        Terminal terminal;
        terminal.start({"disconnect"});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 0);
        QCOMPARE(terminal.out().trimmed(), QStringLiteral("Disconnected."));
        QCOMPARE(m_fx.vpn->phase(), ConnectionPhase::idle);
        // Disconnecting with no tunnel is no error. The sentence differs but the code stays 0, so
        // a script may repeat the command.
        Terminal again;
        again.start({"disconnect"});
        QVERIFY(again.finish());
        QCOMPARE(again.code(), 0);
        QCOMPARE(again.out().trimmed(), QStringLiteral("Not connected."));
    }

    // A connect that fails says so, with the reason the window showed.
    void aFailedConnectSaysWhy()
    {
        // The backend refuses to start. The command names no place, so the message has to speak of
        // the selected one, Location 1.
        m_fx.probe.failStart = true;
        Terminal terminal;
        terminal.start({"connect"});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 1);
        QVERIFY2(terminal.err().startsWith(QStringLiteral("Could not connect to Location 1.")), qPrintable(terminal.err()));
        QCOMPARE(m_fx.vpn->phase(), ConnectionPhase::idle);
    }

    // The codes set the causes apart for scripts: 2 for a command written wrongly, 4 for nobody
    // signed in, 5 for an unknown place. Further down, 3 means that no client runs and none can
    // start.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("a place that does not exist") << QStringList{"connect", "Atlantis"} << true << 5
                                                     << "There is no location \"Atlantis\": brontavia locations lists them.";
        // A number is tried as an id; 77 belongs to neither location and gets the same refusal as
        // an unknown name.
        QTest::newRow("an id that does not exist") << QStringList{"connect", "77"} << true << 5
                                                   << "There is no location \"77\": brontavia locations lists them.";
        QTest::newRow("nobody signed in") << QStringList{"status"} << false << 4
                                          << "Nobody is signed in to Brontavia: open the window and sign in first.";
        QTest::newRow("an unknown command") << QStringList{"reboot"} << true << 2
                                            << "Unknown command \"reboot\": brontavia --help lists the commands.";
        QTest::newRow("a stray argument") << QStringList{"status", "now"} << true << 2
                                          << "Wrong arguments: brontavia --help shows how each command is written.";
        QTest::newRow("two places") << QStringList{"connect", "a", "b"} << true << 2
                                    << "Wrong arguments: brontavia --help shows how each command is written.";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, signedIn);
        QFETCH(int, code);
        QFETCH(QString, sentence);
        if (!signedIn)
            await(m_fx.store->remove(QString(keys::token)));
        Terminal terminal;
        terminal.start(arguments);
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), code);
        QCOMPARE(terminal.err(), sentence);
        // A refusal goes to the error output alone, so a script that reads the normal output gets
        // nothing it could take for an answer.
        QCOMPARE(terminal.out(), QString());
        // Refused before anything was done: the backend has no start among its calls.
        QVERIFY2(!m_fx.probe.calls.join(u' ').contains(QStringLiteral("start")), qPrintable(m_fx.probe.calls.join(u'|')));
    }

    void locationsWithTheirLatency()
    {
        auto first = m_fx.vpn->catalogue().serverResponse().servers.at(0);
        // Only the first location gets a measured latency; the second shows how a missing one is
        // written, null in JSON and a dash in the table.
        first->subServers.front().vpsGroup.servers.front().latency = 23;
        Terminal terminal;
        terminal.start({"locations", "--json"});
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 0);
        const Json list = jsonOf(terminal.out());
        QVERIFY2(list.is_array(), qPrintable(terminal.out()));
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].value("id", 0LL), 1LL);
        QCOMPARE(fromStd(list[0].value("name", "")), QStringLiteral("Location 1"));
        QVERIFY(list[0].value("latencyMs", Json()) == Json(23));
        // The default is 0 and not null, so an answer that leaves the key out fails here: it must
        // be present and null.
        QVERIFY(list[1].value("latencyMs", Json(0)).is_null());
        QCOMPARE(fromStd(list[1]["cities"][0].get<std::string>()), QStringLiteral("Sub 201"));

        Terminal people;
        people.start({"locations"});
        QVERIFY(people.finish());
        const QStringList lines = people.out().split(u'\n', Qt::SkipEmptyParts);
        // A heading and one line for each of the two locations.
        QCOMPARE(lines.size(), 3);
        // simplified() reduces the padding between the columns to single blanks, so their widths
        // may change without breaking the test.
        QCOMPARE(lines.at(1).simplified(), QStringLiteral("1 23 ms Location 1 (Sub 101)"));
        QCOMPARE(lines.at(2).simplified(), QStringLiteral("2 - Location 2 (Sub 201)"));
    }

    // Two terminals at once: a status is answered while a connect in the
    // other one is still under way, and both end well.
    void twoTerminalsAtOnce()
    {
        m_fx.probe.startDelayMs = 2000;
        Terminal connecting;
        connecting.start({"connect", "Location 2"});
        // The question is asked only when the connection has begun; earlier, the status could
        // still be idle.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->phase(), ConnectionPhase::starting, 10000);
        Terminal asking;
        asking.start({"status", "--json"});
        QVERIFY(asking.finish());
        QCOMPARE(asking.code(), 0);
        const Json answer = jsonOf(asking.out());
        QVERIFY2(answer.is_object(), qPrintable(asking.out()));
        QCOMPARE(fromStd(answer.value("phase", "")), QStringLiteral("starting"));
        // The first program is still waiting at this point, so its connect did not hold up the
        // answer to the second.
        QCOMPARE(connecting.process->state(), QProcess::Running);
        QVERIFY(connecting.finish());
        QCOMPARE(connecting.code(), 0);
        QCOMPARE(m_fx.vpn->phase(), ConnectionPhase::up);
    }

    // What is not one whole request gets no answer: the client hangs up.
    void aRequestThatIsNotOneIsDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("not JSON") << QByteArray("command {status\n");
        QTest::newRow("not an object") << QByteArray("command [\"status\"]\n");
        // The JSON is a good request; the word before it alone makes the line invalid.
        QTest::newRow("another word") << QByteArray("obey {\"command\":\"status\"}\n");
        // 20,008 bytes and no line end: waiting for the rest of the line would take forever, so
        // the length itself has to end the connection.
        QTest::newRow("a line past the limit") << QByteArray("command ") + QByteArray(20000, 'x');
    }
    void aRequestThatIsNotOneIsDropped()
    {
        QFETCH(QByteArray, sent);
        QLocalSocket socket;
        // Writes to the socket directly, since the program would not send such lines.
        socket.connectToServer(SingleInstance::defaultName());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(sent);
        // The wait runs the event loop, in which the client at the other end reads the line and
        // hangs up. After that there must be nothing to read and no start in the backend.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(m_fx.probe.calls.filter(QStringLiteral("start")), QStringList());
    }

    // Nothing listens, and no window can open: a sentence and code 3, at once.
    void noClientAndNoDisplay()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows always has its desktop");
#else
        // Gives up the socket, so the program finds nobody to answer.
        m_instance.reset();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes as well: a value such as "offscreen" would let a window open
        // without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QElapsedTimer took;
        took.start();
        Terminal terminal;
        terminal.start({"status"}, environment);
        QVERIFY(terminal.finish());
        QCOMPARE(terminal.code(), 3);
        QCOMPARE(terminal.err(), QStringLiteral("Brontavia is not running, and it cannot start here: there is no "
                                                "display (DISPLAY or WAYLAND_DISPLAY)."));
        // finish() would allow 60 s, so this bound is what checks that the program does not wait
        // for a client that cannot come.
        QVERIFY(took.elapsed() < 10000);
#endif
    }

    // Nothing listens: two terminals at once start one client in the tray
    // between them, and wait for it; it has nobody signed in.
    void noClientStartsOneInTheTray()
    {
#ifdef Q_OS_WIN
        QSKIP("starts the real window; the Linux suite covers it");
#else
        m_instance.reset();
        // An empty profile holds no token, which leads to code 4 below. The runtime folder is
        // inherited unchanged, so both programs and the client they start meet at one socket.
        QTemporaryDir profile;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
        // Lets the client start its interface on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Terminal first, second;
        first.start({"status"}, environment);
        // Started before the first is waited for, so the two compete to start the client.
        second.start({"locations"}, environment);
        QVERIFY(first.finish());
        QVERIFY(second.finish());
        // The clients are found and ended before anything about them is compared: a failed
        // QCOMPARE leaves the function at once and would leave them running.
        const QList<pid_t> clients = startedClients();
        for (pid_t client : clients)
            ::kill(client, SIGTERM);
        QCOMPARE(clients.size(), 1);
        for (const Terminal *terminal : {&first, &second}) {
            QCOMPARE(terminal->code(), 4);
            QCOMPARE(terminal->err(), QStringLiteral("Nobody is signed in to Brontavia: open the window and sign in first."));
        }
#endif
    }

private:
#ifndef Q_OS_WIN
    // The clients the command line started for this test: what runs the
    // program in the tray with this test's runtime folder.
    QList<pid_t> startedClients() const
    {
        // A process counts when its first argument is --in-tray and its environment names this
        // test's runtime folder. The folder is unique to this run, so a client that the user has
        // open is not found, and not ended by the caller.
        QList<pid_t> found;
        const QByteArray runtime = "XDG_RUNTIME_DIR=" + m_runtime.path().toUtf8();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            const pid_t pid = pid_t(entry.toInt(&isPid));
            // /proc has other folders besides those of processes; only a name that is a number is
            // a process id.
            if (!isPid)
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            // A process may end between the listing and this line, and those of other users do not
            // show their environment; both are passed over.
            if (!command.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
                continue;
            // The kernel separates the arguments, and the variables in environ, by null bytes.
            // value(1) gives an empty text when there is no argument, so a short list needs no
            // check.
            const QList<QByteArray> words = command.readAll().split('\0');
            if (words.value(1) == "--in-tray" && environment.readAll().split('\0').contains(runtime))
                found << pid;
        }
        return found;
    }
#endif

    ConnectionFixture m_fx{kAgent};
    QTemporaryDir m_runtime;
    std::unique_ptr<ClientCommands> m_commands;
    // Declared last and so destroyed first, ahead of the commands its handler points to, as in
    // cleanup().
    std::unique_ptr<SingleInstance> m_instance;
};

static int runSuite(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    // Created after the application and destroyed before it, because its members work with
    // sockets, processes and events that need one.
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)

#include "tst_command_line.moc"
