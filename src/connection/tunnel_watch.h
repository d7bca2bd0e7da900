#pragma once

#include "engines/vpn_engines.h"
#include "tunnel_protocol/wireguard_config.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

// How the client tells a tunnel whose host went silent, and how it paces
// the tries to raise it again.
namespace tunnelwatch {

using namespace std::chrono_literals;

// WireGuard's Reject-After-Time: a peer that is still there shakes hands at
// least every two minutes while packets flow, so a handshake older than this
// means nothing has answered for a while.
inline constexpr std::chrono::seconds kHandshakeLimit = 180s;

// A host is suspected when something went into the tunnel after the last
// thing that came back, and that was more than suspectAfter ago: the wait
// counts from the first packet left unanswered, whatever pauses the user's
// traffic takes (a page, then reading it). A check runs every checkEvery, so
// a silent host is suspected within suspectAfter + checkEvery: thirteen
// seconds, with room under fifteen for a loaded machine. It is confirmed
// when a packet sent to it brings nothing back within handshakeWait; a
// wrong suspicion costs that one packet. After a raise the same wait tells
// whether the new host answers; tries come at most longestPause apart, so a
// host that answers again is back within about fifteen seconds.
// What the system sends into the tunnel by itself (IPv6 router
// solicitations, 48 bytes each, three in the first seconds of an interface
// and then backing off to one an hour; an idle tunnel in the lab sent 96
// bytes in two minutes): no more than this sent within the last
// suspectAfter is not the user's traffic, so an idle tunnel is never
// suspected, however long it stays idle. A ping every few seconds is more.
inline constexpr quint64 kChatterBytes = 3 * 48;

struct Timing {
    std::chrono::milliseconds checkEvery = 3s;     // the health check while up
    std::chrono::milliseconds suspectAfter = 10s;  // nothing received while sending
    std::chrono::milliseconds handshakeWait = 5s;  // after a nudge or a raise
    std::chrono::milliseconds handshakePoll = 2s;  // how often it asks for the handshake meanwhile
    std::chrono::milliseconds counterPoll = 250ms; // how often it reads the traffic meanwhile
    std::chrono::milliseconds firstPause = 2s;     // between tries: doubles ...
    std::chrono::milliseconds longestPause = 5s;   // ... up to this
    std::chrono::milliseconds giveUpAfter = 1h;    // then the tunnel stays lost
};

// The pause after the given failed try (1, 2, 3 …): first, 2 × first,
// 4 × first …, never more than the longest.
std::chrono::milliseconds pauseAfter(int attempt, const Timing &timing);

// True when the handshake says nothing has answered for longer than
// WireGuard's limit; raisedFor: how long ago the tunnel was raised, which
// counts when no handshake happened yet.
bool isStale(const LastHandshake &handshake, std::chrono::milliseconds raisedFor);

// An address inside the tunnel to send one packet to, so that an idle
// tunnel shakes hands: its first DNS server, else the first host of its
// first routed network that is not the default route; "" when none.
QString nudgeTarget(const WireguardConfig &config);

} // namespace tunnelwatch

// Watches one tunnel that is up: whether its host still answers.
class TunnelWatch
{
public:
    TunnelWatch(WireguardTunnelService &tunnel, const VpnEngines::Echo &echo) : m_tunnel(tunnel), m_echo(echo) {}

    void setTiming(const tunnelwatch::Timing &timing) { m_timing = timing; }
    const tunnelwatch::Timing &timing() const { return m_timing; }

    // A tunnel from this configuration was just raised.
    void raised(const WireguardConfig &config);

    // True when the host has gone silent. Where the tunnel's traffic can be
    // read (any user can): nothing came back for a while though packets went
    // in, and a packet sent to the host brought nothing back either. An idle
    // tunnel is not silent. Elsewhere: the handshake is too old, and stays
    // so after a nudge. False when the backend can tell neither.
    QCoro::Task<bool> isSilent();

    // After a raise: true once the host has answered (traffic came back, or
    // a handshake), within the wait; also true when the backend cannot tell.
    QCoro::Task<bool> hostAnswers();

    // Why the last isSilent() said true, for the log.
    QString silenceReason() const { return m_silenceReason; }

private:
    // Sends one packet into the tunnel, so that an idle one shakes hands;
    // the wait for its answer starts when it is sent.
    QCoro::Task<QElapsedTimer> nudge();
    // Nudges, then looks until the handshake is fresh or the wait is over.
    QCoro::Task<bool> freshWithin(std::chrono::milliseconds wait);
    // Nudges, then looks until something comes back or the wait is over.
    QCoro::Task<bool> answersWithin(std::chrono::milliseconds wait, quint64 receivedBefore);
    QCoro::Task<bool> silentByTraffic(TrafficCounters now);
    bool stale(const LastHandshake &handshake) const;

    WireguardTunnelService &m_tunnel;
    const VpnEngines::Echo &m_echo;
    tunnelwatch::Timing m_timing;
    QString m_nudgeTarget;
    QElapsedTimer m_raised;
    // The traffic as last seen, and when; since when what went in after the
    // last thing that came back has waited for an answer (nothing: nothing
    // waits), and how much of it.
    std::optional<TrafficCounters> m_seen;
    std::chrono::steady_clock::time_point m_lastLook;
    std::optional<std::chrono::steady_clock::time_point> m_unansweredSince;
    quint64 m_sentUnanswered = 0;
    // What each look saw sent since the look before it (and when that was),
    // over the last suspectAfter.
    std::deque<std::pair<std::chrono::steady_clock::time_point, quint64>> m_recentlySent;
    QString m_silenceReason;
    // Expires with the watch: a check that wakes up after it ends at once.
    std::shared_ptr<int> m_life = std::make_shared<int>();
};
