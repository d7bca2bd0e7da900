#include "engines/windows/tunnel_service_client.h"

#include "engines/windows/tunnel_service_win32.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroLocalSocket>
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
constexpr auto kBusyRetry = 50ms;

tunnel::Request requestFor(tunnel::Command command, const QString &name)
{
    tunnel::Request request;
    request.command = command;
    request.name = name.toStdString();
    return request;
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

} // namespace

QCoro::Task<Result<tunnel::Reply>> TunnelServiceClient::ask(tunnel::Request request, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(0, limit.count() - clock.elapsed())); };

    wintunnel::OpenedPipe pipe = wintunnel::openServicePipe(kPipe, kService);
    // One caller at a time: another request of this window is being served.
    while (pipe.outcome == wintunnel::PipeOutcome::busy && left() > kBusyRetry) {
        co_await QCoro::sleepFor(kBusyRetry);
        pipe = wintunnel::openServicePipe(kPipe, kService);
    }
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
    if (!socket->setSocketDescriptor(qintptr(pipe.handle))) {
        CloseHandle(pipe.handle);
        co_return failure(QStringLiteral("cannot use the tunnel service's pipe"));
    }
    socket->write(QByteArray::fromStdString(tunnel::pipeRequest(request)));
    std::string data;
    std::string payload;
    tunnel::FrameState state = tunnel::FrameState::incomplete;
    while (state == tunnel::FrameState::incomplete && left() > 0ms) {
        if (socket->bytesAvailable() == 0) {
            if (socket->state() != QLocalSocket::ConnectedState)
                break;
            co_await qCoro(*socket).waitForReadyRead(left());
        }
        data += socket->readAll().toStdString();
        state = tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload);
    }
    socket->abort();
    if (state != tunnel::FrameState::complete)
        co_return failure(QStringLiteral("the Brontavia tunnel service gave no answer"));
    const auto reply = tunnel::readPipeReply(payload);
    if (!reply)
        co_return failure(fromStd(reply.error()));
    co_return *reply;
}

QCoro::Task<Result<>> TunnelServiceClient::command(tunnel::Request request)
{
    const Result<tunnel::Reply> reply = co_await ask(std::move(request), kCommandLimit);
    if (!reply)
        co_return failure(reply.error());
    if (reply->code != tunnel::kDone)
        co_return failure(fromStd(reply->text));
    co_return success();
}

QCoro::Task<Result<>> TunnelServiceClient::up(QString name, QByteArray config, bool killSwitch)
{
    tunnel::Request request = requestFor(tunnel::Command::up, name);
    request.killSwitch = killSwitch;
    request.config = config.toStdString();
    co_return co_await command(std::move(request));
}

QCoro::Task<Result<>> TunnelServiceClient::down(QString name)
{
    co_return co_await command(requestFor(tunnel::Command::down, name));
}

QCoro::Task<std::optional<TunnelStatus>> TunnelServiceClient::status(QString name)
{
    const Result<tunnel::Reply> reply = co_await ask(requestFor(tunnel::Command::status, name), kStatusLimit);
    if (!reply || reply->code != tunnel::kDone)
        co_return std::nullopt;
    co_return readTunnelStatus(QByteArray::fromStdString(reply->text));
}
