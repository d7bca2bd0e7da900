// The Windows tunnel service's decisions, as plain values: which tunnel
// names and configurations it takes, who may call it and what each caller
// may do to a running tunnel, and which install folders it trusts. The same
// suite runs natively and under Wine; the service feeds these rules from
// the caller's token and the files' owners and access lists.
#include "service/windows/wfp_rules.h"
#include "service/windows/windows_config_rules.h"
#include "service/caller_rules.h"
#include "service/handshake.h"
#include "service/windows/signature_rules.h"
#include "service/windows/trust_rules.h"
#include "service/windows/caller_turns.h"
#include "support/suite_main.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTest>

#include <map>

// Lets a test table hold this enum as a column, which addColumn and QFETCH in whoMayDoWhat need.
// The macro specialises a Qt template, so it has to stay outside every namespace, above the
// unnamed one below.
Q_DECLARE_METATYPE(tunnel::Command)

namespace {

// The refusal texts in installFolderTrust_data and the name of its second row spell some of these
// identifiers out again, so a change here has to be made there too. The two user accounts differ
// in the last number alone, which makes a comparison of anything less than the whole identifier
// show up.
const std::string kUserA = "S-1-5-21-1-2-3-1001";
const std::string kUserB = "S-1-5-21-1-2-3-1002";
const std::string kUsers = "S-1-5-32-545";
const std::string kAuthenticatedUsers = "S-1-5-11";
const std::string kEveryone = "S-1-1-0";

// The extra text lands after Address and before the blank line and [Peer], so whatever a row
// passes is read as part of the [Interface] section. An empty string leaves a plain configuration.
QString tunnelConfig(const QString &interfaceExtra)
{
    return QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                          "Address = 10.78.0.2/32\n")
        + interfaceExtra
        + QStringLiteral("\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                         "Endpoint = 127.0.0.1:51820\nAllowedIPs = 0.0.0.0/0\n");
}

// Program Files as a default Windows leaves it.
trustrules::Security programFiles()
{
    // Each entry reads: allow or deny, whose it is, the rights, and whether it counts just for
    // what is made in the folder. installFolderTrust uses this value unchanged as its accepted
    // case, so the entry for S-1-3-0, which applies to new content alone, must be tolerated while
    // the same kind of entry for Users (change 7) is refused.
    return {trustrules::kTrustedInstaller,
            true,
            {{true, trustrules::kTrustedInstaller, 0x1f01ff, false},
             {true, trustrules::kSystem, 0x1f01ff, false},
             {true, trustrules::kAdministrators, 0x1f01ff, false},
             {true, kUsers, 0x1200a9, false},
             {true, "S-1-3-0", 0x10000000, true},
             {true, "S-1-15-2-1", 0x1200a9, false}}};
}

// One filter in a line: layer, action, then each condition the engine is
// given, in the order wfprules::conditions lists them. The ports are named
// after the engine's conditions (IP_LOCAL_PORT, IP_REMOTE_PORT), as that is
// where an ICMP type and code must land to be matched at all.
QString describe(const wfprules::Filter &filter)
{
    // A layer's name is two words, such as "connect v4", so in the finished line words 0 and 1 are
    // the layer, word 2 is the action and the conditions start at word 3. matches() and Connection
    // count on these positions.
    QStringList words{QString::fromStdString(wfprules::layerName(filter.layer)),
                      filter.action == wfprules::Action::permit ? "permit" : "block"};
    // A condition whose field has no case here would add no word, and matches() would then take
    // the filter to be wider than it is. A new field therefore needs a word here before the
    // verdict tables can say anything about it.
    for (const wfprules::Condition &c : wfprules::conditions(filter.match)) {
        switch (c.field) {
        case wfprules::Field::flags:
            // Loopback is a bare word without a value. Any other flag comes out as "flags=" with
            // its number, a fact that no connection in the tables states, so such a filter would
            // match none of them.
            words << (c.number == wfprules::kFlagIsLoopback ? "loopback" : "flags=" + QString::number(c.number));
            break;
        case wfprules::Field::ipLocalInterface:
            // The interface is written in lower-case hexadecimal without a prefix: 0x2c becomes
            // "luid=2c". The tables must spell it in the same way, since matches() compares the
            // text.
            words << "luid=" + QString::number(c.number, 16);
            break;
        case wfprules::Field::ipProtocol:
            // Every number other than those of TCP and UDP is written as icmpv6, so a further
            // protocol in the rules would need a word of its own to be told apart.
            words << (c.number == wfprules::kProtocolTcp   ? "tcp"
                      : c.number == wfprules::kProtocolUdp ? "udp"
                                                           : "icmpv6");
            break;
        case wfprules::Field::ipLocalPort:
            words << "local_port=" + QString::number(c.number);
            break;
        case wfprules::Field::ipRemoteAddress:
            words << "to=" + QString::fromStdString(c.text);
            break;
        case wfprules::Field::ipRemotePort:
            words << "remote_port=" + QString::number(c.number);
            break;
        case wfprules::Field::aleUserId:
            words << "by=" + QString::fromStdString(c.text);
            break;
        }
    }
    // matches() splits this line at spaces again, so no value may contain one. A service name with
    // a space in it would fall into two words, and the second would be looked up as a bare fact.
    return words.join(u' ');
}

// Keeps the order of the filters. The tests that compare a whole list of added lines therefore
// check the order in which the rules are built as well as their content.
QStringList describeAll(const std::vector<wfprules::Filter> &filters)
{
    QStringList lines;
    for (const wfprules::Filter &filter : filters)
        lines << describe(filter);
    return lines;
}

// A connection the engine weighs, in the words describe() uses: its layer,
// then "loopback", "luid=", the protocol, "local_port=", "to=",
// "remote_port=" and "by=" (the sending service) where they apply. An ICMP
// message is written by its "type=" and "code=", and seen as the engine
// sees it: the type in the local port, the code in the remote port.
struct Connection {
    QString layer;
    // One value for each key, and a key written twice keeps the last one. A bare word such as
    // "loopback" is stored with an empty value.
    std::map<QString, QString> facts;

