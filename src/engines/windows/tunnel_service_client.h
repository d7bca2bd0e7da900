#pragma once

#include "core/result.h"
#include "engines/tunnel_status.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace tunnel {
struct Request;
struct Reply;
}

// How the window reaches its privileged half on Windows: the service
// BrontaviaTunnel (brontavia-service.exe, LocalSystem) on its named pipe.
// The window runs with its user's rights; the service checks who is asking,
// checks the configuration again, and raises the tunnel through WireGuard
// for Windows. Before a request is sent, the pipe's server must be that
// service's own process.
class TunnelServiceClient
{
public:
    static constexpr const wchar_t *kPipe = L"\\\\.\\pipe\\BrontaviaTunnel";
    static constexpr const wchar_t *kService = L"BrontaviaTunnel";

    QCoro::Task<Result<>> up(QString name, QByteArray config, bool killSwitch);
    QCoro::Task<Result<>> down(QString name);
    // nextAgent: "ADDRESS:PORT", the one place the filters let out meanwhile.
    QCoro::Task<Result<>> change(QString name, QString nextAgent);
    QCoro::Task<Result<>> setKillSwitch(QString name, bool on);
    QCoro::Task<std::optional<TunnelStatus>> status(QString name);

private:
    // The service's reply, or why there was none. limit bounds the whole
    // exchange: waiting for a busy pipe, the command, the reply.
    QCoro::Task<Result<tunnel::Reply>> ask(tunnel::Request request, std::chrono::milliseconds limit);
    QCoro::Task<Result<>> command(tunnel::Request request);
};
