/*
 * Turns tunnel commands into requests to the service. Each public method builds a request; those
 * that change the tunnel go through command(), the status goes straight to ask(), and ask() opens
 * a new connection for each request. The whole result, a reply or a connection error, is then
 * passed to commandOutcome or statusOutcome, which shape it for the caller.
 */
#include "engines/linux/tunnel_service_client.h"

#include "engines/tunnel_exchange.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroLocalSocket>
#include <QLocalSocket>

#include <memory>

using namespace std::chrono_literals;

namespace {

// wg-quick with a userspace WireGuard and the kill switch take a few
// seconds; another caller may be served first.
constexpr auto kCommandLimit = 60s;
// Also bounds the connecting in ask(), so a command can spend up to 5 seconds there before its own
// 60 begin.
constexpr auto kStatusLimit = 5s;

} // namespace

TunnelServiceClient::TunnelServiceClient(QString socketPath) : m_socket(std::move(socketPath)) {}

QString TunnelServiceClient::socketForThisSystem()
{
    const QString chosen = qEnvironmentVariable("BRONTAVIA_TUNNEL_SOCKET");
    // A value such as "tunnel.sock" has no leading slash and is ignored, as is an empty one.
    return chosen.startsWith(u'/') ? chosen : QString::fromLatin1(kSocket);
}

QCoro::Task<Result<tunnel::Reply>> TunnelServiceClient::ask(tunnel::Request request, std::chrono::milliseconds limit)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(m_socket);
    // A socket nobody listens on fails at once, without a signal to wait for.
    if (socket->state() == QLocalSocket::ConnectingState)
        co_await qCoro(*socket).waitForConnected(kStatusLimit);
    // Also reached when the wait above ran out, since only a connected socket may go on.
    if (socket->state() != QLocalSocket::ConnectedState) {
        // A missing socket file and one that nobody listens on get the same text; other errors
        // keep Qt's wording.
        const bool missing = socket->error() == QLocalSocket::ServerNotFoundError
            || socket->error() == QLocalSocket::ConnectionRefusedError;
        co_return failure(missing ? QStringLiteral("the Brontavia tunnel service is not running")
                                  : QStringLiteral("cannot reach the Brontavia tunnel service: ")
                                        + socket->errorString());
    }
    co_return co_await exchangeWithTunnelService(*socket, std::move(request), limit);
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
    // Parsed before a connection is opened, so a malformed address fails here and the service is
    // not asked.
    const std::optional<tunnel::AddressPort> agent = tunnel::parseAddressPort(nextAgent.toStdString());
    if (!agent)
        co_return failure(QStringLiteral("not an address and port: ") + nextAgent);
    request.agent = *agent;
    co_return co_await command(std::move(request));
}

QCoro::Task<Result<>> TunnelServiceClient::setKillSwitch(QString name, bool on)
{
    // On and off are two separate commands, so the request needs no extra flag.
    co_return co_await command(
        tunnelRequest(on ? tunnel::Command::killSwitchOn : tunnel::Command::killSwitchOff, name));
}

QCoro::Task<std::optional<TunnelStatus>> TunnelServiceClient::status(QString name)
{
    co_return statusOutcome(co_await ask(tunnelRequest(tunnel::Command::status, name), kStatusLimit));
}
