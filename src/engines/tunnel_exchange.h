#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QCoro/QCoroTask>

#include <chrono>

class QLocalSocket;

// One request to the tunnel service and its reply, over a connected socket
// (a Unix socket on Linux, the named pipe on Windows): the request's frame
// out, the reply's frame in, within the limit. The socket is closed after.
QCoro::Task<Result<tunnel::Reply>> exchangeWithTunnelService(QLocalSocket &socket, tunnel::Request request,
                                                             std::chrono::milliseconds limit);

// A request of that command for the tunnel name.
tunnel::Request tunnelRequest(tunnel::Command command, const QString &name);

// The reply's text as the window shows it in its log.
QString replyText(const std::string &text);
