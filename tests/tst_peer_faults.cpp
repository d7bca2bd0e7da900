// Every peer misbehaving in every way: each endpoint of the service API,
// the VPS agent and the public-IP lookup answers with an HTML page, an empty
// body, JSON null, JSON of the wrong shape, a body far larger than any real
// answer, an answer slower than the time-out, a connection reset in the
// middle of the body, or a refused connection. Each row ends with the busy
// flags cleared, the line or message that failure gives, and the store as it
// was.
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"
#include "dev_agent.h"
#include "dev_service.h"
#include "support/await.h"
#include "support/catalogue_builder.h"
#include "support/fake_engines.h"
#include "support/files.h"
#include "support/memory_vault.h"
#include "support/recording_navigator.h"
#include "support/suite_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace testing_support;
using Kind = DevService::FaultKind;

namespace {

// A loopback address the stub agent listens on. It is also the only host in the test catalogue, so
// connecting leads to the stub. The expected texts of the IKEv2 row spell it out and must change
// with it.
const QString kAgent = QStringLiteral("127.0.74.1");
// Each endpoint gets one row per kind: 14 endpoints and 8 kinds make 112 rows.
const QList<Kind> kKinds{Kind::Html, Kind::Empty, Kind::JsonNull, Kind::WrongShape,
                         Kind::Huge, Kind::Slow,  Kind::Reset,    Kind::Refuse};

// The text becomes part of the row's name, so a kind added to kKinds needs its own case here; two
// kinds sharing "other" would give rows with the same name.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Html: return QStringLiteral("HTML page");
    case Kind::Empty: return QStringLiteral("empty body");
    case Kind::JsonNull: return QStringLiteral("JSON null");
    case Kind::WrongShape: return QStringLiteral("wrong shape");
    case Kind::Huge: return QStringLiteral("huge body");
    case Kind::Slow: return QStringLiteral("slower than the time-out");
    case Kind::Reset: return QStringLiteral("reset mid-body");
    case Kind::Refuse: return QStringLiteral("refused");
    default: return QStringLiteral("other");
    }
}

// Declared early because Endpoint::run takes a Fixture by reference before the class is defined.
class Fixture;

// One endpoint: where its fault goes, how the client is made to ask it,
// and what each kind of fault must show.
struct Endpoint {
    QString name;
    QByteArray path;
    // Chooses which stub gets the fault: the VPS agent when true, the service otherwise.
    bool agent = false;
    std::function<QCoro::Task<void>(Fixture &)> run;
    std::function<QString(Kind)> expected; // in the log or a message; "" = only the invariants
};

// One object serves all rows. The two stub servers keep listening throughout, while the store,
// vault, probe and controllers are renewed by init() for each row.
class Fixture
{
public:
    DevService service;
    DevAgent agent;
    std::unique_ptr<QTemporaryDir> dir;
    // Shared, so that a row can open a second Store on the same vault and compare what was really
    // saved.
    std::shared_ptr<MemoryVault> vault;
    std::unique_ptr<Store> store;
    TunnelProbe probe;
    // Not owned here: the ControllerRegistry holds the controller, and clear() in cleanup() ends
    // it.
    Vpncontroller *vpn = nullptr;
    std::unique_ptr<AuthController> auth;
    QStringList shown; // notification and plain message texts

    QString baseUrl() const { return QStringLiteral("http://") + kAgent + QStringLiteral(":5000"); }
};

// Used twice: as the setup that signs every row in, and as the operation of the login row, which
// therefore logs in once cleanly and once against the fault.
QCoro::Task<void> signedInLogin(Fixture &f)
{
    f.auth->setEmailText(DevService::demoEmail());
    f.auth->setPasswordText(DevService::demoPassword());
    co_await f.auth->loginUser();
}

// Registers an address other than the demo account's. resetAccounts() in init() keeps an account
// made in one row from affecting the next.
QCoro::Task<void> signUp(Fixture &f)
{
    f.auth->setUsernameText(QStringLiteral("Fault User"));
    f.auth->setEmailText(QStringLiteral("fault@brontavia.test"));
    f.auth->setPasswordText(QStringLiteral("fault-Pass-1"));
    co_await f.auth->registerUser();
}

QCoro::Task<void> forgot(Fixture &f)
{
    f.auth->setEmailText(DevService::demoEmail());
    co_await f.auth->forgotPassword();
}

QCoro::Task<void> feedback(Fixture &f)
{
    f.auth->setEmailText(QStringLiteral("me@x.y"));
    f.auth->setSubjectText(QStringLiteral("Speed"));
    f.auth->setMessageText(QStringLiteral("Slow tonight"));
    co_await f.auth->sendFeedback();
}

QCoro::Task<void> ipLookup(Fixture &f)
{
    co_await f.auth->getIpAddress();
}

