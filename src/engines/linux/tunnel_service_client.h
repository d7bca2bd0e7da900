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

// How the window reaches its privileged half on Linux: the tunnel service
// (brontavia-tunnel serve, root, started by systemd on its socket). The
// window runs with its user's rights; the service asks polkit about the
// window's own process, checks the configuration again, and keeps the
// tunnel and its kill switch. The status, with the handshake's age, is
// answered to anyone and costs no authorisation.
class TunnelServiceClient
{
public:
    static constexpr char kSocket[] = "/run/brontavia/tunnel.sock";

    // socketPath: the service's socket; BRONTAVIA_TUNNEL_SOCKET names another
    // for a service a developer or a test started by hand.
    explicit TunnelServiceClient(QString socketPath = socketForThisSystem());
    static QString socketForThisSystem();

    QCoro::Task<Result<>> up(QString name, QByteArray config, bool killSwitch);
    QCoro::Task<Result<>> down(QString name);
    // nextAgent: "ADDRESS:PORT", the one place the rules let out meanwhile.
    QCoro::Task<Result<>> change(QString name, QString nextAgent);
    QCoro::Task<Result<>> setKillSwitch(QString name, bool on);
    QCoro::Task<std::optional<TunnelStatus>> status(QString name);

private:
    QCoro::Task<Result<tunnel::Reply>> ask(tunnel::Request request, std::chrono::milliseconds limit);
    QCoro::Task<Result<>> command(tunnel::Request request);

    QString m_socket;
};
