/*
 * Turns tunnel operations into requests, each sent by ask() over a pipe connection of its own. The
 * operations that change something go through command(), which grants the long limit and reduces
 * the reply to success or failure. status() calls ask() directly with the short limit and yields
 * an optional instead. Nothing is kept between calls.
 */
#include "engines/windows/tunnel_service_client.h"

#include "engines/tunnel_exchange.h"
#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <memory>

#include <windows.h>

using namespace std::chrono_literals;

namespace {

// wireguard.exe may take a while to install and start a tunnel service.
constexpr auto kCommandLimit = 60s;
constexpr auto kStatusLimit = 5s;
// Both the pause between attempts and the least time worth another one: with 50 ms or less left
// the loop ends and the caller hears that the service is busy.
constexpr auto kBusyRetry = 50ms;

} // namespace

QCoro::Task<Result<tunnel::Reply>> TunnelServiceClient::ask(tunnel::Request request, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // Read anew at each use. If a command's 60 s have lost 2 s to a busy pipe, the exchange gets
    // the remaining 58 s.
    const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(0, limit.count() - clock.elapsed())); };

    wintunnel::OpenedPipe pipe = wintunnel::openServicePipe(kPipe, kService);
    // One caller at a time: another request of this window is being served.
    while (pipe.outcome == wintunnel::PipeOutcome::busy && left() > kBusyRetry) {
        co_await QCoro::sleepFor(kBusyRetry);
        pipe = wintunnel::openServicePipe(kPipe, kService);
    }
    // Only the opened outcome carries a handle, so the other branches have nothing to close.
    switch (pipe.outcome) {
    case wintunnel::PipeOutcome::opened:
        break;
    case wintunnel::PipeOutcome::missing:
        co_return failure(QStringLiteral("the Brontavia tunnel service is not running"));
    case wintunnel::PipeOutcome::impostor:
        co_return failure(QStringLiteral("the tunnel pipe is not served by the Brontavia tunnel service"));
    case wintunnel::PipeOutcome::busy:
        co_return failure(QStringLiteral("the Brontavia tunnel service is busy"));
    case wintunnel::PipeOutcome::failed:
        co_return failure(QStringLiteral("cannot reach the Brontavia tunnel service: ")
                          + QString::fromStdString(pipe.error));
    }

    auto socket = std::make_unique<QLocalSocket>();
    // Ownership passes to the socket only on success, hence the CloseHandle() in the failure
    // branch.
    if (!socket->setSocketDescriptor(qintptr(pipe.handle))) {
        CloseHandle(pipe.handle);
        co_return failure(QStringLiteral("cannot use the tunnel service's pipe"));
    }
    // The socket lives in this coroutine's frame, so the reference stays valid until the exchange
    // has finished.
    co_return co_await exchangeWithTunnelService(*socket, std::move(request), left());
}

QCoro::Task<Result<>> TunnelServiceClient::command(tunnel::Request request)
{
    co_return commandOutcome(co_await ask(std::move(request), kCommandLimit));
}

QCoro::Task<Result<>> TunnelServiceClient::up(QString name, QByteArray config, bool killSwitch)
{
    co_return co_await command(upRequest(name, config, killSwitch));
}

QCoro::Task<Result<>> TunnelServiceClient::down(QString name)
{
    co_return co_await command(tunnelRequest(tunnel::Command::down, name));
}

QCoro::Task<Result<>> TunnelServiceClient::change(QString name, QString nextAgent)
{
    tunnel::Request request = tunnelRequest(tunnel::Command::change, name);
    // Parsed before anything is sent: a malformed address fails here and the service is never
    // contacted.
    const std::optional<tunnel::AddressPort> agent = tunnel::parseAddressPort(nextAgent.toStdString());
    if (!agent)
        co_return failure(QStringLiteral("not an address and port: ") + nextAgent);
    request.agent = *agent;
    co_return co_await command(std::move(request));
}

QCoro::Task<Result<>> TunnelServiceClient::setKillSwitch(QString name, bool on)
{
    co_return co_await command(
        tunnelRequest(on ? tunnel::Command::killSwitchOn : tunnel::Command::killSwitchOff, name));
}

QCoro::Task<std::optional<TunnelStatus>> TunnelServiceClient::status(QString name)
{
    co_return statusOutcome(co_await ask(tunnelRequest(tunnel::Command::status, name), kStatusLimit));
}
