// Opening the server list over a large catalogue, and the Home screen, as
// the window shows them (built, laid out and painted once), offscreen.
#include "models/catalogue_reply.h"
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/controller_registry.h"
#include "core/credential_vault.h"
#include "core/devlog.h"
#include "core/store.h"
#include "demo_data.h"
#include "ui/screens/home.h"
#include "ui/screens/server.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include "support/memory_vault.h"

namespace {

// Member order matters: the directory is declared before the store whose file lies in it, so it is
// destroyed after the store. vpn is a plain pointer; the registry owns the controller.
struct Client {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    Vpncontroller *vpn = nullptr;

    explicit Client(int locations)
    {
        devlog::setEchoToStderr(false);
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("store.json")), std::make_shared<MemoryVault>());
        bool open = false;
        // The store and the flag are passed as parameters, not captured: a coroutine keeps its
        // parameters in its own frame, while captures would go with the temporary lambda at the
        // end of this statement.
        auto opening = [](Store &s, bool *done) -> QCoro::Task<void> {
            co_await s.open();
            *done = true;
        }(*store, &open);
        QDeadlineTimer deadline(5000);
        while (!open && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        vpn = ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(*store));
        // Images from a closed loopback port fail at once: the globe.
        const std::string envelope(demo::catalogue(locations, QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("http://127.0.0.1:9/")).constData());
        vpn->catalogue().setCatalogue(CatalogueReply::fromJson(Json::parse(envelope)).response);
    }
    // The controller refers to the store, so it must be gone before the members are destroyed,
    // which happens after this body.
    ~Client() { ControllerRegistry::instance().clear(); }
};

// The client is set up once, outside the loop. A round covers building, showing, painting and
// destroying one screen.
template <typename Screen>
void openScreen(benchmark::State &state)
{
    Client client(int(state.range(0)));
    for (auto _ : state) {
        Screen screen(*client.vpn);
        screen.resize(480, 670);
        screen.show();
        benchmark::DoNotOptimize(screen.grab()); // lays out and paints it
    }
    // Counted from the loaded catalogue, not taken from the argument, so the label shows what the
    // screen really had.
    state.SetLabel(std::to_string(client.vpn->catalogue().serverResponse().servers.size()) + " locations");
}

// The yardstick: an empty 480 × 670 widget, shown and painted once.
void BM_OpenBareWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(480, 670);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_OpenBareWindow)->Unit(benchmark::kMillisecond);

void BM_OpenServerList(benchmark::State &state)
{
    openScreen<Server>(state);
}
// A short and a long list, to show how the cost of opening grows with the number of locations.
BENCHMARK(BM_OpenServerList)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OpenHome(benchmark::State &state)
{
    openScreen<Home>(state);
}
BENCHMARK(BM_OpenHome)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ScrollServerListToEnd(benchmark::State &state)
{
    Client client(int(state.range(0)));
    Server screen(*client.vpn);
    screen.resize(480, 670);
    screen.show();
    // Takes the first layout and paint out of the timing.
    screen.grab();
    for (auto _ : state) {
        // One round is two jumps and two paints, ending at the top so that the next starts from
        // the same place.
        screen.list()->scrollToBottom();
        benchmark::DoNotOptimize(screen.grab());
        screen.list()->scrollToTop();
        benchmark::DoNotOptimize(screen.grab());
    }
}
BENCHMARK(BM_ScrollServerListToEnd)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
