// Reading and writing a 5,000-location catalogue (3 sub-locations of 2 hosts
// each), one store save of it, and a whole refresh as the window lives it.
// The reading, the writing and the save run on the data worker in the
// client; what a refresh still costs the UI thread is
// BM_RefreshWithTheListShown's ui_busy_ms.
//   build/bench/bench_catalogue
#include "models/catalogue_reply.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/store.h"
#include "demo_data.h"
#include "dev_service.h"
#include "models/server_model.h"
#include "ui/screens/bottomnav.h"
#include "ui/theme.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <memory>
#include "support/memory_vault.h"

namespace {
// The text is built on the first call and the same bytes are handed out after that. The benchmarks
// that use it fetch it before their timed loop, so building it is not counted.
const QByteArray &catalogueText()
{
    static const QByteArray text = demo::catalogue(5000, QStringLiteral("127.0.0.1"), QStringLiteral("http://127.0.0.1/images/"));
    return text;
}

void BM_ReadCatalogue(benchmark::State &state)
{
    const QByteArray &text = catalogueText();
    for (auto _ : state) {
        const std::optional<Json> json = parseJson(text);
        ServerResponse r = CatalogueReply::fromJson(*json).response;
        benchmark::DoNotOptimize(r);
    }
    // Each round reads the whole text once, so the bytes handled are rounds times its length.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_WriteCatalogue(benchmark::State &state)
{
    // Parsed once ahead of the loop, which leaves only building the JSON and dumping it in the
    // timing.
    const ServerResponse r = CatalogueReply::fromJson(*parseJson(catalogueText())).response;
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string out = writeLocationList(r.servers).dump();
        bytes += int64_t(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

void BM_StoreSaveOfCatalogue(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
    QEventLoop loop;
    const ServerResponse r = CatalogueReply::fromJson(*parseJson(catalogueText())).response;
    const std::string cached = writeLocationList(r.servers).dump();
    // Its parity picks the padding: round 1 writes the text plus one space, round 2 the bare text,
    // round 3 the space again, so each write differs from the one before.
    int generation = 0;
    for (auto _ : state) {
        // The catalogue cache is one text value; each round changes it.
        store.write(QStringLiteral("servers"), cached + std::string(size_t(++generation % 2), ' '));
        // Events are processed on this thread while the save is pending, so the round ends only
        // once the flush reports ready.
        auto flushed = store.flushed();
        while (!flushed.isReady())
            loop.processEvents(QEventLoop::AllEvents);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cached.size()));
}
} // namespace

// Opening the store at start-up when it holds a 5,000-location cache.
void BM_OpenStoreWithCatalogue(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
        const ServerResponse r = CatalogueReply::fromJson(*parseJson(catalogueText())).response;
        store.write(QStringLiteral("servers"), writeLocationList(r.servers).dump());
    }
    QEventLoop loop;
    for (auto _ : state) {
        Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
        bool opened = false;
        store.open().then([&] { opened = true; loop.quit(); });
        if (!opened)
            loop.exec();
    }
}

// One keystroke in the server list's search field: the search text changes
// and the 5,000 locations are filtered again.
void BM_FilterServersPerKeystroke(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
    Vpncontroller vpn(store);
    vpn.catalogue().setCatalogue(CatalogueReply::fromJson(*parseJson(catalogueText())).response);
    // Typing and then deleting makes the search both narrow and widen. The 11 entries wrap round
    // ("" is followed by "G"), and no two neighbours are equal, so each round really changes the
    // text.
    const QStringList keystrokes{"G", "Ge", "Ger", "Germ", "Germa", "German", "Germany", "Germa", "Ger", "G", ""};
    qsizetype i = 0;
    for (auto _ : state) {
        vpn.catalogue().setSearchText(keystrokes[i++ % keystrokes.size()]);
        benchmark::DoNotOptimize(vpn.catalogue().filteredServers().size());
    }
}

// A burst of 10,000 writes over 100 keys, until it is on disk; the peak
// resident size of the process is reported alongside.
void BM_StoreBurst10000(benchmark::State &state)
{
    QTemporaryDir dir;
    Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
    QEventLoop loop;
    bool opened = false;
    // The continuation may run before exec() is reached, and quit() on a loop that is not running
    // is lost. The flag keeps the wait from starting in that case, as it would never end.
    store.open().then([&] { opened = true; loop.quit(); });
    if (!opened)
        loop.exec();
    // Keeps values new across rounds: round 0 writes 0 to 9999, round 1 starts at 10000. Each key
    // is written 100 times a round, so counter_7 ends round 0 at 9907.
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            store.write(QStringLiteral("counter_%1").arg(i % 100), round * 10000 + i);
        bool done = false;
        store.flushed().then([&] { done = true; loop.quit(); });
        if (!done)
            loop.exec();
        ++round;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The average over all rounds; max() avoids dividing by zero when no round ran.
    state.counters["saves_per_burst"] = double(store.saveCount()) / std::max(1, round);
    // Linux gives ru_maxrss in KiB. It is a high-water mark for the whole process, so benchmarks
    // run earlier count towards it.
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

namespace {

// What a refresh costs the UI thread: its CPU time (the other threads'
// excluded), and, from a 1 ms heartbeat on it, the longest stretch in which
// it could not repaint or take a key (blocking file work included).
class BusyMeter
{
public:
    BusyMeter()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(1);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_longestNs = std::max(m_longestNs, m_sinceBeat.nsecsElapsed() - 1'000'000);
            m_sinceBeat.start();
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_cpuAtStart = threadCpuNs();
        m_sinceBeat.start();
        m_beat.start();
    }
    void stop()
    {
        m_beat.stop();
        m_longestNs = std::max(m_longestNs, m_sinceBeat.nsecsElapsed() - 1'000'000);
        m_cpuNs = threadCpuNs() - m_cpuAtStart;
    }
    double cpuMs() const { return double(m_cpuNs) / 1e6; }
    double longestMs() const { return double(std::max<qint64>(0, m_longestNs)) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    qint64 m_cpuAtStart = 0;
    qint64 m_cpuNs = 0;
    qint64 m_longestNs = 0;
};

// The demo service on a thread of its own, so that serving 17 MB is not
// counted as the client's work.
class ServiceThread
{
public:
    explicit ServiceThread(QByteArray catalogue)
    {
        m_thread.reset(QThread::create([this, catalogue] {
            DevService service;
            service.setFault("/v1/servers", {DevService::FaultKind::Body, 200, 0, catalogue});
            m_port = service.listen() ? service.port() : 0;
            m_ready = true;
            QEventLoop loop; // ends with the thread's quit()
            loop.exec();
        }));
        m_thread->start();
        while (!m_ready)
            QThread::msleep(1);
    }
    ~ServiceThread()
    {
        m_thread->quit();
        m_thread->wait();
    }
    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<quint16> m_port = 0;
    std::atomic<bool> m_ready = false;
};

// Ends its loop once the list has been drawn with the new catalogue and the
// cache is on disk.
struct RefreshWatch : QObject {
    QEventLoop loop;
    bool changed = false;
    bool drawn = false;
    bool saved = false;

    void reset() { changed = drawn = saved = false; }
    void check()
    {
        if (drawn && saved)
            loop.quit();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && changed) {
            drawn = true;
            check();
        }
        return false;
    }
};

QCoro::Task<void> refreshAndSave(Vpncontroller &vpn, RefreshWatch &watch)
{
    co_await vpn.catalogue().getServers();
    co_await vpn.store().flushed();
    watch.saved = true;
    watch.check();
}

} // namespace

// A refresh with the server list on screen: from the request to the list
// drawn with the new catalogue and the catalogue's cache on disk. The first
// round fills an empty list; the others replace 5,000 locations by 5,000.
//   ui_busy_ms: the UI thread's CPU time in that span, averaged over the
//     rounds (the mark: 50 ms at most); ui_busy_worst_ms: the worst round
//   ui_longest_ms: the longest the window stood still in any round
void BM_RefreshWithTheListShown(benchmark::State &state)
{
    const QByteArray body = demo::catalogue(5000, QStringLiteral("127.0.0.1"), QStringLiteral("http://127.0.0.1:9/"));
    ServiceThread service(body);
    settings::overrideServiceBaseUrlForTesting(QStringLiteral("http://127.0.0.1:%1/v1/").arg(service.port()));
    QTemporaryDir dir;
    auto store = std::make_unique<Store>(dir.filePath("store.json"), std::make_shared<MemoryVault>());
    auto &registry = ControllerRegistry::instance();
    Vpncontroller *vpn = registry.put(std::make_unique<Vpncontroller>(*store));
    AuthController *auth = registry.put(std::make_unique<AuthController>(*store, *vpn));
    vpn->setTabIndex(1);
    auto frame = std::make_unique<Bottomnav>(*vpn, *auth);
    frame->resize(480, 750);
    frame->show();
    auto *list = frame->findChild<QListView *>(QStringLiteral("serverList"));
    RefreshWatch watch;
    QObject::connect(&vpn->catalogue(), &ServerCatalogue::serverResponseChanged, &watch, [&] { watch.changed = true; });
    list->viewport()->installEventFilter(&watch);
    QCoreApplication::processEvents();

    BusyMeter meter;
    double busy = 0, longest = 0, worstBusy = 0;
    for (auto _ : state) {
        watch.reset();
        meter.start();
        QCoro::Task<void> refresh = refreshAndSave(*vpn, watch);
        watch.loop.exec();
        meter.stop();
        busy += meter.cpuMs();
        worstBusy = std::max(worstBusy, meter.cpuMs());
        longest = std::max(longest, meter.longestMs());
    }
    if (vpn->catalogue().serverResponse().servers.size() != 5000)
        state.SkipWithError("the refresh did not show 5,000 locations");
    state.counters["ui_busy_ms"] = busy / double(state.iterations());
    state.counters["ui_busy_worst_ms"] = worstBusy;
    state.counters["ui_longest_ms"] = longest;
    list->viewport()->removeEventFilter(&watch);
    frame.reset();
    registry.clear();
}

BENCHMARK(BM_RefreshWithTheListShown)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReadCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStoreWithCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreBurst10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterServersPerKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSaveOfCatalogue)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    devlog::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