// Three agent rows share this one operation. They differ only in the path that carries the fault,
// so each breaks a different step of the same connection attempt.
QCoro::Task<void> connect(Fixture &f)
{
    co_await f.vpn->connection().connectWireguard(kAgent);
}

// Called directly rather than through a connection attempt, so the row ends with the registration
// alone.
QCoro::Task<void> ruinvps(Fixture &f)
{
    co_await f.vpn->connection().provisioning().ruinvps(f.baseUrl());
}

QCoro::Task<void> refusedDeletion(Fixture &f)
{
    // A confirmation the service refuses, so a slow answer does not delete.
    co_await f.auth->deleteUser(QStringLiteral("delete"));
}

QCoro::Task<void> report(Fixture &f)
{
    co_await f.vpn->report().sendServerReport(QStringLiteral("Server Down"), QStringLiteral("  "), 1, 10);
}

QCoro::Task<void> profile(Fixture &f)
{
    co_await f.vpn->profile().getProfile();
}

QCoro::Task<void> servers(Fixture &f)
{
    co_await f.vpn->catalogue().getServers();
}

QCoro::Task<void> options(Fixture &f)
{
    co_await f.vpn->documents().getOptions();
}

// For kinds that reach no decodable answer.
QString either(Kind kind, const QString &format, const QString &timeout, const QString &transport)
{
    // A huge body is grouped with reset and refused because the client gives up on the transfer
    // and never decodes it. JSON null and wrong shape do decode, so they fall to the empty
    // default; rows that expect a text for them return it before calling this.
    switch (kind) {
    case Kind::Html:
    case Kind::Empty:
        return format;
    case Kind::Slow:
        return timeout;
    case Kind::Huge:
    case Kind::Reset:
    case Kind::Refuse:
        return transport;
    default:
        return {};
    }
}

// The texts are looked for with contains(), so a bare prefix such as "Error in deleteUser: "
// leaves the wording of the network error open. An empty text is contained in anything and leaves
// only the checks on flags, status and store.
const QList<Endpoint> &endpoints()
{
    // Built once and never changed, so the indexes that everyPeerFault_data() puts in its rows
    // still point to the same entries when the rows run.
    static const QList<Endpoint> all{
        {"login", "/v1/login", false, signedInLogin,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("TypeError: the reply's message is not a text");
             // The last argument is empty, so huge, reset and refused logins are judged by the
             // invariants alone.
             return either(k, "FormatException", "TimeoutException: Login request timed out", "");
         }},
        {"signup", "/v1/signup", false, signUp,
         [](Kind k) {
             // Both bodies are valid JSON, so no FormatException arises; the client shows the
             // message it uses for a sign-up that was not accepted.
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("The email is already taken");
             return either(k, "FormatException", "TimeoutException: Sign up request timed out", "");
         }},
        {"forgot-password", "/v1/forgot-password", false, forgot,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("Failed to send password reset link");
             return either(k, "FormatException", "TimeoutException: Forgot password request timed out", "");
         }},
        {"user", "/v1/user", false, profile,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("Error getting profile: FormatException: the reply is not a JSON object");
             // The profile request looks at the status before it decodes, so the HTML page is
             // reported by its 500. Of the two format kinds only the empty body is left for the
             // FormatException below.
             if (k == Kind::Html)
                 return QStringLiteral("Failed to fetch profile, status code: 500");
             return either(k, "Error getting profile: FormatException",
                           "Error getting profile: TimeoutException: Profile request timed out",
                           "Error getting profile: ");
         }},
        {"user/delete", "/v1/user/delete", false, refusedDeletion,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("Failed to delete user");
             return either(k, "Error in deleteUser: FormatException",
                           "Error in deleteUser: TimeoutException: Delete account request timed out",
                           "Error in deleteUser: ");
         }},
        {"servers", "/v1/servers", false, servers,
         [](Kind k) {
             // The reply is logged as it came, so null shows up as a word after the prefix, while
             // the next case can only count on the prefix.
             if (k == Kind::JsonNull)
                 return QStringLiteral("Server response: null");
             if (k == Kind::WrongShape || k == Kind::Empty)
                 return QStringLiteral("Server response: ");
             if (k == Kind::Html) // an error page's status keeps the catalogue
                 return QStringLiteral("Error fetching servers: HTTP status 500");
             return either(k, "Error fetching servers: FormatException", "Server fetch timeout - loading from cache",
                           "Error fetching servers: ");
         }},
        {"options", "/v1/options", false, options,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("Error fetching options: FormatException");
             if (k == Kind::Html)
                 return QString(); // a status other than 200 changes nothing and says nothing
             // A time-out has its own line here, without the "Error fetching options: " prefix the
             // other failures carry.
             return either(k, "Error fetching options: FormatException", "Options fetch timeout", "Error fetching options: ");
         }},
        {"report/generate", "/v1/report/generate", false, report,
         [](Kind k) {
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("Error sending server report: TypeError");
             return either(k, "Error sending server report: FormatException",
                           "Error sending server report: TimeoutException: Report request timed out",
                           "Error sending server report: ");
         }},
        {"feedback/store", "/v1/feedback/store", false, feedback,
         [](Kind k) {
             if (k == Kind::JsonNull)
                 return QStringLiteral("Failed to send feedback");
             if (k == Kind::WrongShape)
                 return QStringLiteral("Feedback submitted successfully");
             return either(k, "Error in feedbackStore: FormatException",
                           "Error in feedbackStore: TimeoutException: Feedback request timed out", "Error in feedbackStore: ");
         }},
        {"ip lookup", "/ip", false, ipLookup, [](Kind) { return QStringLiteral("Using fallback static IP"); }},
        {"agent: WireGuard registration", "/api/clients/generate", true, connect, [](Kind) { return QString(); }},
        {"agent: OpenVPN registration", "/api/openvpn/clients/alice_windows", true, connect,
         [](Kind k) {
             // OpenVPN registration is not needed for a WireGuard connection. Only a broken
             // transfer must leave the error line; after any other fault the row expects the
             // connection to succeed.
             return k == Kind::Refuse || k == Kind::Reset || k == Kind::Huge
                 ? QStringLiteral("Error registering OpenVPN: ")
                 : QStringLiteral("WireGuard VPN connected successfully");
         }},
        {"agent: configuration", "/api/clients/alice_windows", true, connect,
         [](Kind k) {
             // No configuration: ruinvps makes the "_desktop" client and the
             // retry fetches that one.
             if (k == Kind::JsonNull || k == Kind::WrongShape)
                 return QStringLiteral("WireGuard VPN connected successfully");
             // As with the profile, the status is judged before the body, so the HTML page never
             // reaches the JSON decoder.
             if (k == Kind::Html)
                 return QStringLiteral("Failed to get WireGuard config: 500");
             return either(k, "Error getting WireGuard VPN config: FormatException",
                           "Error getting WireGuard VPN config: TimeoutException: Request timed out",
                           "Error getting WireGuard VPN config: ");
         }},
        {"agent: IKEv2 registration", "/api/ikev2/clients/generate", true, ruinvps,
         [](Kind k) {
             // JSON null and wrong shape are not handled apart here, so either() returns an empty
             // text for them; with the empty time-out text, those two and the slow answer are held
             // to the invariants only.
             return either(k, "Exception during registration on http://127.0.74.1:5000: FormatException", "",
                           "Exception during registration on http://127.0.74.1:5000: ");
         }},
    };
    return all;
}

} // namespace