    // Takes "connect v6 luid=7 icmpv6 type=135 code=0 to=fe80::1" apart into the layer "connect
    // v6" and the facts luid 7, icmpv6 (empty), local_port 135, remote_port 0 and to fe80::1. The
    // first two words have to be the layer, while the rest may come in any order.
    explicit Connection(const QString &text)
    {
        const QStringList words = text.split(u' ');
        layer = words.mid(0, 2).join(u' ');
        for (const QString &word : words.mid(2)) {
            const qsizetype equals = word.indexOf(u'=');
            QString key = equals < 0 ? word : word.left(equals);
            if (key == "type")
                key = "local_port";
            else if (key == "code")
                key = "remote_port";
            // Cuts at the first equals sign, so a value may hold more of them. Type and code have
            // been renamed by now, so a connection that gave both a type and a local_port would
            // keep whichever came last.
            facts[key] = equals < 0 ? QString() : word.mid(equals + 1);
        }
    }
    bool has(const QString &key, const QString &value = {}) const
    {
        const auto found = facts.find(key);
        return found != facts.end() && found->second == value;
    }
};

// Every condition of the filter has to hold, and facts the filter does not mention are ignored.
// The comparison goes through the text of describe(), so both sides see an ICMP message in the
// same fields. A filter with "by=" fails for a connection that names no service, which is how the
// tables stand for some other program.
bool matches(const wfprules::Filter &filter, const Connection &connection)
{
    const QStringList filterWords = describe(filter).split(u' ');
    if (QString::fromStdString(wfprules::layerName(filter.layer)) != connection.layer)
        return false;
    // Skips the two words of the layer, compared just above, and the action, which has no part in
    // whether the filter matches.
    for (const QString &word : filterWords.mid(3)) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals < 0) {
            if (!connection.has(word))
                return false;
            continue;
        }
        const QString key = word.left(equals);
        const QString value = word.mid(equals + 1);
        if (key == "to" && value.contains(u'/')) {
            const auto found = connection.facts.find(key);
            if (found == connection.facts.end()
                || !QHostAddress(found->second).isInSubnet(QHostAddress::parseSubnet(value)))
                return false;
        } else if (!connection.has(key, value)) {
            return false;
        }
    }
    return true;
}

// What the engine decides within our sublayer: the heaviest filter that
// matches, and a permit where none does.
bool passes(const std::vector<wfprules::Filter> &filters, const Connection &connection)
{
    // Stays null until something matches. The comparison of weights is strict, so of two matching
    // filters with equal weight the one earlier in the list remains decisive.
    const wfprules::Filter *decisive = nullptr;
    for (const wfprules::Filter &filter : filters) {
        if (matches(filter, connection) && (!decisive || filter.weight > decisive->weight))
            decisive = &filter;
    }
    // With no match the answer is a permit, so a row that expects a refusal proves that a block
    // really matched. In the basic set that is the block without conditions on the connection's
    // layer.
    return !decisive || decisive->action == wfprules::Action::permit;
}

} // namespace

