/*
 * Reaches the tunnel service over its named pipe. Each ask() opens a pipe of its own, waits while
 * the service is busy, then hands the handle to a local socket for a single exchange. One clock
 * runs through all of it, so time spent waiting is taken from the exchange.
 */
#include "engines/tunnel_service_client.h"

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

constexpr auto kBusyRetry = 50ms;

} // namespace

QString TunnelServiceClient::addressForThisSystem()
{
    return QString::fromWCharArray(wintunnel::kServicePipe);
}

QCoro::Task<Result<tunnel::Reply>> TunnelServiceClient::ask(tunnel::Request request, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // Stops at zero: with a limit of 5000 ms, 1200 ms spent leaves 3800, and 5200 ms spent leaves
    // 0 and not -200.
    const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(0, limit.count() - clock.elapsed())); };

    wintunnel::OpenedPipe pipe = wintunnel::openServicePipe(m_address.toStdWString(), wintunnel::kServiceName);
    // One caller at a time: another request of this window is being served.
    while (pipe.outcome == wintunnel::PipeOutcome::busy && left() > kBusyRetry) {
        // Awaited, so the event loop keeps running between tries.
        co_await QCoro::sleepFor(kBusyRetry);
        pipe = wintunnel::openServicePipe(m_address.toStdWString(), wintunnel::kServiceName);
    }
    // Every outcome but opened returns here, so the handle below is a verified pipe.
    switch (pipe.outcome) {
    case wintunnel::PipeOutcome::opened:
        break;
    case wintunnel::PipeOutcome::missing:
        co_return notRunningReply();
    case wintunnel::PipeOutcome::impostor:
        co_return failure(QStringLiteral("the tunnel pipe is not served by the Brontavia tunnel service"));
    case wintunnel::PipeOutcome::busy:
        co_return failure(QStringLiteral("the Brontavia tunnel service is busy"));
    case wintunnel::PipeOutcome::failed:
        co_return failure(QStringLiteral("cannot reach the Brontavia tunnel service: ")
                          + QString::fromStdString(pipe.error));
    }

    auto socket = std::make_unique<QLocalSocket>();
    if (!socket->setSocketDescriptor(qintptr(pipe.handle))) {
        // The socket did not take the handle over, so it is still ours to close.
        CloseHandle(pipe.handle);
        co_return failure(QStringLiteral("cannot use the tunnel service's pipe"));
    }
    // The socket is passed by reference; awaiting here keeps it alive in this frame until the
    // exchange ends.
    co_return co_await exchangeWithTunnelService(*socket, std::move(request), left());
}