// Each row signs in cleanly, records what the store holds, sets one fault, runs one operation, and
// then checks flags, messages and store. The fault must come after the sign-in, or the setup
// itself would fail.
class TestPeerFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_fx.service.listen());
        // The port is fixed because Fixture::baseUrl() and the expected texts name it.
        QVERIFY(m_fx.agent.listen(QHostAddress(kAgent), 5000));
        settings::overrideServiceBaseUrlForTesting(m_fx.service.baseUrl());
        settings::overridePublicIpUrlForTesting(m_fx.service.ipUrl());
        settings::overrideTimeoutScaleForTesting(0.05); // 30 s → 1.5 s, 20 s → 1 s, 5 s → 250 ms
        // Connected once for the whole class. In init() each row would add another connection, and
        // every message would be recorded several times.
        connect(&Notifications::instance(), &Notifications::snackBarRequested, this,
                [this](MessageKind, const QString &title, const QString &message) {
                    m_fx.shown << title + QStringLiteral(" | ") + message;
                });
    }

    void init()
    {
        // The stubs outlive the rows, so a fault left from the last row would otherwise hit this
        // row's sign-in.
        m_fx.service.clearFaults();
        m_fx.service.clearRequests();
        m_fx.service.resetAccounts();
        m_fx.agent.reset();
        m_fx.shown.clear();
        // The navigator is shared by all rows, so its page stack and messages are put back by
        // hand.
        recordingNavigator().stack = {QStringLiteral("Bottomnav")};
        recordingNavigator().plainMessages.clear();
        m_fx.dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(m_fx.dir->filePath("brontavia.log"));
        m_fx.vault = std::make_shared<MemoryVault>();
        m_fx.store = std::make_unique<Store>(m_fx.dir->filePath("store.json"), m_fx.vault);
        await(m_fx.store->open());
        // Reset in place, before the new fake engines are built on it.
        m_fx.probe = TunnelProbe();
        m_fx.vpn = ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(*m_fx.store, fakeEngines(m_fx.probe)));
        m_fx.auth = std::make_unique<AuthController>(*m_fx.store, *m_fx.vpn);
        // The agent's address is the only host, so any connection attempt goes to the stub.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}})}));
    }

    void cleanup()
    {
        // Gives work still under way a moment to finish while the controllers and the store exist.
        settle(30);
        // Taken down in the reverse order of init(): the auth controller was built on the other
        // two, and the VPN controller in the registry was built on the store.
        m_fx.auth.reset();
        ControllerRegistry::instance().clear();
        m_fx.store.reset();
    }

    void everyPeerFault_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<int>("kind");
        for (int e = 0; e < endpoints().size(); ++e) {
            // Produces names such as "servers: reset mid-body", which tell both parts of a failing
            // row. The row itself carries only two numbers.
            for (const Kind kind : kKinds)
                QTest::addRow("%s: %s", qPrintable(endpoints()[e].name), qPrintable(kindName(kind))) << e << int(kind);
        }
    }

    void everyPeerFault()
    {
        QFETCH(int, endpoint);
        QFETCH(int, kind);
        const Endpoint &e = endpoints()[endpoint];

        // What must survive: a signed-in user's store.
        Store &store = *m_fx.store;
        QVERIFY(await(signedInLogin(m_fx)));
        // Without this wait a request that belongs to the sign-in could still be running when the
        // fault is set, and run into it instead of the operation under test.
        QTRY_VERIFY(!m_fx.vpn->documents().tosText().isEmpty()); // the post-login fetch has ended
        // Set again because signing in may have brought in the service's own list; connections
        // must still go to the stub agent.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}})}));
        const Json token = store.read("token");
        QVERIFY(token.is_string());
        // A recognisable value, so that an emptied or replaced list cannot pass for the old one.
        const Json favourites = Json::array({Json::object({{"id", 7}, {"name", "Kept"}})});
        await(store.write("name", "alice"));
        await(store.write("user_consent", true));
        await(store.write("favoriteServers", favourites));
        // The values must be on disk before the fault, or the reread at the end would prove
        // nothing about it.
        await(store.flushed());

        // Drops the messages of the sign-in, so those collected from here on come from the faulted
        // operation.
        m_fx.shown.clear();
        // Only the slow kind gets 2500, which is above the longest scaled time-out: 30 s × 0.05 =
        // 1.5 s.
        const DevService::Fault fault{Kind(kind), 0, kind == int(Kind::Slow) ? 2500 : 0, {}};
        if (e.agent)
            m_fx.agent.setFault(e.path, fault);
        else
            m_fx.service.setFault(e.path, fault);

        // A connection attempt makes several requests, each with its own time-out, so the limit is
        // ten times the longest one. It is there to catch an operation that hangs.
        QVERIFY2(await(e.run(m_fx), 15000), "the operation did not end");
        settle(20);

        QVERIFY(!m_fx.auth->isLoading());
        QVERIFY(!m_fx.vpn->catalogue().isLoadingServers());
        QVERIFY(!m_fx.vpn->report().isSendingReport());
        QVERIFY(!m_fx.vpn->isConnecting());
        // Either end state will do, since some faults still allow a connection; what must not
        // happen is being left in a state between the two.
        const ConnectionStatus status = m_fx.vpn->connectionStatus();
        QVERIFY(status == ConnectionStatus::connected || status == ConnectionStatus::disconnected);

        // Endpoints report failures in different places, some in the log and some as a
        // notification or a plain message, so all three are searched as one text.
        QString evidence = readLogFile(m_fx.dir->filePath("brontavia.log")) + m_fx.shown.join(u'\n');
        for (const PlainMessage &m : std::as_const(recordingNavigator().plainMessages))
            evidence += u'\n' + m.title + QStringLiteral(" | ") + m.message;
        const QString expected = e.expected(Kind(kind));
        // Only the last 3000 characters are printed, to keep a failure readable; the search covers
        // the whole text.
        QVERIFY2(evidence.contains(expected), qPrintable(QStringLiteral("expected \"%1\" in:\n%2").arg(expected, evidence.right(3000))));

        // Nothing lost: what was stored is still there, in memory and on disk.
        await(store.flushed());
        // Compared with the values recorded before the fault; a failed request must not sign the
        // user out or clear the favourites.
        QVERIFY(store.read("favoriteServers") == favourites);
        QVERIFY(store.read("user_consent") == true);
        QVERIFY(store.read("token") == token);
        // A second store on the same file and vault has nothing in memory yet, so it shows what
        // was really written.
        Store reread(store.filePath(), m_fx.vault);
        QVERIFY(await(reread.open()));
        QVERIFY(reread.read("favoriteServers") == favourites);
    }

private:
    // Kept for the life of the test class, so the stubs listen once and their addresses stay valid
    // for the overrides made in initTestCase().
    Fixture m_fx;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestPeerFaults)
#include "tst_peer_faults.moc"