// Qt Test runs each private slot. A slot whose name ends in _data fills the table for the slot
// without that ending, which then runs once for each row; the slots without such a partner run
// once. Column names are looked up as text at run time, so the name in addColumn, its type and the
// QFETCH in the partner must be changed together.
class TestServiceRules : public QObject
{
    Q_OBJECT
private slots:
    // Two separate questions about each name: whether the service takes it, and whether Windows
    // would read it as a device. No device name is taken, but a refused name need not be a device:
    // COM10, a leading or trailing dot, wg0 and "brontavia" are refused on other grounds. The
    // device rows show that case, an extension and a space before the dot make no difference, as
    // in "con .x".
    void tunnelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("device");
        QTest::addRow("ours") << "Brontavia" << true << false;
        QTest::addRow("NUL") << "NUL" << false << true;
        QTest::addRow("Com1") << "Com1" << false << true;
        QTest::addRow("LPT9.x") << "LPT9.x" << false << true;
        QTest::addRow("con with a space") << "con .x" << false << true;
        QTest::addRow("COM10 is a file") << "COM10" << false << false;
        QTest::addRow("leading dot") << ".a" << false << false;
        QTest::addRow("trailing dot") << "a." << false << false;
        QTest::addRow("another tunnel") << "wg0" << false << false;
        QTest::addRow("ours in other case") << "brontavia" << false << false;
    }
    void tunnelNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QFETCH(bool, device);
        QCOMPARE(tunnel::windowsTunnelName(name.toStdString()).ok(), taken);
        QCOMPARE(tunnel::windowsDeviceName(name.toStdString()), device);
    }

    void windowsConfigurations_data()
    {
        QTest::addColumn<QString>("interfaceExtra");
        // For a refused row this is the message in short. The test looks for its first word alone,
        // so "Table = off" and "Table = 1234" both check that the error mentions "Table".
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addRow("plain") << "" << "";
        QTest::addRow("DNS addresses") << "DNS = 10.78.0.1, fd00::1\n" << "";
        QTest::addRow("Table auto") << "Table = auto\n" << "";
        QTest::addRow("Table off") << "Table = off\n" << "Table = off";
        QTest::addRow("Table number") << "Table = 1234\n" << "Table = 1234";
        QTest::addRow("DNS search name") << "DNS = 10.78.0.1, corp.example\n" << "DNS corp.example";
        // A hook is refused by the Windows check too, although nothing about it is special to
        // Windows. The rows for Table and for DNS names cover what this check looks at in
        // addition.
        QTest::addRow("a hook, as everywhere") << "PostUp = calc.exe\n" << "PostUp is not allowed";
    }
    void windowsConfigurations()
    {
        QFETCH(QString, interfaceExtra);
        QFETCH(QString, refusal);
        // The check takes the whole configuration as text and gives back either a configuration,
        // read through *checked below, or an error. Each row differs from the plain one by a
        // single line of the [Interface] section, so a refusal can be put down to that line.
        const auto checked = tunnel::checkedWindowsConfiguration(tunnelConfig(interfaceExtra).toStdString());
        if (refusal.isEmpty()) {
            QVERIFY2(checked.ok(), checked.error().c_str());
            // What the Windows check hands back is put through the general check as well, so the
            // result of the first must remain a configuration the second accepts.
            QVERIFY(tunnel::checkedConfiguration(*checked).ok());
        } else {
            QVERIFY(!checked.ok());
            // The row's word must occur somewhere in the error, while the next check fixes how the
            // error begins. Because that fixed beginning contains none of the words in the table,
            // the word has to come from the specific part of the message.
            QVERIFY2(QString::fromStdString(checked.error()).contains(refusal.split(u' ').first()),
                     checked.error().c_str());
            QVERIFY(QString::fromStdString(checked.error()).startsWith("refused WireGuard configuration: "));
        }
    }

    // Each line of output is a peer's key, a tab and the time in seconds. The answer is the
    // largest time of all peers, and one malformed line spoils the whole output: a good first line
    // followed by a warning gives -1, not the time of the first line.
    void wgShowHandshakes_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qlonglong>("newest"); // -1: no answer
        // Both samples have the form of a real key, because the form is checked: the row with
        // "peer" in this place has a valid tab and time and is still refused.
        const QString a = QStringLiteral("xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=");
        const QString b = QStringLiteral("yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=");
        QTest::addRow("one peer") << a + "\t1765000000\n" << 1765000000LL;
        // The newer time stands in the second line, so reading the first peer alone would give
        // 1765000000 and fail. The carriage return before each line end must not count as part of
        // the number.
        QTest::addRow("the newest of two, CRLF") << a + "\t1765000000\r\n" + b + "\t1765000100\r\n" << 1765000100LL;
        // Zero is an answer of its own: the peer is there and has had no handshake yet. It must
        // not fall together with -1, which stands for output that could not be read.
        QTest::addRow("before the first") << a + "\t0\n" << 0LL;
        QTest::addRow("an error") << "Unable to access interface: No such file\n" << -1LL;
        QTest::addRow("nothing") << "" << -1LL;
        QTest::addRow("not a number") << a + "\t17x\n" << -1LL;
        // An answer that cannot be read whole is not read at all.
        QTest::addRow("a line that is not a peer's") << a + "\t1765000000\nwarning: something\n" << -1LL;
        QTest::addRow("not a key") << "peer\t1765000000\n" << -1LL;
        QTest::addRow("no seconds") << a + "\t\n" << -1LL;
        QTest::addRow("negative") << a + "\t-5\n" << -1LL;
        QTest::addRow("no tab") << a + " 100\n" << -1LL;
    }
    void wgShowHandshakes()
    {
        QFETCH(QString, output);
        QFETCH(qlonglong, newest);
        // -1 can stand for "no answer" because a negative time is itself refused, as the row with
        // -5 shows, so no readable output can produce it.
        QCOMPARE(handshake::newest(output.toStdString()).value_or(-1), newest);
    }

    // Each row is one caller, one command and the account that raised the running tunnel. Rows
    // come in near pairs that differ in one fact: user B at the console may not take down A's
    // tunnel, while the same B as an administrator may, even away from the console.
    void whoMayDoWhat_data()
    {
        QTest::addColumn<tunnel::Command>("command");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("atConsole");
        QTest::addColumn<QString>("owner"); // empty: no tunnel up
        QTest::addColumn<bool>("allowed");
        using C = tunnel::Command;
        const QString a = QString::fromStdString(kUserA);
        const QString b = QString::fromStdString(kUserB);
        QTest::addRow("console user raises") << C::up << a << false << true << "" << true;
        QTest::addRow("owner takes down") << C::down << a << false << true << a << true;
        QTest::addRow("owner switches the kill switch") << C::killSwitchOff << a << false << true << a << true;
        QTest::addRow("another console user takes down") << C::down << b << false << true << a << false;
        QTest::addRow("another console user replaces") << C::up << b << false << true << a << false;
        QTest::addRow("another user cleans up") << C::cleanup << b << false << true << a << false;
        QTest::addRow("another user opens the switch") << C::killSwitchOff << b << false << true << a << false;
        // Asking for the status changes nothing, so it is open to a user who does not own the
        // tunnel. Being at the console still counts: the inactive user further down is refused the
        // same command.
        QTest::addRow("another user asks the status") << C::status << b << false << true << a << true;
        QTest::addRow("administrator takes down") << C::down << b << true << false << a << true;
        // Owning the tunnel is not enough. This is the same caller and command as in "owner takes
        // down", with atConsole turned to false, and the answer turns with it.
        QTest::addRow("owner switched away") << C::down << a << false << false << a << false;
        QTest::addRow("inactive user asks the status") << C::status << b << false << false << "" << false;
        // An empty identifier is refused although the caller is both administrator and at the
        // console, so neither of these can make up for an account that is not known.
        QTest::addRow("no account") << C::status << "" << true << true << "" << false;
    }
    void whoMayDoWhat()
    {
        QFETCH(tunnel::Command, command);
        QFETCH(QString, sid);
        QFETCH(bool, administrator);
        QFETCH(bool, atConsole);
        QFETCH(QString, owner);
        QFETCH(bool, allowed);
        // An empty owner becomes an absent optional below and not an account with an empty
        // identifier, since "no tunnel is up" and "owned by nobody known" are different inputs to
        // the rule.
        const service::Caller caller{service::Account::ofSid(sid.toStdString()), administrator, atConsole};
        const std::optional<service::Account> recorded =
            owner.isEmpty() ? std::nullopt : std::optional(service::Account::ofSid(owner.toStdString()));
        // The pipe's gate, then the rule the policy applies.
        const auto called = callerrules::mayCall(caller);
        // The second rule is asked even when the first has refused, and the row counts as allowed
        // when both agree. On a mismatch the message gives the refusal of the first rule if there
        // is one, otherwise what the second one said.
        const auto verdict = callerrules::mayAct(command, caller, recorded);
        QVERIFY2((called.ok() && verdict.ok()) == allowed,
                 called.ok() ? (verdict.ok() ? "allowed" : verdict.error().text.c_str()) : called.error().c_str());
    }

    // The Windows pipe's turns. One line fills and the next of it waits,
    // then takes the turn its predecessor gives up; past its waiting room
    // it is hung up on. Meanwhile another line (the same account elevated,
    // another session, the console user while refused callers flood) is
    // served at once; refused callers never wait.
    void callerTurns()
    {
        using callerturns::Turn;
        callerturns::Turns<int> turns;
        // A line is told apart by all its parts: accepted or refused, account, session and
        // elevation. The next two differ from this one in a single part, which is enough to give
        // them turns of their own while this line is full.
        const callerturns::Line window{true, kUserA, 1, false};
        const callerturns::Line elevated{true, kUserA, 1, true};
        const callerturns::Line otherSession{true, kUserA, 2, false};
        const callerturns::Line refused{false, kUserB, 3, false};
        // Raised before each use, so the first connection is 1. The window's line takes the first
        // numbers: 1 to kAtOnce are served and kAtOnce + 1 is the first to wait, which is where
        // the numbers expected from next() below come from.
        int connection = 0;
        for (size_t i = 0; i < callerturns::kAtOnce; ++i)
            QCOMPARE(turns.take(window, ++connection), Turn::now);
        for (size_t i = 0; i < callerturns::kWaiting; ++i)
            QCOMPARE(turns.take(window, ++connection), Turn::waiting);
        QCOMPARE(turns.take(window, ++connection), Turn::never);
        for (size_t i = 0; i < callerturns::kRefusedAtOnce; ++i)
            QCOMPARE(turns.take(refused, ++connection), Turn::now);
        QCOMPARE(turns.take(refused, ++connection), Turn::never);
        // This refused caller has another account and session than those before it and still gets
        // no turn, so refused callers share one allowance. With an allowance for each line, this
        // one would have been served.
        QCOMPARE(turns.take(callerturns::Line{false, kUserA, 1, false}, ++connection), Turn::never);
        QCOMPARE(turns.take(elevated, ++connection), Turn::now);
        QCOMPARE(turns.take(otherSession, ++connection), Turn::now);
        // Counts the callers being served and leaves out those who wait. The 2 are the one
        // elevated caller and the one from the other session.
        QCOMPARE(turns.serving(), callerturns::kAtOnce + callerturns::kRefusedAtOnce + 2);
        // The first waiting caller of the window's line is next, in order.
        QCOMPARE(turns.next(window), std::optional<int>(int(callerturns::kAtOnce) + 1));
        // next() ends one turn of the line and gives it to the caller who has waited longest, so
        // each of these two calls leaves the number being served unchanged and makes the waiting
        // room one shorter.
        QCOMPARE(turns.next(window), std::optional<int>(int(callerturns::kAtOnce) + 2));
        // Nobody waits in this line, so its one turn is simply given up, and the take() that
        // follows finds room again.
        QCOMPARE(turns.next(elevated), std::nullopt);
        QCOMPARE(turns.take(elevated, ++connection), Turn::now);
        // At the stop the rest of the waiting are handed back to hang up on.
        QCOMPARE(turns.closeWaiting().size(), callerturns::kWaiting - 2);
        // With the waiting room emptied, this call frees a turn and nobody moves up. That is the 1
        // taken from kAtOnce in the next check; the elevated line is back to one turn, so the 2
        // still holds.
        QCOMPARE(turns.next(window), std::nullopt);
        QCOMPARE(turns.serving(), callerturns::kAtOnce - 1 + callerturns::kRefusedAtOnce + 2);
        // Emptying the waiting room does not close the line: the turn freed just above can be
        // taken at once.
        QCOMPARE(turns.take(window, ++connection), Turn::now);
    }

    void installFolderTrust_data()
    {
        // The number picks a case of the switch in installFolderTrust, and 0 has no case and
        // leaves the folder as programFiles() gives it. Rows need not be in the order of the
        // numbers, but a new row needs a case of its own or it will test the unchanged folder.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("refusal"); // empty: trusted
        QTest::addRow("Program Files") << 0 << "";
        QTest::addRow("owned by a user") << 1 << "owned by";
        QTest::addRow("Authenticated Users may modify (a folder on C:\\)") << 2 << "may be changed by S-1-5-11";
        QTest::addRow("Users may add files") << 3 << "may be changed by S-1-5-32-545";
        QTest::addRow("Everyone may change the access list") << 4 << "may be changed by S-1-1-0";
        QTest::addRow("no access list") << 5 << "no access list";
        // The entry names Users and the full set of rights and is accepted all the same, because a
        // deny entry takes rights away. The check must look at the kind of an entry before its
        // rights.
        QTest::addRow("a deny entry for Users") << 6 << "";
        // Carries the same rights as row 2 but applies to new content alone, so it has a message
        // of its own. Row 9 has the same form with rights to read and is accepted.
        QTest::addRow("Users may modify what is made in it") << 7 << "lets what is made in it be changed by S-1-5-32-545";
        QTest::addRow("Users may read what is made in it") << 9 << "";
        QTest::addRow("owned by whoever runs the check") << 8 << "owned by S-1-5-21-0-0-0-1000";
        QTest::addRow("owned by Wine's one user, under Wine") << 10 << "";
    }
    void installFolderTrust()
    {
        QFETCH(int, change);
        QFETCH(QString, refusal);
        trustrules::Security security = programFiles();
        switch (change) {
        case 1: security.owner = kUserA; break;
        case 2: security.aces.push_back({true, kAuthenticatedUsers, 0x1301bf, false}); break;
        // One right is enough for a refusal: this entry has the single bit 0x2, and the one for
        // Everyone below has the single bit 0x40000.
        case 3: security.aces.push_back({true, kUsers, 0x2, false}); break;
        case 4: security.aces.push_back({true, kEveryone, 0x40000, false}); break;
        case 5: security.hasAccessList = false; security.aces.clear(); break;
        // On Windows an object without an access list is open to everyone, whereas one with an
        // empty list is open to nobody. The flag tells the two apart, since the vector of entries
        // is empty in both.
        case 6: security.aces.push_back({false, kUsers, 0x1f01ff, false}); break;
        case 7: security.aces.push_back({true, kUsers, 0x1301bf, true}); break;
        case 8: security.owner = "S-1-5-21-0-0-0-1000"; break;
        case 9: security.aces.push_back({true, kUsers, 0x1200a9, true}); break;
        case 10: security.owner = "S-1-5-21-0-0-0-1000"; break;
        }
        // Changes 8 and 10 give the folder the same owner and differ in the last argument alone.
        // With an empty string that owner is refused, and with the owner's own identifier it is
        // accepted, so the exception depends on what the calling code passes and not on the
        // folder.
        const auto verdict =
            trustrules::onlyAdministratorsMayChange(security, "C:\\Brontavia", change == 10 ? "S-1-5-21-0-0-0-1000" : "");
        if (refusal.isEmpty()) {
            QVERIFY2(verdict.ok(), verdict.error().c_str());
        } else {
            QVERIFY(!verdict.ok());
            QVERIFY2(QString::fromStdString(verdict.error()).contains(refusal), verdict.error().c_str());
        }
    }

    // WinVerifyTrust's answers about wireguard.exe or wg.exe: only a
    // signature that verifies lets the service run it; a revocation server
    // out of reach sends it back for a check without revocation, and a
    // revoked certificate never does.
    void signatureVerdicts_data()
    {
        // The refusal is a part of the expected message. Statuses with a known meaning get words
        // of their own, and the others fall back to "does not verify" with the status in
        // hexadecimal, so that it can be looked up.
        QTest::addColumn<quint32>("status");
        QTest::addColumn<QString>("refusal"); // empty: runs
        QTest::addColumn<bool>("askAgain");
        QTest::addRow("verified") << 0u << "" << false;
        QTest::addRow("unsigned") << 0x800B0100u << "has no signature" << false;
        QTest::addRow("not a program it knows") << 0x800B0003u << "has no signature" << false;
        QTest::addRow("changed after signing") << 0x80096010u << "was changed after it was signed" << false;
        // Must not be asked again: a second check without revocation would no longer see the one
        // thing that is wrong with this certificate. The status is close to 0x800B010E, which does
        // lead to a second check, so a test by range would mix them up.
        QTest::addRow("revoked") << 0x800B010Cu << "revoked certificate" << false;
        QTest::addRow("distrusted publisher") << 0x800B0111u << "distrusts" << false;
        QTest::addRow("self-made certificate") << 0x800B0109u << "no trusted authority" << false;
        QTest::addRow("expired, no time stamp") << 0x800B0101u << "expired" << false;
        QTest::addRow("a certificate for web servers") << 0x800B0110u << "not meant for code" << false;
        QTest::addRow("revocation server offline") << 0x80092013u << "does not verify (WinVerifyTrust 0x80092013)"
                                                   << true;
        QTest::addRow("revocation failed") << 0x800B010Eu << "does not verify" << true;
        QTest::addRow("no revocation answer") << 0x80092012u << "does not verify" << true;
        QTest::addRow("anything else") << 0x80070005u << "does not verify (WinVerifyTrust 0x80070005)" << false;
    }
    void signatureVerdicts()
    {
        QFETCH(quint32, status);
        QFETCH(QString, refusal);
        QFETCH(bool, askAgain);
        // The two answers are independent. All rows that ask for another check are also refused by
        // judge(), so a status that calls for a second check never counts as a pass by itself.
        QCOMPARE(signaturerules::needsRetryWithoutRevocation(status), askAgain);
        const auto verdict = signaturerules::judge(status, "C:\\Program Files\\WireGuard\\wg.exe");
        if (refusal.isEmpty()) {
            QVERIFY2(verdict.ok(), verdict.error().c_str());
        } else {
            QVERIFY(!verdict.ok());
            // The message has to begin with the path it was given, since more than one program is
            // judged in this way and the reader must see which one was refused.
            QVERIFY2(QString::fromStdString(verdict.error()).startsWith("C:\\Program Files\\WireGuard\\wg.exe"),
                     verdict.error().c_str());
            QVERIFY2(QString::fromStdString(verdict.error()).contains(refusal), verdict.error().c_str());
        }
    }

    // The Windows kill switch's filters, as the service installs them. What
    // is always there: a block on every layer, and the same few things as on
    // Linux let past it (loopback; DHCP from the DHCP client service; IPv6
    // discovery with the link alone).
    void windowsKillSwitchAlways()
    {
        // Empty inputs mean no tunnel interface, endpoint, agent or setting. The tests below take
        // this same set away from theirs to see what an input adds.
        const QStringList lines = describeAll(wfprules::killSwitchFilters({}));
        for (const char *layer : {"connect v4", "connect v6", "accept v4", "accept v6"}) {
            // contains() compares whole entries, so "connect v4 block" stands for a block with no
            // condition after it, one that matches everything on its layer. With passes()
            // permitting where nothing matches, a layer without this line would be open.
            QVERIFY(lines.contains(QStringLiteral("%1 block").arg(layer)));
            QVERIFY(lines.contains(QStringLiteral("%1 permit loopback").arg(layer)));
        }
        // These lines are samples of the DHCP and discovery filters, and the count below holds the
        // whole set: a block and a loopback permit on each of 4 layers make 8, and 4 and 12 more
        // bring it to 24. A filter added to the basic set has to be added to that sum.
        QVERIFY(lines.contains("connect v4 permit udp local_port=68 remote_port=67 by=Dhcp"));
        QVERIFY(lines.contains("accept v4 permit udp local_port=68 remote_port=67 by=Dhcp"));
        QVERIFY(lines.contains("connect v6 permit udp local_port=546 remote_port=547 by=Dhcp"));
        // For this message "local_port=135" is the type and "remote_port=0" the code. Both have to
        // appear as conditions; without the second, a message of this type with any code would
        // pass.
        QVERIFY(lines.contains("connect v6 permit icmpv6 local_port=135 to=ff02::/16 remote_port=0"));
        QVERIFY(lines.contains("accept v6 permit icmpv6 local_port=134 to=fe80::/10 remote_port=0"));
        // Nothing else, and no permit without a condition.
        QCOMPARE(lines.size(), 8 + 4 + 12);
        // A line that ends in "permit" has no condition behind it and would let a whole layer
        // through.
        QVERIFY(!lines.filter(QRegularExpression("permit$")).size());
        // Every block weighs 0 and every permit more, so in the basic set a matching permit wins
        // wherever it stands in the list.
        for (const wfprules::Filter &filter : wfprules::killSwitchFilters({}))
            QVERIFY(filter.action == wfprules::Action::block ? filter.weight == 0 : filter.weight > 0);
    }

    // What the tunnel adds to that, as it comes and goes.
    void windowsKillSwitchForTheTunnel_data()
    {
        QTest::addColumn<QString>("luid");      // the tunnel's interface, or ""
        QTest::addColumn<QString>("endpoint");  // or ""
        QTest::addColumn<QString>("agent");     // or ""
        // The lines are compared in order, so they must be listed as the rules build them: the
        // tunnel's interface first, then its endpoint.
        QTest::addColumn<QStringList>("added"); // beyond what is always there
        QTest::addRow("before the tunnel exists")
            << "" << "198.51.100.7:51820" << ""
            << QStringList{"connect v4 permit udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia",
                           "accept v4 permit udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia"};
        // The interface opens all four layers, for both address families, while the endpoint adds
        // filters for its own family alone: two for IPv4 here, two for IPv6 in the next row. The
        // endpoint is also tied to UDP, its port and the tunnel's service.
        QTest::addRow("the tunnel up")
            << "2c000000000001" << "198.51.100.7:51820" << ""
            << QStringList{"connect v4 permit luid=2c000000000001", "connect v6 permit luid=2c000000000001",
                           "accept v4 permit luid=2c000000000001", "accept v6 permit luid=2c000000000001",
                           "connect v4 permit udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia",
                           "accept v4 permit udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia"};
        QTest::addRow("an IPv6 endpoint")
            << "" << "[2001:db8::7]:443" << ""
            << QStringList{"connect v6 permit udp to=2001:db8::7 remote_port=443 by=WireGuardTunnel$Brontavia",
                           "accept v6 permit udp to=2001:db8::7 remote_port=443 by=WireGuardTunnel$Brontavia"};
        // The agent gets a single filter, outgoing TCP to its address and port, with no service
        // named. Without a tunnel interface or an endpoint nothing else is added.
        QTest::addRow("a location change: the next agent alone")
            << "" << "" << "203.0.113.5:5000" << QStringList{"connect v4 permit tcp to=203.0.113.5 remote_port=5000"};
    }
    void windowsKillSwitchForTheTunnel()
    {
        QFETCH(QString, luid);
        QFETCH(QString, endpoint);
        QFETCH(QString, agent);
        QFETCH(QStringList, added);
        wfprules::Inputs inputs;
        // Read as hexadecimal, the form in which describe() writes it back, so the row's text and
        // the expected lines can be compared directly. An empty column leaves the input unset,
        // which is different from an interface numbered 0.
        if (!luid.isEmpty())
            inputs.tunnelLuid = luid.toULongLong(nullptr, 16);
        // The result is dereferenced without a check, so each address in the table must be well
        // formed, with an IPv6 address in brackets before its port.
        if (!endpoint.isEmpty())
            inputs.endpoints.push_back(*tunnel::parseAddressPort(endpoint.toStdString()));
        if (!agent.isEmpty())
            inputs.agents.push_back(*tunnel::parseAddressPort(agent.toStdString()));
        QStringList lines = describeAll(wfprules::killSwitchFilters(inputs));
        // Takes out one line for each basic filter and keeps the order of the rest. If an input
        // added a second copy of a basic filter, that copy would stay in the list and fail the
        // comparison.
        for (const QString &always : describeAll(wfprules::killSwitchFilters({})))
            lines.removeOne(always);
        QCOMPARE(lines, added);
    }

    // The fingerprint the service leaves on its filters: a service whose
    // rules differ in anything the engine matches on must not take an
    // earlier version's filters for its own (it would keep them, and with
    // them whatever they got wrong). Each row changes one thing in one
    // filter of the sample set.
    void windowsKillSwitchFingerprint_data()
    {
        QTest::addColumn<int>("change");
        QTest::addRow("the ICMP type moved to the code") << 0;
        QTest::addRow("another ICMP code") << 1;
        QTest::addRow("a permit turned into a block") << 2;
        QTest::addRow("another weight") << 3;
        QTest::addRow("another layer") << 4;
        QTest::addRow("another service account") << 5;
        QTest::addRow("another prefix") << 6;
        QTest::addRow("a filter fewer") << 7;
        QTest::addRow("local and remote port swapped") << 8;
    }
    void windowsKillSwitchFingerprint()
    {
        QFETCH(int, change);
        const std::vector<wfprules::Filter> rules = wfprules::killSwitchFilters({});
        std::vector<wfprules::Filter> changed = rules;
        // Row 7 removes a filter and has no need to search for one, so it starts as found. The
        // other rows set this through find().
        bool found = change == 7;
        // Returns a reference into the changed copy, so an assignment to the result edits the set
        // itself. It picks the first filter whose description contains the text. If there is none
        // it returns the first filter of all, just to have something to refer to, and the check on
        // found fails the row afterwards.
        const auto find = [&changed, &found](const char *what) -> wfprules::Filter & {
            for (wfprules::Filter &filter : changed) {
                if (describe(filter).contains(QLatin1String(what))) {
                    found = true;
                    return filter;
                }
            }
            return changed.front();
        };
        // The same rules built a second time must give the same fingerprint. Without that, the
        // difference checked at the end would show nothing, and the service could not recognise
        // its own filters.
        QCOMPARE(wfprules::fingerprint(rules), wfprules::fingerprint(wfprules::killSwitchFilters({})));
        switch (change) {
        case 0: {
            wfprules::Match &m = find("icmpv6 local_port=135").match;
            // Type 135 and code 0 change places, so the description goes from "local_port=135
            // remote_port=0" to "local_port=0 remote_port=135". The numbers are the same as
            // before, so the fingerprint must depend on which field each one is in.
            std::swap(m.icmpType, m.icmpCode);
            break;
        }
        case 1: find("icmpv6 local_port=135").match.icmpCode = 1; break;
        case 2: find("permit loopback").action = wfprules::Action::block; break;
        case 3: find("permit loopback").weight = 14; break;
        // Names the layer in full, because "permit loopback" alone could find a filter that is on
        // another layer, even the one it is to be moved to.
        case 4: find("connect v4 permit loopback").layer = wfprules::Layer::acceptV4; break;
        case 5: find("by=Dhcp").match.service = "Dnscache"; break;
        case 6: find("to=ff02::/16").match.remoteAddress = "ff02::/8"; break;
        case 7: changed.pop_back(); break;
        case 8: {
            // The space after 68 ends the number, so a port that merely begins with these digits
            // is not taken. The swap then gives local port 67 and remote port 68.
            wfprules::Match &m = find("local_port=68 ").match;
            std::swap(m.localPort, m.remotePort);
            break;
        }
        }
        QVERIFY2(found, "no filter of the sample set to change");
        // Makes sure the row really altered something. If a rule came to have the value a row
        // sets, such as the weight 14, this check would fail here, and the fingerprint would not
        // be blamed for it.
        QVERIFY(changed != rules);
        QVERIFY(wfprules::fingerprint(changed) != wfprules::fingerprint(rules));
    }

    // What passes, connection by connection, as the engine weighs the
    // filters: the same table as the Linux rules' (ARCHITECTURE.md).
    void windowsKillSwitchVerdicts_data()
    {
        QTest::addColumn<bool>("changing");   // a location change, no tunnel
        QTest::addColumn<QString>("connection");
        QTest::addColumn<bool>("passes");
        // The name goes through "%s" because addRow takes a format string, and a percent sign in a
        // name would otherwise be read as part of it.
        const auto row = [](const char *name, bool changing, const char *connection, bool passes) {
            QTest::addRow("%s", name) << changing << QString::fromLatin1(connection) << passes;
        };
        row("loopback", false, "connect v4 loopback tcp to=127.0.0.1 remote_port=8080", true);
        // 2c is the tunnel's interface, as the test sets it below, and 7 stands for some other
        // one. This row and "a browser outside the tunnel" differ in nothing else.
        row("any program through the tunnel", false, "connect v4 luid=2c tcp to=93.184.216.34 remote_port=443", true);
        row("IPv6 through the tunnel", false, "connect v6 luid=2c tcp to=2001:db8::80 remote_port=443", true);
        // On the accept layers "to=" is still the remote address, so here it is the side that
        // connects to this machine, and remote_port is that side's port.
        row("an answer through the tunnel", false, "accept v4 luid=2c tcp to=10.78.0.1 remote_port=22", true);
        row("a browser outside the tunnel", false, "connect v4 luid=7 tcp to=93.184.216.34 remote_port=443", false);
        row("DNS to the LAN's resolver", false, "connect v4 luid=7 udp to=192.168.1.1 remote_port=53 by=Dnscache", false);
        row("WireGuard to its endpoint", false,
            "connect v4 luid=7 udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia", true);
        // The same address, port and protocol as in the row above without "by=", so the service's
        // name is all that decides between them.
        row("another program to the endpoint", false, "connect v4 luid=7 udp to=198.51.100.7 remote_port=51820", false);
        row("WireGuard to another port of it", false,
            "connect v4 luid=7 udp to=198.51.100.7 remote_port=53 by=WireGuardTunnel$Brontavia", false);
        // The filter names the ports and the service but no address, so the broadcast address used
        // before there is a lease passes as any other would.
        row("DHCP from the DHCP client", false, "connect v4 luid=7 udp local_port=68 to=255.255.255.255 remote_port=67 by=Dhcp",
            true);
        row("DHCP's ports from another program", false, "connect v4 luid=7 udp local_port=68 to=192.168.1.1 remote_port=67",
            false);
        row("DHCPv6 from the DHCP client", false, "connect v6 luid=7 udp local_port=546 to=ff02::1:2 remote_port=547 by=Dhcp",
            true);
        // IPv6 discovery: an IPv6-only network keeps its router and
        // neighbours only if these pass by their type.
        row("router solicitation to the routers", false, "connect v6 luid=7 icmpv6 type=133 code=0 to=ff02::2", true);
        row("router advertisement from the link", false, "accept v6 luid=7 icmpv6 type=134 code=0 to=fe80::1", true);
        row("neighbour solicitation to the link", false,
            "connect v6 luid=7 icmpv6 type=135 code=0 to=ff02::1:ff00:1", true);
        row("neighbour advertisement to a neighbour", false, "connect v6 luid=7 icmpv6 type=136 code=0 to=fe80::1",
            true);
        row("neighbour solicitation from a neighbour", false, "accept v6 luid=7 icmpv6 type=135 code=0 to=fe80::1",
            true);
        // 2001:db8::1 lies neither in fe80::/10 nor in ff02::/16, so the right type and code do
        // not help: the address has to belong to the link.
        row("neighbour solicitation to a global address", false,
            "connect v6 luid=7 icmpv6 type=135 code=0 to=2001:db8::1", false);
        row("router advertisement from a global address", false,
            "accept v6 luid=7 icmpv6 type=134 code=0 to=2001:db8::1", false);
        row("neighbour solicitation with a code other than 0", false,
            "connect v6 luid=7 icmpv6 type=135 code=1 to=fe80::1", false);
        row("an echo to the link", false, "connect v6 luid=7 icmpv6 type=128 code=0 to=fe80::1", false);
        // UDP with local port 135 and remote port 0 has the same numbers in the same fields as a
        // neighbour solicitation. The protocol is what keeps it out, so the discovery filters must
        // always name it.
        row("UDP to the link from port 135", false, "connect v6 luid=7 udp local_port=135 to=fe80::1 remote_port=0",
            false);
        row("a connection from the LAN", false, "accept v4 luid=7 tcp to=192.168.1.20 remote_port=51000", false);
        row("the next host's agent during a change", true, "connect v4 luid=7 tcp to=203.0.113.5 remote_port=5000", true);
        row("another port of the next host", true, "connect v4 luid=7 tcp to=203.0.113.5 remote_port=443", false);
        // The filters are built from the inputs of the moment: a change gives the agent and no
        // endpoint, so the permit for the former endpoint is gone.
        row("the old endpoint during a change", true,
            "connect v4 luid=7 udp to=198.51.100.7 remote_port=51820 by=WireGuardTunnel$Brontavia", false);
    }
    void windowsKillSwitchVerdicts()
    {
        QFETCH(bool, changing);
        QFETCH(QString, connection);
        QFETCH(bool, passes);
        wfprules::Inputs inputs;
        // The two states exclude each other in this table. During a change the next agent is the
        // one input; otherwise there are a tunnel interface and an endpoint, and no agent.
        if (changing) {
            inputs.agents.push_back(*tunnel::parseAddressPort("203.0.113.5:5000"));
        } else {
            inputs.tunnelLuid = 0x2c;
            inputs.endpoints.push_back(*tunnel::parseAddressPort("198.51.100.7:51820"));
        }
        // The leading colons are needed because QFETCH has declared a local variable named passes,
        // which hides the function.
        QCOMPARE(::passes(wfprules::killSwitchFilters(inputs), Connection(connection)), passes);
    }

    // "Always require VPN" (no tunnel up: the service API and an agent of
    // the catalogue, by address and port, and DNS from the service's own
    // account) and "Allow local network" (the machine's own prefixes both
    // ways, broadcast and discovery, never a local resolver), weighed as the
    // engine weighs them. settings: "lockdown", "local", or both.
    void windowsSettingsVerdicts_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<bool>("passes");
        const auto row = [](const char *name, const char *settings, const char *connection, bool passes) {
            QTest::addRow("%s", name) << QString::fromLatin1(settings) << QString::fromLatin1(connection) << passes;
        };
        row("the service API", "lockdown", "connect v4 luid=7 tcp to=203.0.113.80 remote_port=443", true);
        // Passes for a program other than the service because the filter names the address and
        // port and no service. The lookup rows further down are the opposite case, where the
        // service decides.
        row("the service API from another program", "lockdown",
            "connect v4 luid=7 tcp to=203.0.113.80 remote_port=443 by=Dnscache", true);
        row("another port of the API's host", "lockdown", "connect v4 luid=7 tcp to=203.0.113.80 remote_port=80", false);
        row("UDP to the API's port", "lockdown", "connect v4 luid=7 udp to=203.0.113.80 remote_port=443", false);
        row("a catalogue host's agent", "lockdown", "connect v4 luid=7 tcp to=198.51.100.20 remote_port=5000", true);
        row("another address on the agents' port", "lockdown", "connect v4 luid=7 tcp to=198.51.100.21 remote_port=5000",
            false);
        // Differs from the next row in the service alone. The permit for port 53 names no address,
        // so the service may ask whichever resolver the network gives it.
        row("the service's own lookup", "lockdown",
            "connect v4 luid=7 udp to=192.168.1.1 remote_port=53 by=BrontaviaTunnel", true);
        row("the system's resolver", "lockdown", "connect v4 luid=7 udp to=192.168.1.1 remote_port=53 by=Dnscache", false);
        row("a browser", "lockdown", "connect v4 luid=7 tcp to=93.184.216.34 remote_port=443", false);
        row("DHCP still", "lockdown", "connect v4 luid=7 udp local_port=68 to=255.255.255.255 remote_port=67 by=Dhcp",
            true);
        row("the printer on the LAN", "local", "connect v4 luid=7 tcp to=192.168.1.20 remote_port=631", true);
        row("the LAN's NAS connecting in", "local", "accept v4 luid=7 tcp to=192.168.1.30 remote_port=51000", true);
        row("a link-local neighbour", "local", "connect v6 luid=7 tcp to=fe80::20 remote_port=8080", true);
        row("mDNS", "local", "connect v4 luid=7 udp to=224.0.0.251 remote_port=5353", true);
        row("mDNS over IPv6", "local", "connect v6 luid=7 udp to=ff02::fb remote_port=5353", true);
        row("SSDP", "local", "connect v4 luid=7 udp to=239.255.255.250 remote_port=1900", true);
        row("LLMNR", "local", "connect v6 luid=7 udp to=ff02::1:3 remote_port=5355", true);
        // The broadcast permit names no port, unlike the discovery groups, which are each tied to
        // one.
        row("broadcast", "local", "connect v4 luid=7 udp to=255.255.255.255 remote_port=9", true);
        // The port is that of mDNS but the group is not. Group and port are permitted as a pair,
        // so a known port does not open other groups.
        row("another multicast group", "local", "connect v4 luid=7 udp to=239.1.2.3 remote_port=5353", false);
        row("a private subnet the machine is not on", "local", "connect v4 luid=7 tcp to=192.168.2.20 remote_port=631",
            false);
        row("10/8 elsewhere", "local", "connect v4 luid=7 tcp to=10.1.2.3 remote_port=445", false);
        row("DNS to the LAN's resolver", "local", "connect v4 luid=7 udp to=192.168.1.1 remote_port=53 by=Dnscache",
            false);
        row("DNS over TCP to the LAN's resolver", "local", "connect v4 luid=7 tcp to=192.168.1.1 remote_port=53", false);
        // Here the block on port 53 matches as well, and the permit for the tunnel's interface has
        // to win over it. Together with the rows above this sets the order: the tunnel, then the
        // port 53 block, then the local prefixes.
        row("DNS through the tunnel", "local", "connect v4 luid=2c udp to=10.78.0.1 remote_port=53 by=Dnscache", true);
        // Three filters match beyond the basic block: the service's permit, the block on port 53
        // and the permit for the prefix. The service's permit must win over the block, which in
        // turn wins over the prefix.
        row("the service's lookup with both", "lockdown local",
            "connect v4 luid=7 udp to=192.168.1.1 remote_port=53 by=BrontaviaTunnel", true);
        row("the LAN with both", "lockdown local", "connect v4 luid=7 tcp to=192.168.1.20 remote_port=631", true);
        row("the internet with both", "lockdown local", "connect v4 luid=7 tcp to=93.184.216.34 remote_port=443", false);
    }
    void windowsSettingsVerdicts()
    {
        QFETCH(QString, settings);
        QFETCH(QString, connection);
        QFETCH(bool, passes);
        wfprules::Inputs inputs;
        // Looks for the word within the text, so "lockdown local" turns on both settings. Lockdown
        // is tested with no tunnel, and "local" alone with the tunnel up, which is why the
        // interface 2c has a meaning in the latter rows and not in the former.
        if (settings.contains("lockdown")) {
            inputs.services = {*tunnel::parseAddressPort("203.0.113.80:443"),
                               *tunnel::parseAddressPort("198.51.100.20:5000")};
            inputs.serviceLookups = true;
        } else {
            inputs.tunnelLuid = 0x2c;
            inputs.endpoints.push_back(*tunnel::parseAddressPort("198.51.100.7:51820"));
        }
        if (settings.contains("local")) {
            inputs.localNetwork = true;
            inputs.localPrefixes = {"192.168.1.0/24", "fe80::/64"};
        }
        QCOMPARE(::passes(wfprules::killSwitchFilters(inputs), Connection(connection)), passes);
    }

    // The rules as data: both platforms' rules come from the same rows, so
    // a row the description adds shows in each (the nft script in the Linux
    // suites, the filters here).
    void settingsRowsInTheFilters()
    {
        // Both settings at once, with one IPv4 service and one IPv4 prefix, so every family of
        // added rows appears and the list stays short. An IPv6 prefix would bring lines of its
        // own.
        wfprules::Inputs inputs;
        inputs.services = {*tunnel::parseAddressPort("203.0.113.80:443")};
        inputs.serviceLookups = true;
        inputs.localNetwork = true;
        inputs.localPrefixes = {"192.168.1.0/24"};
        QStringList lines = describeAll(wfprules::killSwitchFilters(inputs));
        for (const QString &always : describeAll(wfprules::killSwitchFilters({})))
            lines.removeOne(always);
        // In order: 1 line for the service, 4 for its lookups, 4 blocks on port 53, 2 for the
        // prefix, 1 for broadcast and 6 for discovery, 18 in all. The prefix is the one entry that
        // also opens an accept layer, so discovery and broadcast are let out but not in by these
        // rows.
        QCOMPARE(lines, (QStringList{"connect v4 permit tcp to=203.0.113.80 remote_port=443",
                                     "connect v4 permit udp remote_port=53 by=BrontaviaTunnel",
                                     "connect v6 permit udp remote_port=53 by=BrontaviaTunnel",
                                     "connect v4 permit tcp remote_port=53 by=BrontaviaTunnel",
                                     "connect v6 permit tcp remote_port=53 by=BrontaviaTunnel",
                                     "connect v4 block udp remote_port=53", "connect v6 block udp remote_port=53",
                                     "connect v4 block tcp remote_port=53", "connect v6 block tcp remote_port=53",
                                     "connect v4 permit to=192.168.1.0/24", "accept v4 permit to=192.168.1.0/24",
                                     "connect v4 permit udp to=255.255.255.255",
                                     "connect v4 permit udp to=224.0.0.251 remote_port=5353",
                                     "connect v6 permit udp to=ff02::fb remote_port=5353",
                                     "connect v4 permit udp to=239.255.255.250 remote_port=1900",
                                     "connect v6 permit udp to=ff02::c remote_port=1900",
                                     "connect v4 permit udp to=224.0.0.252 remote_port=5355",
                                     "connect v6 permit udp to=ff02::1:3 remote_port=5355"}));
    }
};

// The include that follows brings in the code moc generates for the class, which is needed here
// because the class with Q_OBJECT is defined in a source file and not in a header.
BRONTAVIA_GUILESS_TEST_MAIN(TestServiceRules)
#include "tst_service_rules.moc"
