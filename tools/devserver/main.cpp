// brontavia-devserver: the local demo service.
//   brontavia-devserver [--address A] [--port N] [--agent-host HOST] [--locations N]
//                       [--no-service] [--agent ADDRESS [--tunnel DIR]]
// The service API listens on A:N. --agent runs the demo VPS agent on port
// 5000 of ADDRESS; --tunnel (root, inside a network namespace) also runs the
// server side of the tunnel there, keeping its files in DIR.
// Prints "listening on <base url>" and/or "agent on <address>:5000" once it
// accepts requests; SIGTERM and SIGINT (Ctrl+C or closing the console on
// Windows) stop it cleanly.
#include "dev_agent.h"
#include "dev_service.h"
#include "dev_tunnel_peer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

// Runs on a thread of the console's own: only a queued call may reach Qt.
BOOL WINAPI onConsoleEvent(DWORD)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}

void quitOnSignals(QCoreApplication &)
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

#else

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// A signal handler may only write a byte; the loop reads it and quits.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}

#endif

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const auto option = [&](const char *name, const char *help, const char *value = nullptr, const char *fallback = "") {
        if (value)
            parser.addOption({QLatin1String(name), QLatin1String(help), QLatin1String(value), QLatin1String(fallback)});
        else
            parser.addOption({QLatin1String(name), QLatin1String(help)});
    };
    option("address", "Address of the service API.", "address", "127.0.0.1");
    option("port", "Port of the service API (0 picks one).", "port", "8787");
    option("agent-host", "Address the catalogue's VPN hosts point at.", "host", "127.0.0.1");
    option("locations", "Number of locations in the catalogue.", "n", "8");
    option("no-service", "Run no service API.");
    option("agent", "Run the demo VPS agent on port 5000 of this address.", "address");
    option("tunnel", "Also run the tunnel's server side (root), files in this folder.", "dir");
    parser.process(app);

    quitOnSignals(app);

    DevService service;
    if (!parser.isSet(QStringLiteral("no-service"))) {
        service.setAgentHost(parser.value(QStringLiteral("agent-host")));
        service.setLocationCount(parser.value(QStringLiteral("locations")).toInt());
        if (!service.listen(quint16(parser.value(QStringLiteral("port")).toUInt()),
                            QHostAddress(parser.value(QStringLiteral("address"))))) {
            std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
            return 1;
        }
        std::printf("listening on %s\n", qPrintable(service.baseUrl()));
    }

    DevAgent agent;
    DevTunnelPeer peer;
    if (parser.isSet(QStringLiteral("agent"))) {
        const QString address = parser.value(QStringLiteral("agent"));
        agent.setEndpoint(address);
        if (parser.isSet(QStringLiteral("tunnel"))) {
            QString error;
            if (!peer.start(parser.value(QStringLiteral("tunnel")), agent.serverPrivateKey(), 51820, &error)) {
                std::fprintf(stderr, "cannot start the tunnel's server side: %s\n", qPrintable(error));
                return 1;
            }
            agent.onClientAdded = [&peer](const DevAgent::Client &c) { peer.addPeer(c.publicKey, c.address); };
            agent.onClientRemoved = [&peer](const DevAgent::Client &c) { peer.removePeer(c.publicKey); };
        }
        if (!agent.listen(QHostAddress(address), 5000)) {
            std::fprintf(stderr, "cannot listen on %s:5000\n", qPrintable(address));
            return 1;
        }
        std::printf("agent on %s:5000\n", qPrintable(address));
    }
    std::fflush(stdout);
    const int code = app.exec();
    peer.stop();
    return code;
}
