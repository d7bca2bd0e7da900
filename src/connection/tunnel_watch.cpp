/*
 * Judges whether the host behind a raised tunnel still answers, and paces the tries to raise it
 * again. raised() comes first for a new tunnel: it picks the address to nudge and clears what was
 * counted for the old one. isSilent() goes by the traffic counters where they can be read, else by
 * the handshake's age, and tests a suspicion with a nudge before reporting silence. hostAnswers()
 * goes straight to the nudge. Successive traffic checks build on each other through m_seen,
 * m_recentlySent and m_unansweredSince.
 */
#include "connection/tunnel_watch.h"

#include "core/devlog.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>

namespace tunnelwatch {

std::chrono::milliseconds pauseAfter(int attempt, const Timing &timing)
{
    std::chrono::milliseconds pause = timing.firstPause;
    // Stops doubling once the cap is reached, so a high attempt number cannot overflow the pause.
    // With 2 s and 5 s the pauses are 2, 4, 5, 5 …: the third try doubles 4 to 8 and is cut to 5.
    for (int i = 1; i < attempt && pause < timing.longestPause; ++i)
        pause *= 2;
    return std::min(pause, timing.longestPause);
}

bool isStale(const LastHandshake &handshake, std::chrono::milliseconds raisedFor)
{
    switch (handshake.kind) {
    case LastHandshake::Kind::unknown:
        return false;
    case LastHandshake::Kind::none:
        // Without a handshake there is no age to measure, so a new tunnel gets the same 180 s from
        // its raise.
        return raisedFor > kHandshakeLimit;
    case LastHandshake::Kind::at:
        break;
    }
    return handshake.age > kHandshakeLimit;
}

namespace {

QString firstHost(const QString &network)
{
    const auto [address, length] = QHostAddress::parseSubnet(network);
    // Text that does not parse gives a null address. The default route (length 0) names no
    // particular host, and would also make the shift below one by 32 bits, which is undefined.
    if (address.isNull() || length == 0)
        return {};
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return length == 128 ? address.toString() : QString();
    // A /32 is the host itself, and a /31 has no separate network address, so adding 1 could leave
    // the network.
    if (length >= 31)
        return address.toString();
    // For a /24 the shift is by 8: the upper 24 bits stay, and adding 1 gives the address that
    // ends in .1.
    const quint32 mask = ~quint32(0) << (32 - length);
    return QHostAddress((address.toIPv4Address() & mask) + 1).toString();
}

} // namespace

QString nudgeTarget(const WireguardConfig &config)
{
    // A DNS entry that is not an IP address, such as a search domain, cannot be nudged and is
    // passed over.
    for (const QString &server : config.dns())
        if (!QHostAddress(server).isNull())
            return QHostAddress(server).toString();
    for (const QString &network : config.allowedIps())
        if (const QString host = firstHost(network); !host.isEmpty())
            return host;
    return {};
}

} // namespace tunnelwatch

void TunnelWatch::raised(const WireguardConfig &config)
{
    m_nudgeTarget = tunnelwatch::nudgeTarget(config);
    m_raised.start();
    // Counters of the previous tunnel cannot be compared with the new one's. With m_seen empty, a
    // traffic check only sets the baseline.
    m_seen.reset();
    m_unansweredSince.reset();
    m_sentUnanswered = 0;
    m_recentlySent.clear();
}

bool TunnelWatch::stale(const LastHandshake &handshake) const
{
    const auto raisedFor = std::chrono::milliseconds(m_raised.isValid() ? m_raised.elapsed() : 0);
    return tunnelwatch::isStale(handshake, raisedFor);
}

QCoro::Task<bool> TunnelWatch::isSilent()
{
    if (const std::optional<TrafficCounters> now = m_tunnel.counters())
        co_return co_await silentByTraffic(*now);
    const std::weak_ptr<int> life = m_life;
    const LastHandshake handshake = co_await m_tunnel.lastHandshake();
    if (life.expired() || !stale(handshake))
        co_return false;
    const bool fresh = co_await freshWithin(m_timing.handshakeWait);
    m_silenceReason = QStringLiteral("no handshake from the host for over ")
        + QString::number(tunnelwatch::kHandshakeLimit.count()) + QStringLiteral(" s");
    co_return !fresh;
}

