#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// One ICMP echo over IPv4, one request with its own wait. On Linux a
// datagram ICMP socket where the system lets users send echo requests, a raw
// socket otherwise (root or CAP_NET_RAW); on Windows IcmpSendEcho2 with an
// event. Either way the wait runs on the event loop; the UI thread never
// blocks.
struct EchoOptions {
    std::chrono::milliseconds wait{2000};
    int ttl = 255;
};

// The round-trip time of the first reply, or nothing (no reply in time, an
// unknown host, no socket, any other failure).
QCoro::Task<std::optional<std::chrono::microseconds>> icmpEcho(QString host, EchoOptions options = {});
