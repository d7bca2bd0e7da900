/*
 * Opens a new local socket for each request and passes it to the shared exchange. A service that
 * is not there is answered with a reply of its own kind, other connection trouble with a failure
 * carrying the socket's reason.
 */
#include "engines/tunnel_service_client.h"

#include "engines/tunnel_exchange.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroLocalSocket>
#include <QLocalSocket>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Where systemd listens for the service (brontavia-tunnel.socket).
constexpr char kSocket[] = "/run/brontavia/tunnel.sock";
constexpr auto kConnectLimit = 5s;

} // namespace

QString TunnelServiceClient::addressForThisSystem()
{
    const QString chosen = qEnvironmentVariable("BRONTAVIA_TUNNEL_SOCKET");
    // Only an absolute path counts: an unset, empty or relative value falls back to the fixed
    // socket.
    return chosen.startsWith(u'/') ? chosen : QString::fromLatin1(kSocket);
}

QCoro::Task<Result<tunnel::Reply>> TunnelServiceClient::ask(tunnel::Request request, std::chrono::milliseconds limit)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(m_address);
    // A socket nobody listens on fails at once, without a signal to wait for.
    if (socket->state() == QLocalSocket::ConnectingState)
        co_await qCoro(*socket).waitForConnected(kConnectLimit);
    // The state decides, so an immediate refusal and a wait that ran out both end here.
    if (socket->state() != QLocalSocket::ConnectedState) {
        const bool missing = socket->error() == QLocalSocket::ServerNotFoundError
            || socket->error() == QLocalSocket::ConnectionRefusedError;
        if (missing)
            co_return notRunningReply();
        co_return failure(QStringLiteral("cannot reach the Brontavia tunnel service: ") + socket->errorString());
    }
    co_return co_await exchangeWithTunnelService(*socket, std::move(request), limit);
}
