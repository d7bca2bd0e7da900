// Reading and writing a 5,000-location catalogue (3 sub-locations of 2 hosts
// each) and one store save of it.
//   build/bench/bench_catalogue
#include "models/catalogue_reply.h"
#include "controller/vpn_controller.h"
#include "core/devlog.h"
#include "core/store.h"
#include "demo_data.h"
#include "models/server_model.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

BENCHMARK(BM_ReadCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreBurst10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterServersPerKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSaveOfCatalogue)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    devlog::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
