/*
 * Measures one ICMP echo round trip without blocking the event loop. The coroutine at the end owns
 * an exchange object, listens for its signal and starts it; the exchange looks up the host, opens
 * a socket, sends one request and reads replies as the notifier reports them. A match, a failure
 * or the deadline leads to finish(), which reports the first outcome and ignores later ones. The
 * exchange lives until the coroutine has its result, and its destructor then closes the socket.
 */
#include "engines/icmp_probe.h"

#include "engines/echo_target.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The ones' complement checksum ICMP uses: bytes are added as big-endian 16-bit words, and an odd
// last byte counts as the high half of a word padded with zero.
quint16 internetChecksum(const unsigned char *data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (length % 2)
        sum += quint32(data[length - 1] << 8);
    // Folds the carries back into the low 16 bits until none is left: 0x12345 becomes 0x2345 + 1 =
    // 0x2346, whose complement is 0xdcb9.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return htons(quint16(~sum));
}

// One echo request and the wait for its reply. Finishes exactly once.
class EchoExchange : public QObject
{
    Q_OBJECT
public:
    EchoExchange(QString host, EchoOptions options) : m_host(std::move(host)), m_options(options)
    {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer); // the full two seconds, not 5 % less
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    }
    ~EchoExchange() override
    {
        // The notifier must go before its descriptor is closed, or it would still watch a closed
        // number. Members are destroyed only after this body, hence the explicit reset.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void start()
    {
        // Started before the lookup, so the wait covers name resolution as well as the echo
        // itself.
        m_deadline.start(m_options.wait);
        m_lookup.find(m_host, this, [this](std::optional<QHostAddress> address) {
            if (address)
                sendTo(*address);
            else
                finish(std::nullopt);
        });
    }

signals:
    void finished(std::optional<std::chrono::microseconds> roundTrip);

private:
    void sendTo(const QHostAddress &address)
    {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return finish(std::nullopt);
        // Kept in host byte order; it is converted with htonl for sending and compared through
        // ntohl on receipt.
        m_target = address.toIPv4Address();

        // Non-blocking matters here: readReplies() reads until recvfrom fails, and a blocking
        // socket would stall the event loop there.
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        m_raw = false;
        if (m_fd < 0) {
            m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            // Remembered because a raw socket delivers the IP header too and needs stricter
            // matching of replies.
            m_raw = true;
        }
        if (m_fd < 0)
            return finish(std::nullopt);
        const int ttl = m_options.ttl;
        ::setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

        // The upper bound is exclusive, so both numbers lie between 1 and 65534.
        m_id = quint16(QRandomGenerator::global()->bounded(1, 0xffff));
        m_sequence = quint16(QRandomGenerator::global()->bounded(1, 0xffff));
        unsigned char packet[sizeof(icmphdr) + 16] = {};
        auto *header = reinterpret_cast<icmphdr *>(packet);
        header->type = ICMP_ECHO;
        header->code = 0;
        header->un.echo.id = htons(m_id);
        header->un.echo.sequence = htons(m_sequence);
        for (size_t i = sizeof(icmphdr); i < sizeof packet; ++i)
            packet[i] = static_cast<unsigned char>(i);
        // The checksum covers the whole packet, so it comes after every other field, with its own
        // field at zero.
        header->checksum = 0;
        header->checksum = internetChecksum(packet, sizeof packet);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(m_target);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &EchoExchange::readReplies);
        // Started right before sending, so the lookup and the socket setup do not count towards
        // the round trip.
        m_clock.start();
        if (::sendto(m_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
            return finish(std::nullopt);
    }

    void readReplies()
    {
        unsigned char buffer[1500];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                              reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (length < 0)
                return; // EAGAIN: wait for the next packet
            // Taken before the packet is parsed. Nanoseconds are cut to whole microseconds:
            // 12,345,678 ns gives 12,345.
            const auto elapsed = std::chrono::microseconds(m_clock.nsecsElapsed() / 1000);
            size_t offset = 0;
            if (m_raw) {
                if (length < ssize_t(sizeof(iphdr)))
                    continue;
                // ihl counts 32-bit words: the usual 5 gives an offset of 20 bytes, so a raw
                // packet then needs at least 28 bytes to hold the ICMP header, a datagram one only
                // 8.
                offset = reinterpret_cast<const iphdr *>(buffer)->ihl * 4u;
            }
            if (size_t(length) < offset + sizeof(icmphdr))
                continue;
            const auto *reply = reinterpret_cast<const icmphdr *>(buffer + offset);
            if (reply->type != ICMP_ECHOREPLY || ntohs(reply->un.echo.sequence) != m_sequence)
                continue;
            // A raw socket sees every echo reply of the host; the kernel
            // matches the identifier itself for datagram sockets.
            if (m_raw && (ntohs(reply->un.echo.id) != m_id || ntohl(from.sin_addr.s_addr) != m_target))
                continue;
            return finish(elapsed);
        }
    }

    void finish(std::optional<std::chrono::microseconds> result)
    {
        // The deadline, the lookup and the socket can each end the exchange; the first one wins.
        if (m_done)
            return;
        m_done = true;
        m_deadline.stop();
        if (m_notifier)
            m_notifier->setEnabled(false);
        // Emitted last, and callers touch no member after finish(), because the listener may
        // destroy this object.
        emit finished(result);
    }

    QString m_host;
    EchoOptions m_options;
    QTimer m_deadline;
    QElapsedTimer m_clock;
    std::unique_ptr<QSocketNotifier> m_notifier;
    EchoTarget m_lookup;
    int m_fd = -1;
    bool m_raw = false;
    bool m_done = false;
    quint16 m_id = 0;
    quint16 m_sequence = 0;
    quint32 m_target = 0;
};

} // namespace

QCoro::Task<std::optional<std::chrono::microseconds>> icmpEcho(QString host, EchoOptions options)
{
    if (host.isEmpty())
        co_return std::nullopt;
    auto exchange = std::make_unique<EchoExchange>(std::move(host), options);
    // Every path of the exchange ends in finished(), at the latest when the
    // wait runs out, and only after this coroutine listens for it.
    auto pending = qCoro(exchange.get(), &EchoExchange::finished);
    exchange->start();
    co_return co_await std::move(pending);
}

#include "icmp_probe_linux.moc"
