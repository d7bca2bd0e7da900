// Start to first painted frame, and resident memory once idle, of the client
// against a bare Qt Widgets 480 × 750 window, in the same run.
//
//   bench_startup [--rounds N] [--idle-seconds S] [--trace] [--returning]
//
// Each round starts both as child processes of this program (the client
// with a fresh profile, against the demo service this program hosts on
// loopback) and times from the start of the process to its first paint
// event; after S seconds of idling it reads the child's resident memory.
// A bare window with one label is measured too: it pays the font
// database's start, as any window with text does. --trace adds where the
// client's time went, step by step (the median of each step over the
// rounds, counted from the moment this program started the child).
// --returning starts the client as a user who has run it before (consent
// given, signed out): its settings file is there, so it opens the
// credential storage, which a first run leaves alone.
#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/startup_trace.h"
#include "core/store.h"
#include "dev_service.h"
#include "step_table.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Writes one line when the watched window paints for the first time.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("painted\n");
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool m_seen = false;
};

// The bare window; "labelled" adds one line of text (the font database's
// start, which any window with text pays); "themed" adds our theme too.
int runBareChild(int argc, char *argv[], const QByteArray &mode)
{
    startuptrace::mark("main");
    QApplication app(argc, argv);
    startuptrace::mark("application made");
    if (mode == "themed")
        theme::apply(app);
    QWidget window;
    window.setFixedSize(480, 750);
    if (mode != "bare")
        (new QLabel(QStringLiteral("Brontavia"), &window))->move(200, 360);
    FirstPaint watch;
    window.installEventFilter(&watch);
    startuptrace::watchFirstPaint(&window);
    window.show();
    startuptrace::mark("window shown");
    return app.exec();
}

// The settings file a user who accepted the consent and signed out has.
void writeReturningUsersStore()
{
    QDir().mkpath(AppPaths::dataDir());
    QFile file(AppPaths::storeFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"user_consent":true})");
}

int runClientChild(int argc, char *argv[], const QString &serviceUrl, bool returning)
{
    startuptrace::mark("main");
    prepareProcess();
    QApplication app(argc, argv);
    startuptrace::mark("application made");
    if (returning)
        writeReturningUsersStore();
    theme::applyFrame(app);
    settings::overrideServiceBaseUrlForTesting(serviceUrl);
    devlog::setEchoToStderr(false);
    AppRuntime runtime;
    FirstPaint watch;
    QTimer::singleShot(0, &app, [&] {
        startClient(runtime);
        runtime.window->installEventFilter(&watch);
    });
    const int code = app.exec();
    ControllerRegistry::instance().clear();
    return code;
}

// A field of /proc/<pid>/smaps_rollup in KiB: "Rss" (all resident pages,
// shared library code included) or "Anonymous" (the process's own memory).
qint64 memoryKiB(qint64 pid, const QByteArray &field)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Sample {
    double firstPaintMs = -1;
    qint64 rssKiB = -1;
    qint64 anonymousKiB = -1;
    // The client's start-up steps, with --trace: (step, ms since its start).
    std::vector<std::pair<QString, double>> steps;
};

// "startup     31.4 ms  first paint" lines, as the client writes them.
std::vector<std::pair<QString, double>> readSteps(const QByteArray &errors)
{
    std::vector<std::pair<QString, double>> steps;
    for (const QByteArray &line : errors.split('\n')) {
        if (!line.startsWith("startup "))
            continue;
        const QByteArray rest = line.mid(8).trimmed();
        const qsizetype unit = rest.indexOf(" ms  ");
        if (unit > 0)
            steps.emplace_back(QString::fromUtf8(rest.mid(unit + 5)), rest.left(unit).toDouble());
    }
    return steps;
}

