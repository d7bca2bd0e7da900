#include "engines/icmp_probe.h"

#include "engines/echo_target.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QWinEventNotifier>

// clang-format off: winsock2 must come before windows.h, iphlpapi before icmpapi.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <array>
#include <memory>
#include <vector>

namespace {

// One IcmpSendEcho2 request. The system writes the reply into our buffer
// whenever the request completes, so the exchange outlives the caller's wait
// when it has to: it deletes itself only once the event has fired (the
// system completes every request at its own time-out), never while the
// request is outstanding.
class EchoExchange : public QObject
{
    Q_OBJECT
public:
    EchoExchange(QString host, EchoOptions options) : m_host(std::move(host)), m_options(options)
    {
        // The caller's wait; the system's own time-out is the same, so this
        // only matters where the lookup or the system is late.
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, [this] { report(std::nullopt); });
    }
    ~EchoExchange() override
    {
        if (m_icmp != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(m_icmp);
        if (m_event)
            CloseHandle(m_event);
    }

    void start()
    {
        m_deadline.start(m_options.wait + std::chrono::milliseconds(500));
        m_lookup.find(m_host, this, [this](std::optional<QHostAddress> address) {
            if (address)
                sendTo(*address);
            else
                finishWithoutRequest();
        });
    }

signals:
    void finished(std::optional<std::chrono::microseconds> roundTrip);

private:
    void sendTo(const QHostAddress &address)
    {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return finishWithoutRequest();
        m_icmp = IcmpCreateFile();
        m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_icmp == INVALID_HANDLE_VALUE || !m_event)
            return finishWithoutRequest();

        m_notifier = std::make_unique<QWinEventNotifier>(m_event);
        connect(m_notifier.get(), &QWinEventNotifier::activated, this, &EchoExchange::readReply);

        for (size_t i = 0; i < m_payload.size(); ++i)
            m_payload[i] = char(i);
        // The reply buffer holds one ICMP_ECHO_REPLY, the echoed data, room
        // for an ICMP error message and the system's status block.
        m_replies.resize(sizeof(ICMP_ECHO_REPLY) + m_payload.size() + 8 + 32);
        IP_OPTION_INFORMATION ipOptions{};
        ipOptions.Ttl = UCHAR(m_options.ttl);

        IPAddr target = htonl(address.toIPv4Address());
        m_clock.start();
        const DWORD immediate = IcmpSendEcho2(m_icmp, m_event, nullptr, nullptr, target, m_payload.data(),
                                              WORD(m_payload.size()), &ipOptions, m_replies.data(),
                                              DWORD(m_replies.size()), DWORD(m_options.wait.count()));
        if (immediate == 0 && GetLastError() != ERROR_IO_PENDING)
            return finishWithoutRequest();
        // Otherwise the event fires on completion, even when the answer
        // came at once.
    }

    void readReply()
    {
        m_notifier->setEnabled(false);
        const auto elapsed = std::chrono::microseconds(m_clock.nsecsElapsed() / 1000);
        std::optional<std::chrono::microseconds> result;
        if (IcmpParseReplies(m_replies.data(), DWORD(m_replies.size())) > 0) {
            const auto *reply = reinterpret_cast<const ICMP_ECHO_REPLY *>(m_replies.data());
            if (reply->Status == IP_SUCCESS)
                result = elapsed;
        }
        report(result);
        deleteLater(); // the request is over: nothing writes to our buffers any more
    }

    // Nothing is outstanding, so the exchange can go now.
    void finishWithoutRequest()
    {
        report(std::nullopt);
        deleteLater();
    }

    void report(std::optional<std::chrono::microseconds> result)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_deadline.stop();
        emit finished(result);
    }

    QString m_host;
    EchoOptions m_options;
    QTimer m_deadline;
    QElapsedTimer m_clock;
    std::unique_ptr<QWinEventNotifier> m_notifier;
    HANDLE m_icmp = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    std::array<char, 16> m_payload{};
    std::vector<char> m_replies;
    EchoTarget m_lookup;
    bool m_reported = false;
};

} // namespace

QCoro::Task<std::optional<std::chrono::microseconds>> icmpEcho(QString host, EchoOptions options)
{
    if (host.isEmpty())
        co_return std::nullopt;
    // Owns itself (see above); every path ends in finished().
    auto *exchange = new EchoExchange(std::move(host), options);
    auto pending = qCoro(exchange, &EchoExchange::finished);
    exchange->start();
    co_return co_await std::move(pending);
}

#include "icmp_probe_windows.moc"
