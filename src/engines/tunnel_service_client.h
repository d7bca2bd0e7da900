#pragma once

#include "core/result.h"
#include "engines/tunnel_status.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tunnel {
struct Request;
struct Reply;
enum class Outcome : int;
}

// How the window reaches its privileged half: the tunnel service. The window
// runs with its user's rights; the service checks who is asking, checks the
// configuration again, and keeps the tunnel and its kill switch. The status,
// with the handshake's age, is answered to anyone.
//
// On Linux the service is brontavia-tunnel serve (root, started by systemd
// on its Unix socket, asking polkit about the window's own process). On
// Windows it is BrontaviaTunnel (brontavia-service.exe, LocalSystem) on its
// named pipe, and before a request is sent the pipe's server must be that
// service's own process. Only reaching the service differs: the commands and
// their replies are the same on both.
class TunnelServiceClient
{
public:
    // address: the service's socket or pipe. On Linux BRONTAVIA_TUNNEL_SOCKET
    // names another socket, for a service a developer or a test started by hand.
    explicit TunnelServiceClient(QString address = addressForThisSystem());
    static QString addressForThisSystem();

    // kind, where given, is told the kind of a failure (tunnel::Outcome);
    // it must outlive the call.
    QCoro::Task<Result<>> up(QString name, QByteArray config, bool killSwitch, tunnel::Outcome *kind = nullptr);
    QCoro::Task<Result<>> down(QString name);
    // nextAgent: "ADDRESS:PORT", the one place the kill switch lets out meanwhile.
    QCoro::Task<Result<>> change(QString name, QString nextAgent);
    QCoro::Task<Result<>> setKillSwitch(QString name, bool on);
    QCoro::Task<Result<>> setProtection(QString name, ProtectionSetting setting, bool on);
    // agents: "ADDRESS:PORT" each; anything else is left out.
    QCoro::Task<Result<>> setHosts(QString name, QStringList agents);
    QCoro::Task<std::optional<TunnelStatus>> status(QString name);

    // The asking user's apps outside the VPN (desktop-file ids), as the
    // service keeps them; and the whole list replaced (polkit decides).
    QCoro::Task<Result<QStringList>> outsideApps(QString name);
    QCoro::Task<Result<>> setOutsideApps(QString name, QStringList ids, tunnel::Outcome *kind = nullptr);

private:
    // The service's reply, or why there was none; each platform's own.
    // limit bounds the whole exchange: reaching the service, the command,
    // the reply.
    QCoro::Task<Result<tunnel::Reply>> ask(tunnel::Request request, std::chrono::milliseconds limit);
    QCoro::Task<Result<>> command(tunnel::Request request, tunnel::Outcome *kind = nullptr);

    QString m_address;
};
