// Provisioning on a host's VPS agent: the three registration operations
// against the demo agent, with its answers switched per case.
#include "support/connection_fixture.h"
#include "support/suite_main.h"

using testing_support::await;
using testing_support::ConnectionFixture;

namespace {
const QString kAgent = QStringLiteral("127.0.71.1");
const QString kUnreachable = QStringLiteral("http://127.0.71.99:5000"); // nothing listens there
const QString kPassword = QStringLiteral("s3cret-Pass!");

// Travels through the data table as a plain int and is cast back to Op in operations().
enum class Op { RegisterInVps, Ruinvps, RegisterIkev2 };
// Each value is its own bit, and the enum is unscoped so that flags join with | into the int
// column: ExistingIkev2 | ExistingWireguard gives 3. A new flag needs the next free bit, 64.
enum Setup : int {
    Plain = 0,
    ExistingWireguard = 1,
    ExistingIkev2 = 2,
    ErrorOnGenerate = 4,
    SuccessAsText = 8,
    Html = 16,
    Unreachable = 32,
};
} // namespace

// One fixture serves the whole run. init() resets it before each case and cleanup() finishes it
// afterwards; the agent itself is started once, in initTestCase().
class TestAgent : public QObject
{
    Q_OBJECT
private slots:
    // If the agent does not start, Qt Test runs none of the cases, so they may assume that
    // m_fx.agent is there.
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_fx.startAgent());
    }
    // Qt Test calls this before every data row, not just every function. operations() compares the
    // complete request list, so requests of an earlier row must be gone by then.
    void init() { m_fx.reset(); }
    void cleanup() { m_fx.finish(); }

    // Values are streamed in the order of the columns, and their types must match the columns
    // exactly, which is why the enums are cast to int.
    void operations_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("name"); // null: absent from the store
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("answer");
        // An empty list means that nothing reached the agent, either because the operation refused
        // its input or because the address was unreachable.
        QTest::addColumn<QStringList>("requests"); // in order
        // Matched as a substring, so a row can stop at a fixed prefix such as "Error registering
        // OpenVPN: " and leave out the text that follows it.
        QTest::addColumn<QString>("logLine");

        // A default-constructed QString is null, while "" in a row becomes an empty string that is
        // not null. operations() relies on that difference to tell an absent name from an empty
        // one.
        const QString none;
        const QString alice = QStringLiteral("alice");
        const auto vps = int(Op::RegisterInVps), ruin = int(Op::Ruinvps), ike = int(Op::RegisterIkev2);
        const QStringList fresh{"POST /api/clients/generate", "POST /api/openvpn/clients/alice_windows"};

        QTest::addRow("vps: fresh user") << vps << alice << kPassword << int(Plain) << true << fresh
                                         << "OpenVPN Registration Response: HTTP 200, "; // never the body
        QTest::addRow("vps: name absent") << vps << none << kPassword << int(Plain) << false << QStringList()
                                          << "❌ Name or password is missing";
        QTest::addRow("vps: password absent") << vps << alice << none << int(Plain) << false << QStringList()
                                              << "❌ Name or password is missing";
        // An empty name counts as present here, and the client is then called just "_windows". The
        // ruinvps row with the same name expects a refusal instead.
        QTest::addRow("vps: empty name registers _windows")
            << vps << "" << kPassword << int(Plain) << true
            << QStringList{"POST /api/clients/generate", "POST /api/openvpn/clients/_windows"} << "WireGuard Registration Response: ";
        // For this operation true does not mean that the agent accepted anything: no request
        // arrives and the answer is still true. In these rows only an absent name or password
        // gives false.
        QTest::addRow("vps: both requests fail, still true") << vps << alice << kPassword << int(Unreachable) << true
                                                             << QStringList() << "Error registering OpenVPN: ";

        const QStringList both{"POST /api/ikev2/clients/generate", "POST /api/clients/generate"};
        QTest::addRow("ruinvps: fresh user") << ruin << alice << kPassword << int(Plain) << true << both
                                             << "Registering user in VPS at http://127.0.71.1:5000";
        QTest::addRow("ruinvps: name absent") << ruin << none << kPassword << int(Plain) << false << QStringList()
                                              << "❌ Name is missing";
        QTest::addRow("ruinvps: empty name") << ruin << "" << kPassword << int(Plain) << false << QStringList()
                                             << "❌ Name is missing";
        // Both clients exist (setup 3), yet only the IKEv2 one is deleted and generated again.
        // That makes four requests in all, and the answer is true despite the WireGuard error.
        QTest::addRow("ruinvps: IKEv2 error, deleted and recreated; WireGuard error left alone")
            << ruin << alice << kPassword << int(ExistingIkev2 | ExistingWireguard) << true
            << (both + QStringList{"DELETE /api/ikev2/clients/alice_desktop", "POST /api/ikev2/clients/generate"})
            << "Registered successfully on http://127.0.71.1:5000";
        QTest::addRow("ruinvps: WireGuard error, deleted and recreated")
            << ruin << alice << kPassword << int(ExistingWireguard) << true
            << (both + QStringList{"DELETE /api/clients/alice_desktop", "POST /api/clients/generate"})
            << "Status wireguard 200";
        // Setup 10 combines an existing IKEv2 client with success sent as text. The delete and the
        // second POST still happen, but the answer stays false.
        QTest::addRow("ruinvps: success as text is failure")
            << ruin << alice << kPassword << int(ExistingIkev2 | SuccessAsText) << false
            << (both + QStringList{"DELETE /api/ikev2/clients/alice_desktop", "POST /api/ikev2/clients/generate"})
            << "Registration failed on http://127.0.71.1:5000";
        // Both POSTs are on the agent's list, so the unreadable answer to the first does not keep
        // the second from being sent.
        QTest::addRow("ruinvps: HTML page") << ruin << alice << kPassword << int(Html) << false << both
                                            << "Exception during registration on http://127.0.71.1:5000: FormatException";
        QTest::addRow("ruinvps: unreachable") << ruin << alice << kPassword << int(Unreachable) << false << QStringList()
                                              << "Exception during registration on http://127.0.71.99:5000: ";

        const QStringList ikeFirst{"POST /api/ikev2/clients/generate"};
        QTest::addRow("ikev2: fresh user") << ike << alice << kPassword << int(Plain) << true << ikeFirst
                                           << "IKEv2 registered successfully on http://127.0.71.1:5000";
        QTest::addRow("ikev2: password absent") << ike << alice << none << int(Plain) << false << QStringList()
                                                << "❌ Name or password is missing";
        QTest::addRow("ikev2: existing client deleted, retried")
            << ike << alice << kPassword << int(ExistingIkev2) << true
            << QStringList{"POST /api/ikev2/clients/generate", "DELETE /api/ikev2/clients/alice_windows",
                           "POST /api/ikev2/clients/generate"}
            << "🔄 Retrying IKEv2 client registration...";
        // No existing client is added, so generating fails and the delete then finds nothing.
        // After the 404 no second POST may follow.
        QTest::addRow("ikev2: delete refused")
            << ike << alice << kPassword << int(ErrorOnGenerate) << false
            << QStringList{"POST /api/ikev2/clients/generate", "DELETE /api/ikev2/clients/alice_windows"}
            << "❌ Failed to delete existing client. Status code: 404";
        QTest::addRow("ikev2: HTML page") << ike << alice << kPassword << int(Html) << false << ikeFirst
                                          << "❌ Exception during IKEv2 registration on http://127.0.71.1:5000: ";
        QTest::addRow("ikev2: unreachable") << ike << alice << kPassword << int(Unreachable) << false << QStringList()
                                            << "❌ Exception during IKEv2 registration on http://127.0.71.99:5000: ";
    }

    void operations()
    {
        QFETCH(int, op);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, setup);
        QFETCH(bool, answer);
        QFETCH(QStringList, requests);
        QFETCH(QString, logLine);

        // Null becomes nullopt, meaning not stored, whereas "" is stored as an empty value.
        m_fx.setCredentials(name.isNull() ? std::nullopt : std::optional(name),
                            password.isNull() ? std::nullopt : std::optional(password));
        // Must equal the suffix the operation itself appends, or the client added below would not
        // collide with the one being registered: ruinvps turns alice into alice_desktop, the other
        // two into alice_windows.
        const QString suffix = op == int(Op::Ruinvps) ? QStringLiteral("_desktop") : QStringLiteral("_windows");
        if (setup & ExistingWireguard)
            m_fx.agent->addExistingClient(name + suffix, false);
        if (setup & ExistingIkev2)
            m_fx.agent->addExistingClient(name + suffix, true);
        // Taken by reference so that the assignments reach the agent. All three are set on every
        // row, and a masked bit such as 16 & 16 counts as true.
        auto &switches = m_fx.agent->switches();
        switches.errorOnGenerate = setup & ErrorOnGenerate;
        switches.successAsText = setup & SuccessAsText;
        switches.htmlAnswers = setup & Html;
        const QString base = (setup & Unreachable) ? kUnreachable : m_fx.baseUrl();

        std::optional<bool> result;
        switch (Op(op)) {
        case Op::RegisterInVps:
            result = await(m_fx.vpn->connection().provisioning().registerUserInVPS(base));
            break;
        case Op::Ruinvps:
            result = await(m_fx.vpn->connection().provisioning().ruinvps(base));
            break;
        case Op::RegisterIkev2:
            result = await(m_fx.vpn->connection().provisioning().registerUserInikv2(base));
            break;
        }
        // An empty optional means that await got no answer; checking it first keeps the
        // dereference below valid.
        QVERIFY(result.has_value());
        QCOMPARE(*result, answer);
        // Compares number, order and text of the requests, so an extra retry fails the row as
        // surely as a lacking one.
        QCOMPARE(m_fx.agent->paths(), requests);
        const QString log = m_fx.log();
        QVERIFY2(log.contains(logLine), qPrintable(log));
        QVERIFY2(!log.contains(kPassword), "the password reached the log");
        // Only the length of the token is checked, not its value. Rows that expect no requests
        // skip the loop body.
        for (const DevRequest &request : m_fx.agent->requests())
            QVERIFY(request.headers.value("x-api-token").size() == 36);
    }

    // ruinvps sends the password as JSON null when none is stored.
    void absentPasswordIsSentAsNull()
    {
        m_fx.setCredentials(QStringLiteral("bob"), std::nullopt);
        QCOMPARE(await(m_fx.vpn->connection().provisioning().ruinvps(m_fx.baseUrl())), std::optional(true));
        const DevRequest &first = m_fx.agent->requests().first();
        // The body is compared byte for byte, which fixes the key order and the lack of spaces
        // too. Leaving the password key out would fail here.
        QCOMPARE(first.body, QByteArray("{\"name\":\"bob_desktop\",\"password\":null}"));
    }

    // A name that looks like a path stays one path segment.
    void clientNameCannotChangeThePath()
    {
        m_fx.setCredentials(QStringLiteral("../../admin"), kPassword);
        QCOMPARE(await(m_fx.vpn->connection().provisioning().registerUserInVPS(m_fx.baseUrl())), std::optional(true));
        // The last request is the OpenVPN one, which carries the name in its path. Each slash
        // becomes %2F while the dots stay, so "../../admin" cannot climb to another endpoint.
        QCOMPARE(m_fx.agent->requests().last().path, QByteArray("/api/openvpn/clients/..%2F..%2Fadmin_windows"));
    }

private:
    ConnectionFixture m_fx{kAgent};
};

BRONTAVIA_GUILESS_TEST_MAIN(TestAgent)
#include "tst_agent.moc"
