#pragma once

#include "core/result.h"
#include "engines/tunnel_status.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QLocalSocket;

// One request to the tunnel service and its reply, over a connected socket
// (a Unix socket on Linux, the named pipe on Windows): the request's frame
// out, the reply's frame in, within the limit. The socket is closed after.
QCoro::Task<Result<tunnel::Reply>> exchangeWithTunnelService(QLocalSocket &socket, tunnel::Request request,
                                                             std::chrono::milliseconds limit);

// A request of that command for the tunnel name.
tunnel::Request tunnelRequest(tunnel::Command command, const QString &name);

// An up of the configuration, guarded by the kill switch when asked.
tunnel::Request upRequest(const QString &name, const QByteArray &config, bool killSwitch);

// What the window makes of a service nobody serves: a reply of the kind
// notRunning, as the service itself would give if it could.
tunnel::Reply notRunningReply();

// A command's reply as the window takes it: done, or the service's reason;
// kind, where given, is told what kind of failure it was (notRunning when
// the service could not be asked at all, failed when it gave no answer).
Result<> commandOutcome(const Result<tunnel::Reply> &reply, tunnel::Outcome *kind = nullptr);
// A status's reply read; nothing when there was none or it is not a status.
std::optional<TunnelStatus> statusOutcome(const Result<tunnel::Reply> &reply);

// The reply's text as the window shows it in its log.
QString replyText(const std::string &text);
