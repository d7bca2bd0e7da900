// The connection over a real WireGuard tunnel, between two network
// namespaces (root only):
//   - press-to-connected: toggleVpn from disconnected until connected,
//     against the demo agent, next to a bare `wg-quick up` of the same
//     configuration and the root helper's up alone, in the same run;
//   - the client's CPU while connected and idle, with the status poll and
//     the status timer running.
//   build/bench/bench_tunnel [--rounds N] [--idle-seconds S] [--verbose]
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/connect_trace.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "support/system_programs.h"
#include "engines/linux/wg_quick_tunnel.h"
#include "tunnel_protocol/wireguard_config.h"
#include "support/await.h"
#include "support/tunnel_lab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include "support/memory_vault.h"
#include "step_table.h"

using namespace testing_support;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The bare wg-quick runs inherit it, as the helper sets it for its own.
void useUserspaceWireguardWhereNeeded()
{
    if (!QFileInfo::exists(QStringLiteral("/sys/module/wireguard")))
        qputenv("WG_QUICK_USERSPACE_IMPLEMENTATION", findSystemProgram(QStringLiteral("wireguard-go")).toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    useUserspaceWireguardWhereNeeded();
    const QStringList args = app.arguments();
    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int rounds = option("--rounds", 5);
    const int idleSeconds = option("--idle-seconds", 60);
    if (::geteuid() != 0) {
        std::fprintf(stderr, "bench_tunnel needs root (network namespaces, wg-quick)\n");
        return 2;
    }
    // --verbose: the developer log on standard error, and where each
    // press's time went.
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    devlog::setEchoToStderr(verbose);

    QTemporaryDir dir;
    TunnelLab lab;
    QString error;
    if (!lab.setUp(QStringLiteral(DEVSERVER), dir.path(), &error) || !lab.enterClient()) {
        std::fprintf(stderr, "lab: %s\n", qPrintable(error));
        return 1;
    }
    TunnelServiceRun service;
    if (!service.start(QStringLiteral(TUNNEL_HELPER), dir.path())) {
        std::fprintf(stderr, "the tunnel service did not start\n");
        return 1;
    }
    settings::overrideServiceBaseUrlForTesting(lab.serviceBaseUrl());
    Store store(dir.filePath("store.json"), std::make_shared<MemoryVault>());
    await(store.open());
    await(store.write(QString(keys::name), "bench"));
    await(store.write(QString(keys::password), "bench-Pass-1"));
    VpnEngines engines = VpnEngines::platform(dir.filePath("tunnel"));
    engines.wireguard = std::make_unique<WgQuickTunnel>(TunnelServiceClient(service.socketPath));
    Vpncontroller vpn(store, std::move(engines));
    await(vpn.catalogue().getServers());
    await(vpn.connection().initWireguard());
    vpn.connection().startGettingStage();
    vpn.connection().startStatusMonitoring();

    // Each round times a press to connected and the same configuration
    // through bare wg-quick, in turn, so the machine's drift (up to a third
    // on a shared VM) falls on both alike. The service alone (as the window
    // asks it) and the same command run once by root as a process of its own
    // (what each pkexec call ran) come after, each round beside a bare
    // wg-quick of its own: they raise the interface by the client's own
    // name, which the client's stage poll would take for its tunnel in the
    // middle of the presses.
    std::vector<double> pressMs, bareMs, serviceMs, oneShotMs;
    StepTable pressSteps;
    QString config;
    // Another interface name, so the client's status poll does not take the
    // bare tunnel for its own.
    const QString bareConf = dir.filePath("BrontaviaBare.conf");
    TunnelServiceClient asking(service.socketPath);
    // A bare wg-quick up, timed, then down: its milliseconds, none if it failed.
    auto timedBareUp = [&bareConf]() -> std::optional<double> {
        QElapsedTimer clock;
        clock.start();
        const auto up = await(runCommand(QStringLiteral("wg-quick up"), findSystemProgram("wg-quick"),
                                         {"up", bareConf}, {}, std::chrono::seconds(30)));
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        await(runCommand(QStringLiteral("wg-quick down"), findSystemProgram("wg-quick"), {"down", bareConf}, {},
                         std::chrono::seconds(30)));
        if (!up || !up->ok()) {
            std::fprintf(stderr, "bare wg-quick up failed\n");
            return std::nullopt;
        }
        return ms;
    };
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (verbose) {
            connecttrace::setSink([&](const char *step) {
                pressSteps.add(QString::fromUtf8(step), double(clock.nsecsElapsed()) / 1e6);
            });
        }
        await(vpn.toggleVpn(), 60000);
        pressSteps.add(QStringLiteral("press answered"), double(clock.nsecsElapsed()) / 1e6);
        connecttrace::setSink({});
        if (vpn.connectionStatus() != ConnectionStatus::connected) {
            std::fprintf(stderr, "round %d did not connect: %s\n", i, qPrintable(toText(vpn.connectionStatus())));
            return 1;
        }
        pressMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        await(vpn.toggleVpn(), 60000);
        settle(1000); // let the latency run of the press end

        if (config.isEmpty()) {
            config = WireguardConfig::parse(
                QString::fromStdString(store.read(QString(keys::fallbackWireguardConfig)).get<std::string>()))->toText();
            QFile file(bareConf);
            file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(config.toUtf8());
            file.close();
        }
        const std::optional<double> bare = timedBareUp();
        if (!bare)
            return 1;
        bareMs.push_back(*bare);
    }
    std::vector<double> bare2Ms; // the bare wg-quick beside the service's runs
    for (int i = 0; i < rounds; ++i) {
        const std::optional<double> bare = timedBareUp();
        if (!bare)
            return 1;
        bare2Ms.push_back(*bare);
        QElapsedTimer clock;
        clock.start();
        const auto up = await(asking.up(QStringLiteral("Brontavia"), config.toUtf8(), false), 60000);
        serviceMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        await(asking.down(QStringLiteral("Brontavia")), 60000);

        clock.restart();
        const auto once = await(runCommand(QStringLiteral("brontavia-tunnel up"), QStringLiteral(TUNNEL_HELPER),
                                           {"up", "Brontavia"}, config.toUtf8(), std::chrono::seconds(30)));
        oneShotMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        await(runCommand(QStringLiteral("brontavia-tunnel down"), QStringLiteral(TUNNEL_HELPER),
                         {"down", "Brontavia"}, {}, std::chrono::seconds(30)));
        if (!up || !up->ok() || !once || !once->ok()) {
            std::fprintf(stderr, "the service's or the one-shot up failed\n");
            return 1;
        }
    }
    // The client's poll sees the last of those runs' tunnels go.
    for (int waited = 0; vpn.connectionStatus() != ConnectionStatus::disconnected && waited < 100; ++waited)
        settle(100);
    std::printf("press-to-connected: median %.1f ms over %d rounds\n", median(pressMs), rounds);
    std::printf("bare wg-quick up:   median %.1f ms over %d rounds\n", median(bareMs), rounds);
    std::printf("service up alone:   median %.1f ms over %d rounds (bare wg-quick beside it %.1f ms)\n",
                median(serviceMs), rounds, median(bare2Ms));
    std::printf("one-shot root up:   median %.1f ms over %d rounds\n", median(oneShotMs), rounds);
    std::printf("ratio: %.2fx (the service alone: %.2fx, one-shot: %.2fx)\n", median(pressMs) / median(bareMs),
                median(serviceMs) / median(bare2Ms), median(oneShotMs) / median(bare2Ms));
    // Within each round: what the press and the service add to wg-quick.
    std::vector<double> pressOver, serviceOver;
    for (size_t i = 0; i < pressMs.size(); ++i) {
        pressOver.push_back(pressMs[i] - bareMs[i]);
        serviceOver.push_back(serviceMs[i] - bare2Ms[i]);
    }
    std::printf("beyond bare wg-quick in the same round: press %.1f ms, service alone %.1f ms (medians)\n",
                median(pressOver), median(serviceOver));
    if (verbose)
        pressSteps.print("press-to-connected", rounds);

    // Connected and idle.
    await(vpn.toggleVpn(), 60000);
    if (vpn.connectionStatus() != ConnectionStatus::connected) {
        std::fprintf(stderr, "the idle run did not connect: %s\n", qPrintable(toText(vpn.connectionStatus())));
        return 1;
    }
    settle(3000); // the latency run and the first ticks
    const double selfBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(idleSeconds), &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double self = cpuSeconds(RUSAGE_SELF) - selfBefore;
    const double children = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    std::printf("idle connected for %.0f s: status %s, client CPU %.3f s = %.3f %% of one core; "
                "CPU of finished child processes %.3f s\n",
                seconds, qPrintable(toText(vpn.connectionStatus())), self, 100.0 * self / seconds, children);

    await(vpn.toggleVpn(), 60000);
    service.stop();
    lab.tearDown();
    return 0;
}
