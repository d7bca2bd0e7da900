/*
 * Carries one request to the tunnel service and turns the answer into what callers use. The
 * exchange frames and sends the request, then gathers bytes until a reply is whole, the connection
 * ends or the time runs out. A failed result means no readable reply came; a refusal by the
 * service arrives as a reply that is not done, which commandOutcome turns into a failure with the
 * service's text.
 */
#include "engines/tunnel_exchange.h"

#include <QCoro/QCoroLocalSocket>
#include <QElapsedTimer>
#include <QLocalSocket>

QCoro::Task<Result<tunnel::Reply>> exchangeWithTunnelService(QLocalSocket &socket, tunnel::Request request,
                                                             std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // Stops at zero: with a limit of 5000 ms and 5200 gone it gives 0, not -200, and the loop
    // ends.
    const auto left = [&] { return std::chrono::milliseconds(std::max<qint64>(0, limit.count() - clock.elapsed())); };
    // The service drops what is still waiting for its turn once we have gone.
    request.withinMs = unsigned(limit.count());
    socket.write(QByteArray::fromStdString(tunnel::pipeRequest(request)));
    std::string data;
    std::string payload;
    tunnel::FrameState state = tunnel::FrameState::incomplete;
    while (state == tunnel::FrameState::incomplete && left().count() > 0) {
        // Bytes already buffered are read before the state is checked, so a reply sent just before
        // the service hung up still counts.
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QLocalSocket::ConnectedState)
                break;
            co_await qCoro(socket).waitForReadyRead(left());
        }
        // A frame may come in pieces, so each round tries again on everything received so far.
        data += socket.readAll().toStdString();
        state = tunnel::readFrame(data, tunnel::kMaxPipePayload, &payload);
    }
    socket.abort();
    if (state != tunnel::FrameState::complete)
        co_return failure(QStringLiteral("the Brontavia tunnel service gave no answer"));
    const auto reply = tunnel::readPipeReply(payload);
    if (!reply)
        co_return failure(replyText(reply.error()));
    co_return *reply;
}

tunnel::Request upRequest(const QString &name, const QByteArray &config, bool killSwitch)
{
    tunnel::Request request = tunnelRequest(tunnel::Command::up, name);
    request.killSwitch = killSwitch;
    request.config = config.toStdString();
    return request;
}

tunnel::Reply notRunningReply()
{
    return {tunnel::Outcome::notRunning, "the Brontavia tunnel service is not running"};
}

Result<> commandOutcome(const Result<tunnel::Reply> &reply, tunnel::Outcome *kind)
{
    // Set ahead of the returns, so the caller learns the kind on success and failure alike.
    if (kind)
        *kind = reply ? reply->outcome : tunnel::Outcome::failed;
    if (!reply)
        return failure(reply.error());
    if (!reply->done())
        return failure(replyText(reply->text));
    return success();
}

std::optional<TunnelStatus> statusOutcome(const Result<tunnel::Reply> &reply)
{
    if (!reply || !reply->done())
        return std::nullopt;
    return readTunnelStatus(QByteArray::fromStdString(reply->text));
}

QString replyText(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

tunnel::Request tunnelRequest(tunnel::Command command, const QString &name)
{
    tunnel::Request request;
    request.command = command;
    request.name = name.toStdString();
    return request;
}