Sample measure(const QString &mode, const QStringList &extra, const QString &home, int idleSeconds, bool trace = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    if (trace)
        env.insert(QStringLiteral("BRONTAVIA_TRACE_STARTUP"), QStringLiteral("1"));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QStringLiteral("--child"), mode};
    arguments << extra;
    Sample sample;
    QElapsedTimer clock;
    const auto started = std::chrono::steady_clock::now();
    env.insert(QStringLiteral("BRONTAVIA_TRACE_ORIGIN_NS"),
               QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count()));
    child.setProcessEnvironment(env);
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!out.contains("painted") && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (child.waitForReadyRead(1))
            out += child.readAllStandardOutput();
    }
    if (out.contains("painted"))
        sample.firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
    QDeadlineTimer idle(idleSeconds * 1000);
    while (!idle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    sample.rssKiB = memoryKiB(child.processId(), "Rss");
    sample.anonymousKiB = memoryKiB(child.processId(), "Anonymous");
    sample.steps = readSteps(child.readAllStandardError());
    child.terminate();
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(3000);
    }
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--child") {
            const QByteArray mode = argv[i + 1];
            if (mode == "bare" || mode == "labelled" || mode == "themed")
                return runBareChild(argc, argv, mode);
            if (mode == "client" && i + 2 < argc)
                return runClientChild(argc, argv, QString::fromLocal8Bit(argv[i + 2]),
                                      i + 3 < argc && QByteArray(argv[i + 3]) == "--returning");
            return 2;
        }
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("N"), QStringLiteral("7"));
    QCommandLineOption idleOption(QStringLiteral("idle-seconds"), QStringLiteral("idle time before the memory reading"),
                                  QStringLiteral("S"), QStringLiteral("3"));
    QCommandLineOption traceOption(QStringLiteral("trace"), QStringLiteral("where the client's start-up time went"));
    QCommandLineOption returningOption(QStringLiteral("returning"),
                                       QStringLiteral("the client as a user who ran it before (a settings file)"));
    parser.addOptions({roundsOption, idleOption, traceOption, returningOption});
    parser.process(app);
    const int rounds = parser.value(roundsOption).toInt();
    const int idleSeconds = parser.value(idleOption).toInt();
    const bool trace = parser.isSet(traceOption);

    devlog::setEchoToStderr(false);
    DevService service;
    if (!service.listen()) {
        std::fprintf(stderr, "the demo service could not listen on loopback\n");
        return 1;
    }
    QStringList clientArguments{service.baseUrl()};
    if (parser.isSet(returningOption))
        clientArguments << QStringLiteral("--returning");
    StepTable clientSteps, bareSteps, labelledSteps;
    std::vector<double> clientPaint, barePaint, clientRss, bareRss, clientAnon, bareAnon, labelledPaint, labelledRss;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir home; // a first run every time
        const Sample bare = measure(QStringLiteral("bare"), {}, home.path(), idleSeconds, trace);
        const Sample labelled = measure(QStringLiteral("labelled"), {}, home.path(), idleSeconds, trace);
        labelledPaint.push_back(labelled.firstPaintMs);
        labelledRss.push_back(double(labelled.rssKiB));
        const Sample client = measure(QStringLiteral("client"), clientArguments, home.path(), idleSeconds, trace);
        clientSteps.add(client.steps);
        bareSteps.add(bare.steps);
        labelledSteps.add(labelled.steps);
        std::printf("round %d: bare %.1f ms %lld KiB (%lld anonymous), client %.1f ms %lld KiB (%lld anonymous)\n",
                    round + 1, bare.firstPaintMs, bare.rssKiB, bare.anonymousKiB, client.firstPaintMs, client.rssKiB,
                    client.anonymousKiB);
        bareAnon.push_back(double(bare.anonymousKiB));
        clientAnon.push_back(double(client.anonymousKiB));
        barePaint.push_back(bare.firstPaintMs);
        clientPaint.push_back(client.firstPaintMs);
        bareRss.push_back(double(bare.rssKiB));
        clientRss.push_back(double(client.rssKiB));
    }
    const double paintClient = median(clientPaint), paintBare = median(barePaint);
    const double rssClient = median(clientRss), rssBare = median(bareRss);
    std::printf("first paint (median of %d): client %.1f ms, bare window %.1f ms, ratio %.2f\n", rounds, paintClient,
                paintBare, paintClient / paintBare);
    std::printf("resident memory after %d s idle (median): client %.1f MiB, bare window %.1f MiB, ratio %.2f\n",
                idleSeconds, rssClient / 1024, rssBare / 1024, rssClient / rssBare);
    std::printf("the same window with one label: first paint %.1f ms (client ratio %.2f), resident %.1f MiB (client ratio %.2f)\n",
                median(labelledPaint), paintClient / median(labelledPaint), median(labelledRss) / 1024,
                rssClient / median(labelledRss));
    const double anonClient = median(clientAnon), anonBare = median(bareAnon);
    std::printf("of which anonymous (not library code): client %.1f MiB, bare window %.1f MiB, ratio %.2f\n",
                anonClient / 1024, anonBare / 1024, anonClient / anonBare);
    if (trace) {
        clientSteps.print("the client's start-up", rounds);
        bareSteps.print("the bare window's", rounds);
        labelledSteps.print("the window with one label", rounds);
    }
    return 0;
}
