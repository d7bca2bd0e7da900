// The tunnel service's own name lookups: the DNS question it sends, what it
// takes from an answer, and a lookup over its own socket against a resolver
// on loopback. "Always require VPN" lets nothing else resolve the service
// API's name. The same suite runs natively and under Wine.
#include "service/dns_message.h"
#include "support/suite_main.h"

#ifdef Q_OS_WIN
#include "service/windows/own_lookup.h"
#else
#include "service/linux/marked_lookup.h"

#include <unistd.h>
#endif

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <future>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

void put16(Bytes &bytes, unsigned value)
{
    bytes.push_back((value >> 8) & 0xff);
    bytes.push_back(value & 0xff);
}

// A reply to the question in query (its header and question copied), with
// rcode and the given records, each named by a pointer to the question's
// name: {type, data}.
Bytes reply(const QByteArray &query, unsigned rcode, const std::vector<std::pair<unsigned, Bytes>> &records)
{
    Bytes bytes(query.begin(), query.end());
    bytes[2] = 0x81;
    bytes[3] = 0x80 | rcode;
    bytes[6] = 0;
    bytes[7] = static_cast<unsigned char>(records.size());
    for (const auto &[type, data] : records) {
        put16(bytes, 0xc00c);
        put16(bytes, type);
        put16(bytes, 1);
        put16(bytes, 0);
        put16(bytes, 60);
        put16(bytes, unsigned(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

Bytes addressBytes(const QString &text)
{
    const QHostAddress address(text);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = address.toIPv4Address();
        return {static_cast<unsigned char>(v4 >> 24), static_cast<unsigned char>(v4 >> 16),
                static_cast<unsigned char>(v4 >> 8), static_cast<unsigned char>(v4)};
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return Bytes(v6.c, v6.c + 16);
}

QByteArray question(const std::string &name, std::uint16_t id, std::uint16_t type)
{
    return QByteArray::fromStdString(*dnsmessage::question(name, id, type));
}

// An answer's addresses; "not ours" when it does not answer the question.
std::vector<std::string> read(const Bytes &answer, std::uint16_t id, std::uint16_t type)
{
    const auto found = dnsmessage::addresses(answer.data(), answer.size(), id, type);
    return found ? *found : std::vector<std::string>{"not ours"};
}
const std::vector<std::string> kNotOurs{"not ours"};

// A resolver on loopback that knows one name, on a thread of its own: the
// lookup it answers blocks the suite's. Before each answer it sends one that
// is not (another id), which a lookup reads past.
class LoopbackResolver
{
public:
    LoopbackResolver()
    {
        std::promise<quint16> bound;
        m_port = 0;
        auto ready = bound.get_future();
        m_thread = std::thread([this, bound = std::move(bound)]() mutable {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, 0);
            bound.set_value(socket.localPort());
            for (int waits = 0; waits < 100 && !m_done; ++waits) {
                if (!socket.waitForReadyRead(100))
                    continue;
                while (socket.hasPendingDatagrams()) {
                    QHostAddress from;
                    quint16 fromPort = 0;
                    QByteArray query(int(socket.pendingDatagramSize()), '\0');
                    socket.readDatagram(query.data(), query.size(), &from, &fromPort);
                    if (query.size() < 12)
                        continue;
                    Bytes stray = answerTo(query);
                    stray[0] ^= 0xff;
                    socket.writeDatagram(reinterpret_cast<const char *>(stray.data()), qint64(stray.size()), from,
                                         fromPort);
                    const Bytes answer = answerTo(query);
                    socket.writeDatagram(reinterpret_cast<const char *>(answer.data()), qint64(answer.size()), from,
                                         fromPort);
                }
            }
        });
        m_port = ready.get();
    }
    ~LoopbackResolver()
    {
        m_done = true;
        m_thread.join();
    }

    quint16 port() const { return m_port; }

private:
    static Bytes answerTo(const QByteArray &query)
    {
        const bool known = query.contains(QByteArray("\x03" "api" "\x09" "brontavia" "\x04" "test", 19));
        const unsigned type = (uchar(query[query.size() - 4]) << 8) | uchar(query[query.size() - 3]);
        if (!known)
            return reply(query, 3, {}); // no such name
        if (type == dnsmessage::kTypeA)
            return reply(query, 0, {{dnsmessage::kTypeA, addressBytes("192.0.2.7")}});
        return reply(query, 0, {{dnsmessage::kTypeAaaa, addressBytes("2001:db8::7")}});
    }

    std::atomic<bool> m_done{false};
    std::thread m_thread;
    quint16 m_port;
};

std::vector<std::string> askLoopback(quint16 port, const std::string &name)
{
#ifdef Q_OS_WIN
    return ownlookup::askServer("127.0.0.1", port, name, std::chrono::milliseconds(3000));
#else
    return markedlookup::askServer("127.0.0.1", port, name, 0x62726e, std::chrono::milliseconds(3000));
#endif
}

} // namespace

class TestServiceLookups : public QObject
{
    Q_OBJECT

private slots:
    // Names that cannot be asked for are not sent at all.
    void questionsOnlyForNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asked");
        QTest::addRow("a name") << "api.brontavia.test" << true;
        QTest::addRow("an empty label") << "api..test" << false;
        QTest::addRow("a label of 64") << QString(64, u'a') + ".test" << false;
        QTest::addRow("longer than a datagram") << (QString(60, u'a') + ".").repeated(9) + "test" << false;
    }
    void questionsOnlyForNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, asked);
        const auto packet = dnsmessage::question(name.toStdString(), 0x1234, dnsmessage::kTypeA);
        QCOMPARE(packet.has_value(), asked);
        if (asked) {
            // The id, a standard query with recursion, one question; the
            // name as labels; A in IN.
            QCOMPARE(QByteArray::fromStdString(*packet).toHex(),
                     QByteArray("123401000001000000000000"
                                "03617069096272" "6f6e74617669610474657374"
                                "0000010001"));
        }
    }

    // Only an answer to the question asked counts, and only its records of
    // the kind asked for.
    void answersToTheQuestionOnly()
    {
        const QByteArray asked = question("api.brontavia.test", 0x4242, dnsmessage::kTypeA);
        const Bytes v4 = addressBytes("192.0.2.7");
        const Bytes good = reply(asked, 0, {{5, {3, 'w', 'w', 'w', 0}}, {dnsmessage::kTypeA, v4}});
        QCOMPARE(read(good, 0x4242, dnsmessage::kTypeA), std::vector<std::string>{"192.0.2.7"});
        // Another id: an answer to somebody else's question.
        QCOMPARE(read(good, 0x4243, dnsmessage::kTypeA), kNotOurs);
        // AAAA asked, an A record answered.
        QVERIFY(read(good, 0x4242, dnsmessage::kTypeAaaa).empty());
        // A question, not an answer.
        Bytes query(asked.begin(), asked.end());
        QCOMPARE(read(query, 0x4242, dnsmessage::kTypeA), kNotOurs);
        // A failure (no such name) answers with nothing, a record in it or not.
        Bytes failed = good;
        failed[3] |= 2;
        QVERIFY(read(failed, 0x4242, dnsmessage::kTypeA).empty());
        // A record whose length runs past the end gives what came before.
        Bytes cut = good;
        cut.resize(cut.size() - 2);
        QVERIFY(read(cut, 0x4242, dnsmessage::kTypeA).empty());
        // An A record of the wrong size is not an address.
        QVERIFY(read(reply(asked, 0, {{dnsmessage::kTypeA, {1, 2, 3}}}), 0x4242, dnsmessage::kTypeA).empty());
        // Too short for a header.
        QCOMPARE(read(Bytes(good.begin(), good.begin() + 11), 0x4242, dnsmessage::kTypeA), kNotOurs);
        const QByteArray six = question("api.brontavia.test", 7, dnsmessage::kTypeAaaa);
        QCOMPARE(read(reply(six, 0, {{dnsmessage::kTypeAaaa, addressBytes("2001:db8::7")}}), 7, dnsmessage::kTypeAaaa),
                 std::vector<std::string>{"2001:db8::7"});
    }

    // Over the service's own socket: both kinds of address of a name the
    // resolver knows, past an answer that is not ours; nothing for one it
    // does not know.
    void ownSocketLookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        QTest::addRow("a name it knows") << "api.brontavia.test" << QStringList{"192.0.2.7", "2001:db8::7"};
        QTest::addRow("a name it does not") << "other.brontavia.test" << QStringList{};
    }
    void ownSocketLookups()
    {
#ifndef Q_OS_WIN
        if (geteuid() != 0)
            QSKIP("the service's socket mark needs root");
#endif
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        LoopbackResolver resolver;
        QStringList got;
        for (const std::string &address : askLoopback(resolver.port(), name.toStdString()))
            got << QString::fromStdString(address);
        QCOMPARE(got, found);
    }
};

BRONTAVIA_GUILESS_TEST_MAIN(TestServiceLookups)
#include "tst_service_lookups.moc"
