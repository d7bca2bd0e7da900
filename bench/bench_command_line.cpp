// How long `brontavia status` takes to answer: the whole command as a
// terminal sees it (the program starts, asks the running client over its
// one-instance socket, prints, ends), and the client's part alone (one
// request and its answer on a connected socket, from another thread).
//
//   bench_command_line [--rounds N]
//
// The running client is this program: a Vpncontroller with recording
// backends, signed in, with a catalogue of 24 locations, answering as the
// window does. Prints the median, the 90th percentile and the slowest of
// each, in milliseconds.
#include "app/command_line/client_commands.h"
#include "app/single_instance.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "controller/vpn_controller.h"
#include "support/await.h"
#include "support/catalogue_builder.h"
#include "support/fake_engines.h"
#include "support/memory_vault.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace testing_support;

namespace {

void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double share) { return ms.at(qMin(ms.size() - 1, qsizetype(share * ms.size()))); };
    std::printf("%-34s median %7.2f ms   p90 %7.2f ms   slowest %7.2f ms   (%lld rounds)\n", what, at(0.5), at(0.9),
                ms.last(), static_cast<long long>(ms.size()));
}

// One request on a fresh connection, timed from the connect to the answer's
// end of line; on its own thread, so the client's loop answers meanwhile.
double askOnce(const QString &address)
{
    double took = -1;
    QThread *asker = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        QLocalSocket socket;
        socket.connectToServer(address);
        if (!socket.waitForConnected(2000))
            return;
        socket.write("command {\"command\":\"status\"}\n");
        QByteArray line;
        while (!line.endsWith('\n') && socket.waitForReadyRead(5000))
            line += socket.readAll();
        if (line.endsWith('\n'))
            took = double(clock.nsecsElapsed()) / 1e6;
    });
    asker->start();
    while (!asker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    asker->wait();
    delete asker;
    return took;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brontavia"));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds of each measurement"), QStringLiteral("N"),
                      QStringLiteral("50")});
    parser.process(app);
    const int rounds = qMax(1, parser.value(QStringLiteral("rounds")).toInt());
    devlog::setEchoToStderr(false);

    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("XDG_DATA_HOME", runtime.filePath(QStringLiteral("data")).toUtf8());
    devlog::setFile(runtime.filePath(QStringLiteral("log.txt")));

    Store store(runtime.filePath(QStringLiteral("store.json")), std::make_shared<MemoryVault>());
    await(store.open());
    await(store.write(QString(keys::token), "token-of-the-bench"));
    TunnelProbe probe;
    Vpncontroller vpn(store, fakeEngines(probe));
    QList<MainServerPtr> locations;
    for (int id = 1; id <= 24; ++id)
        locations << makeLocation(id, {{QStringLiteral("host-%1.test").arg(id)}, {QStringLiteral("other-%1.test").arg(id)}});
    vpn.catalogue().setCatalogue(makeCatalogue(locations));
    ClientCommands commands(vpn);
    commands.setReady();
    SingleInstance instance;
    if (!instance.claim() || !instance.problem().isEmpty()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(instance.problem()));
        return 1;
    }
    instance.setCommandHandler([&commands](Json request) { return commands.answer(std::move(request)); });

    QList<double> answers;
    for (int i = 0; i < rounds; ++i) {
        const double took = askOnce(SingleInstance::defaultName());
        if (took < 0) {
            std::fprintf(stderr, "no answer on the socket\n");
            return 1;
        }
        answers << took;
    }
    QList<double> whole;
    for (int i = 0; i < rounds; ++i) {
        QProcess terminal;
        QElapsedTimer clock;
        clock.start();
        terminal.start(QStringLiteral(CLIENT_PROGRAM), {QStringLiteral("status"), QStringLiteral("--json")});
        QDeadlineTimer deadline(20000);
        while (terminal.state() != QProcess::NotRunning && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (terminal.exitCode() != 0) {
            std::fprintf(stderr, "brontavia status failed: %s\n", terminal.readAllStandardError().constData());
            return 1;
        }
        whole << double(clock.nsecsElapsed()) / 1e6;
    }
    report("the client's answer on the socket", answers);
    report("brontavia status --json, whole", whole);
    return 0;
}