QCoro::Task<bool> TunnelWatch::silentByTraffic(TrafficCounters now)
{
    const std::weak_ptr<int> life = m_life;
    using Clock = std::chrono::steady_clock;
    // Compares for inequality, so a counter that restarted at a lower value counts as an answer
    // too, not as silence.
    const bool answered = !m_seen || now.received != m_seen->received;
    // A sent counter that went backwards gives 0; the unsigned subtraction would wrap to a huge
    // number.
    const quint64 sent = m_seen && now.sent > m_seen->sent ? now.sent - m_seen->sent : 0;
    const Clock::time_point lookedBefore = m_lastLook;
    m_lastLook = Clock::now();
    m_seen = now;
    // Whatever came back answers all that went in before it.
    if (answered) {
        m_unansweredSince.reset();
        m_sentUnanswered = 0;
        m_recentlySent.clear();
        co_return false;
    }
    // What went in since the last look (after lookedBefore), over the last
    // suspectAfter.
    if (sent > 0) {
        m_sentUnanswered += sent;
        m_recentlySent.emplace_back(lookedBefore, sent);
    }
    // Entries are dated by the look before them, the earliest moment their bytes can have gone in,
    // and leave the window by that date.
    while (!m_recentlySent.empty() && m_lastLook - m_recentlySent.front().first > m_timing.suspectAfter)
        m_recentlySent.pop_front();
    quint64 recently = 0;
    for (const auto &[after, bytes] : m_recentlySent)
        recently += bytes;
    // The wait for an answer starts with the user's first packet left
    // unanswered, and runs on through the pauses real traffic takes. What
    // the system sends by itself, a packet now and then, is not the user's
    // traffic and starts nothing: the user's is more, lately.
    if (!m_unansweredSince && recently > tunnelwatch::kChatterBytes)
        m_unansweredSince = m_recentlySent.front().first;
    const auto waited =
        m_unansweredSince ? std::chrono::duration_cast<std::chrono::milliseconds>(m_lastLook - *m_unansweredSince)
                          : std::chrono::milliseconds(0);
    // With looks every 3 s and traffic from just after the first, waited is 3, 6 and 9 s, all
    // under 10; the look at 12 s goes on to the nudge.
    if (!m_unansweredSince || waited < m_timing.suspectAfter)
        co_return false;
    const qint64 seconds = qint64(waited.count() / 1000);
    const quint64 sentMeanwhile = m_sentUnanswered;
    devlog::write(lcConnection(), QStringLiteral("The host may be gone: nothing came back for %1 s while %2 bytes went "
                                                 "into the tunnel; asking it once more")
                                      .arg(seconds)
                                      .arg(sentMeanwhile));
    const bool nudgeAnswered = co_await answersWithin(m_timing.handshakeWait, now.received);
    // The watch may have been destroyed during the wait, so this comes before any member is
    // touched.
    if (life.expired())
        co_return false;
    if (nudgeAnswered) {
        // The host is there: what went in before has its answer.
        m_unansweredSince.reset();
        m_sentUnanswered = 0;
        m_recentlySent.clear();
        co_return false;
    }
    m_silenceReason = QStringLiteral("the host stopped answering: nothing came back for over %1 s while traffic went "
                                     "out")
                          .arg(seconds);
    co_return true;
}

QCoro::Task<bool> TunnelWatch::hostAnswers()
{
    // Read before the nudge, so that whatever arrives from here on counts as the answer.
    const std::optional<TrafficCounters> now = m_tunnel.counters();
    if (now)
        co_return co_await answersWithin(m_timing.handshakeWait, now->received);
    co_return co_await freshWithin(m_timing.handshakeWait);
}

QCoro::Task<bool> TunnelWatch::answersWithin(std::chrono::milliseconds wait, quint64 receivedBefore)
{
    const std::weak_ptr<int> life = m_life;
    const QElapsedTimer waited = co_await nudge();
    for (;;) {
        if (life.expired())
            co_return true; // nobody asks any more; "answers" starts nothing
        const std::optional<TrafficCounters> now = m_tunnel.counters();
        if (!now)
            co_return true;
        if (now->received > receivedBefore) {
            // Takes the nudge and its reply into the baseline; otherwise the next look would count
            // the reply as an answer to newer traffic.
            m_seen = *now;
            co_return true;
        }
        if (std::chrono::milliseconds(waited.elapsed()) >= wait) {
            // A host that shakes hands but lets the nudge itself go
            // unanswered (a resolver that drops echoes) still answers.
            const LastHandshake handshake = co_await m_tunnel.lastHandshake();
            // The handshake has to fall within the wait, with a second to spare: for 5 s, an age
            // up to 6 s counts.
            co_return !life.expired() && handshake.kind == LastHandshake::Kind::at
                && handshake.age <= std::chrono::duration_cast<std::chrono::seconds>(wait) + std::chrono::seconds(1);
        }
        co_await QCoro::sleepFor(m_timing.counterPoll);
    }
}

QCoro::Task<QElapsedTimer> TunnelWatch::nudge()
{
    if (!m_nudgeTarget.isEmpty())
        co_await m_echo(m_nudgeTarget);
    // Started after the echo call has finished, so time spent sending does not shorten the wait.
    QElapsedTimer since;
    since.start();
    co_return since;
}

QCoro::Task<bool> TunnelWatch::freshWithin(std::chrono::milliseconds wait)
{
    const std::weak_ptr<int> life = m_life;
    const QElapsedTimer waited = co_await nudge();
    for (;;) {
        if (life.expired())
            co_return true; // nobody asks any more; "fresh" starts nothing
        const LastHandshake handshake = co_await m_tunnel.lastHandshake();
        if (life.expired())
            co_return true;
        if (handshake.kind == LastHandshake::Kind::unknown)
            co_return true;
        if (handshake.kind == LastHandshake::Kind::at && handshake.age <= tunnelwatch::kHandshakeLimit)
            co_return true;
        // Tested after the handshake is read, so there is at least one look. With a 5 s wait and a
        // 2 s poll the looks come at about 0, 2, 4 and 6 s, and the last one gives up.
        if (std::chrono::milliseconds(waited.elapsed()) >= wait)
            co_return false;
        co_await QCoro::sleepFor(m_timing.handshakePoll);
    }
}
