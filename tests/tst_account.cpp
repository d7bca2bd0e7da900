// The account: login with the device fields, the post-login fetch, logout,
// sign-up, password reset, the profile fetches, account deletion and
// feedback, against the demo service with its answers switched per case.
#include "controller/auth_controller.h"
#include "controller/vpn_controller.h"
#include "core/app_specific_id.h"
#include "core/build_settings.h"
#include "core/device_identity.h"
#include "core/controller_registry.h"
#include "core/devlog.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"
#include "dev_service.h"
#include "support/await.h"
#include "support/fake_engines.h"
#include "support/files.h"
#include "support/memory_vault.h"
#include "support/recording_navigator.h"
#include "support/suite_main.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace testing_support;
using Kind = DevService::FaultKind;

namespace {
// One message as the user would see it. The recorder drops the message kind, so cases tell success
// from failure by title and text.
struct Snack {
    QString title;
    QString message;
};
} // namespace

// Qt Test calls init and cleanup around each data row, so every row gets a new store, vault and
// controllers. The service, the recorded snacks and the navigator outlive a row and have to be put
// back by hand in init.
class TestAccount : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first case. The address and time-out overrides are in place before
    // init builds a controller, so no request can go to a real host.
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_service.listen());
        settings::overrideServiceBaseUrlForTesting(m_service.baseUrl());
        settings::overridePublicIpUrlForTesting(m_service.ipUrl());
        settings::overrideTimeoutScaleForTesting(0.05); // 30 s becomes 1.5 s, 5 s becomes 250 ms
        // The notifications object is a singleton, so one connection serves the whole run. With
        // this test object as context the connection ends when the object does, and the lambda
        // never appends to a list that is gone.
        connect(&Notifications::instance(), &Notifications::snackBarRequested, this,
                [this](MessageKind, const QString &title, const QString &message) {
                    m_snacks.append({title, message});
                });
    }

    // Builds from the bottom up: the store needs the directory and the vault, the VPN controller
    // needs the store, and the account controller needs both. A new member belongs after the
    // things it is built on.
    void init()
    {
        // Faults, requests and accounts live in the service, which is shared by the run. Without
        // these three calls a sign-up or a fault in one row would change the answers in the next.
        m_service.clearFaults();
        m_service.clearRequests();
        m_service.resetAccounts();
        m_snacks.clear();
        recordingNavigator().stack = {QStringLiteral("Login")};
        recordingNavigator().messageShowing = false;
        // Replacing the pointer deletes the former directory with its files, so each row reads
        // only its own log and store. The log path has to be set again right after, because it
        // lies inside the directory.
        m_dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(m_dir->filePath("brontavia.log"));
        // The test keeps its own share of the vault, so it can look at the entries after the store
        // has written or wiped them.
        m_vault = std::make_shared<MemoryVault>();
        m_store = std::make_unique<Store>(m_dir->filePath("store.json"), m_vault);
        await(m_store->open());
        // Emptied before the engines are built on it, so the calls read later come from this row
        // alone.
        m_probe = TunnelProbe();
        // The registry takes ownership and hands back a plain pointer. That pointer is good until
        // cleanup clears the registry, and is set anew by the next init.
        m_vpn = ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(*m_store, fakeEngines(m_probe)));
        m_auth = std::make_unique<AuthController>(*m_store, *m_vpn);
        QCOMPARE(m_auth->vpnController(), m_vpn);
    }

    void cleanup()
    {
        // A login starts the post-login fetch; let it end before the
        // controllers go, so no request is left in flight.
        const bool signedIn = std::any_of(m_snacks.cbegin(), m_snacks.cend(),
                                          [](const Snack &s) { return s.message == "Logged in successfully"; });
        // The recorded snack is the sign that a login took place. Cases that clear the snacks
        // after signIn skip this wait, which does no harm because signIn has itself waited for the
        // documents.
        if (signedIn) {
            // Either log text ends the wait: the line for cached options, or a line that mentions
            // the post-login background work. The log is read again on each try, for up to five
            // seconds.
            QTRY_VERIFY_WITH_TIMEOUT(readLogFile(m_dir->filePath("brontavia.log")).contains("Options cached successfully")
                                         || readLogFile(m_dir->filePath("brontavia.log")).contains("post-login background"),
                                     5000);
        }
        settle(50);
        // The reverse of the order in init. The account controller was built on the VPN controller
        // and the store, and the VPN controller on the store, so the store has to go last.
        m_auth.reset();
        ControllerRegistry::instance().clear();
        m_store.reset();
    }

    // A kind of 0 means no fault, so the demo service gives its own answer. The values in a row
    // follow the order of the columns, and an empty last column means that the log is not checked.
    void login_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged"); // the failure's own words, for the log only

        const QString demo = DevService::demoEmail(), secret = DevService::demoPassword();
        // What a user is told when the service's answer is of no use: a
        // plain sentence; the detail goes to the log.
        const QString late = "The Brontavia service did not answer in time. Check your internet connection and try again.";
        const QString unreadable = "The Brontavia service sent an answer this app cannot read. Try again later.";
        QTest::addRow("empty e-mail") << "" << secret << 0 << QByteArray() << false << "Error" << "Email and password are required" << "";
        QTest::addRow("empty password") << demo << "" << 0 << QByteArray() << false << "Error" << "Email and password are required" << "";
        // The fields are not trimmed before the check for empty ones. A single space passes it, so
        // a request goes out and the refusal is the service's.
        QTest::addRow("a blank is content") << " " << secret << 0 << QByteArray() << true << "Error" << "Invalid email or password" << "";
        QTest::addRow("wrong password") << demo << "nope" << 0 << QByteArray() << true << "Error" << "Invalid email or password" << "";
        // Only a JSON true counts as success. The text "true" is taken as a refusal even with a
        // token beside it: the token is not stored and the reply's own message is shown.
        QTest::addRow("status as text is a refusal") << demo << secret << int(Kind::Body)
                                                     << QByteArray("{\"status\":\"true\",\"message\":\"not today\",\"access_token\":\"t-1\"}")
                                                     << true << "Error" << "not today" << "";
        // A refusal has to bring a text to show. Without one the reply counts as unreadable, so
        // the user sees the general sentence and the type error goes to the log.
        QTest::addRow("refusal without a message") << demo << secret << int(Kind::Body) << QByteArray("{\"status\":false}")
                                                   << true << "Error" << unreadable
                                                   << "Login failed: TypeError: the reply's message is not a text";
        // Status and token are both in order here, but a user of the wrong type spoils the whole
        // reply. The token must not be stored, so the reply has to be checked before anything is
        // written.
        QTest::addRow("user that is not an object") << demo << secret << int(Kind::Body)
                                                    << QByteArray("{\"status\":true,\"access_token\":\"t-2\",\"user\":\"x\"}")
                                                    << true << "Error" << unreadable
                                                    << "Login failed: TypeError: the reply's user is not an object";
        QTest::addRow("time-out") << demo << secret << int(Kind::Slow) << QByteArray() << true << "Error" << late
                                  << "Login failed: TimeoutException: Login request timed out";
        QTest::addRow("HTML page") << demo << secret << int(Kind::Html) << QByteArray() << true << "Error" << unreadable
                                   << "Login failed: FormatException: the reply is not JSON";
    }
    // Every way a login does not happen: nothing stored, the fields kept.
    void login()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(bool, sent);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // A slow answer takes 2500 ms, well past the 30 s limit that the scale of 0.05 turns into
        // 1.5 s. The other kinds answer without delay, and kind 0 sets no fault.
        if (kind)
            m_service.setFault("/v1/login", {Kind(kind), 200, kind == int(Kind::Slow) ? 2500 : 0, body});
        m_auth->setEmailText(email);
        m_auth->setPasswordText(password);
        // This holds for the refused rows too, so it says that the call came to an end, not that
        // the login succeeded. The outcome is read from the snack, the store and the navigator.
        QVERIFY(await(m_auth->loginUser()));
        QVERIFY(!m_auth->isLoading());
        // Empty fields are caught before the network: no request may reach the service. The other
        // rows send exactly one, so a failed login is not tried again by itself.
        QCOMPARE(m_service.requestsTo("/v1/login").size(), sent ? 1 : 0);
        // One failure gives one message. A second snack for the same failure would break this even
        // if its text were right.
        QCOMPARE(m_snacks.size(), 1);
        QCOMPARE(m_snacks[0].title, title);
        QCOMPARE(m_snacks[0].message, message);
        if (!logged.isEmpty())
            QVERIFY(readLogFile(m_dir->filePath("brontavia.log")).contains(logged));
        QCOMPARE(m_auth->emailText(), email);
        QCOMPARE(m_auth->passwordText(), password);
        QVERIFY(!m_store->contains("token"));
        QCOMPARE(recordingNavigator().stack, QStringList{"Login"});
    }

    // The id a machine is known by: systemd's derivation (checked against
    // `systemd-id128 machine-id --app-specific=` with our application id),
    // never the machine id itself.
    void appSpecificMachineIds_data()
    {
        // The derivation ignores the case of the digits, so the first two rows give the same id.
        // Input that is not exactly 32 hex digits gives an empty text: the last two rows have 31
        // digits, and 32 characters ending in "zz".
        QTest::addColumn<QString>("machineId");
        QTest::addColumn<QString>("sent");
        QTest::addRow("a machine id") << "3d1219c7c4c5404aaa1f6d2a48adfda4" << "2763b8d01d6047c88d464df3889e6bb4";
        QTest::addRow("in capitals") << "3D1219C7C4C5404AAA1F6D2A48ADFDA4" << "2763b8d01d6047c88d464df3889e6bb4";
        QTest::addRow("another machine") << "00000000000000000000000000000001" << "a6df301691ad4d98b620551113a456a9";
        QTest::addRow("empty") << "" << "";
        QTest::addRow("one digit short") << "3d1219c7c4c5404aaa1f6d2a48adfda" << "";
        QTest::addRow("not hex") << "3d1219c7c4c5404aaa1f6d2a48adfdzz" << "";
    }
    void appSpecificMachineIds()
    {
        QFETCH(QString, machineId);
        QFETCH(QString, sent);
        QCOMPARE(appSpecificMachineId(machineId), sent);
    }

#ifndef Q_OS_WIN
    void thisMachineIsNotSentByItsOwnId()
    {
        QFile file("/etc/machine-id");
        if (!file.open(QIODevice::ReadOnly))
            QSKIP("this machine has no /etc/machine-id");
        // The file ends with a line break. Without trimming, the text would be longer than 32
        // digits and the derivation would give an empty id.
        const QString raw = QString::fromLatin1(file.readAll()).trimmed();
        const Result<QString> sent = device::machineId();
        QVERIFY(sent);
        QCOMPARE(*sent, appSpecificMachineId(raw));
        // The comparison above would also pass if the derivation handed its input back unchanged.
        // This line rules that out.
        QVERIFY(*sent != raw);
        QCOMPARE(*device::machineId(), *sent); // the same on every run
    }
#endif

    // Follows one good login from the request through the store, the fields and the navigator to
    // the fetch that runs after it. The first parts can be checked at once, while the fetch has to
    // be waited for.
    void loginSucceeds()
    {
        m_auth->setEmailText(DevService::demoEmail());
        m_auth->setPasswordText(DevService::demoPassword());
        // Moves away from the first tab, so that the check for tab 0 below shows a reset by the
        // login and not just the starting value.
        m_vpn->setTabIndex(2);
        QVERIFY(await(m_auth->loginUser()));

        const DevRequest request = m_service.requestsTo("/v1/login").first();
        const Json sent = *parseJson(request.body);
        // The keys are gathered in the order they were sent and compared as a list, so a missing,
        // extra or moved field fails the test.
        QStringList keys;
        for (const auto &[key, value] : sent.items())
            keys << fromStd(key);
        QCOMPARE(keys, QStringList({"email", "password", "device_id", "device_name", "platform", "device_type", "ip_address"}));
        // Platform and device type are the same fixed words on whatever system the test runs. The
        // address is the one the demo service's IP lookup gives, which shows that the lookup ended
        // before the login was sent.
        QVERIFY(sent["platform"] == "windows" && sent["device_type"] == "Windows" && sent["ip_address"] == "203.0.113.7");

        QVERIFY(m_store->read("token").is_string());
        QVERIFY(m_store->read("name") == "demo-user");
        QVERIFY(m_store->read("email") == DevService::demoEmail());
        QVERIFY(m_store->read("role") == "user");
        QVERIFY(m_store->read("password") == DevService::demoPassword());
        // The two flags are stored in different forms: social is the text "false", logged is a
        // JSON true. A reader that expects the same type for both would get one of them wrong.
        QVERIFY(m_store->read("social") == "false");
        QVERIFY(m_store->read("logged") == true);
        QVERIFY(m_auth->emailText().isEmpty() && m_auth->passwordText().isEmpty());
        QCOMPARE(m_vpn->tabIndex(), 0);
        QCOMPARE(m_snacks[0].title, QStringLiteral("Success"));
        QCOMPARE(m_snacks[0].message, QStringLiteral("Logged in successfully"));
        // The login screen is replaced, not covered. Bottomnav is the only entry left, so there is
        // no way back to Login.
        QCOMPARE(recordingNavigator().stack, QStringList{"Bottomnav"});
        QVERIFY(m_vpn->connection().isStatusMonitoringActive());

        // The post-login fetch: catalogue, profile, documents.
        QTRY_VERIFY(!m_vpn->documents().tosText().isEmpty());
        QCOMPARE(m_vpn->catalogue().serverResponse().servers.size(), 8);
        QVERIFY(m_vpn->profile().userProfile());
        QCOMPARE(m_vpn->profile().userProfile()->user.name, QStringLiteral("Demo User"));
    }

    void loginReplyWithoutUserOrToken_data()
    {
        // Status true is enough for a login. These replies leave out the user, and one the token
        // as well, and still have to end in the success message.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("tokenStored");
        QTest::addRow("no user") << QByteArray("{\"status\":true,\"access_token\":\"t-3\"}") << true;
        QTest::addRow("user null, no token") << QByteArray("{\"status\":true,\"user\":null}") << false;
    }
    void loginReplyWithoutUserOrToken()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, tokenStored);
        m_service.setFault("/v1/login", {Kind::Body, 200, 0, body});
        m_auth->setEmailText("a@b.c");
        m_auth->setPasswordText("pw-123456");
        QVERIFY(await(m_auth->loginUser()));
        QCOMPARE(m_snacks[0].message, QStringLiteral("Logged in successfully"));
        // The missing parts get different defaults: name and email are stored as empty texts,
        // while role reads as null. Code that looks for an absent user has to handle both.
        QVERIFY(m_store->read("name") == "");
        QVERIFY(m_store->read("email") == "");
        QVERIFY(m_store->read("role").is_null());
        QCOMPARE(m_store->read("token").is_string(), tokenStored);
    }

    // The IP lookup never stops a login; it falls back to 0.0.0.0.
    void ipLookupFallback_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        // The rows fall into two groups. A lookup that fails on the way logs the error, and an
        // answer without a usable address logs the use of the fallback. Only the start of the
        // refused row's line is given, since the connection error follows it.
        QTest::addRow("refused") << int(Kind::Refuse) << QByteArray() << "Error getting IP from API: ";
        QTest::addRow("slower than 5 s") << int(Kind::Slow) << QByteArray() << "Error getting IP from API: TimeoutException";
        QTest::addRow("HTML page") << int(Kind::Html) << QByteArray() << "Using fallback static IP";
        QTest::addRow("no query field") << int(Kind::Body) << QByteArray("{\"status\":\"fail\"}") << "Using fallback static IP";
    }
    void ipLookupFallback()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        // The lookup's 5 s limit is scaled to 250 ms, so a 2500 ms answer is late here too. The
        // fault is set for the lookup alone, and the login itself gets the normal reply.
        m_service.setFault("/ip", {Kind(kind), 200, kind == int(Kind::Slow) ? 2500 : 0, body});
        m_auth->setEmailText(DevService::demoEmail());
        m_auth->setPasswordText(DevService::demoPassword());
        QVERIFY(await(m_auth->loginUser()));
        const Json sent = *parseJson(m_service.requestsTo("/v1/login").first().body);
        QVERIFY(sent["ip_address"] == "0.0.0.0");
        QVERIFY(readLogFile(m_dir->filePath("brontavia.log")).contains(logLine));
        QCOMPARE(recordingNavigator().stack, QStringList{"Bottomnav"});
    }

    // Records are read leniently: a field that is absent or of the wrong type gets a default or is
    // converted, and does not make the whole reply fail.
    void userRecords()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const UserProfileResponse empty = UserProfileResponse::fromJson(*parseJson(QByteArray("{\"status\":1}")));
        // The number 1 is not taken for true. Only the JSON boolean counts.
        QVERIFY(!empty.status);
        QCOMPARE(empty.user.id, 0);
        // A missing creation time becomes the time of reading. It has to lie between the two clock
        // readings, with a second of slack at the lower end.
        QVERIFY(empty.user.createdAt >= before.addSecs(-1) && empty.user.createdAt <= QDateTime::currentDateTime());
        // Each field takes a different path: the text "12" becomes the number 12, the number 7
        // becomes the text "7", and the unreadable date and the null role are left unset.
        const User user = User::fromJson(*parseJson(QByteArray(
            "{\"id\":\"12\",\"name\":7,\"email_verified_at\":\"soon\",\"role\":null,\"created_at\":\"2024-01-15T09:30:00Z\"}")));
        QCOMPARE(user.id, 12);
        QCOMPARE(user.name, QStringLiteral("7"));
        QVERIFY(!user.emailVerifiedAt && !user.role);
        // The whole text is compared, so the order of the keys counts. Absent slug and email are
        // written as empty texts, unset values as null, and the time gains milliseconds in UTC.
        QCOMPARE(QString::fromStdString(user.toJson().dump()),
                 QStringLiteral("{\"id\":12,\"name\":\"7\",\"slug\":\"\",\"email\":\"\",\"email_verified_at\":null,"
                                "\"role\":null,\"created_at\":\"2024-01-15T09:30:00.000Z\"}"));
    }

    void logoutKeepsOnlyConsent_data()
    {
        QTest::addColumn<bool>("consent");
        QTest::addRow("consent given") << true;
        QTest::addRow("no consent") << false;
    }
    void logoutKeepsOnlyConsent()
    {
        QFETCH(bool, consent);
        // Written before the login, so the consent has to outlast both the login and the logout.
        if (consent)
            await(m_store->write("user_consent", true));
        signIn();
        // Two keys beyond the account's own fields. They show that logout wipes by keeping a
        // chosen key, not by deleting a list of known ones.
        await(m_store->write("killSwitchEnabled", true));
        await(m_store->write("fallback_wireguard_config", "[Interface]"));
        // Makes the later check mean something: an empty vault after logout proves a wipe only if
        // the vault held entries before.
        QVERIFY(!m_vault->entries.isEmpty());

        QVERIFY(await(m_auth->logout()));
        // The file is read below, so pending writes have to reach the disk first.
        await(m_store->flushed());
        QCOMPARE(m_probe.calls.last(), QStringLiteral("stop")); // disconnects even with no tunnel up
        QCOMPARE(m_store->fileKeys(), consent ? QStringList{"user_consent"} : QStringList());
        QVERIFY(m_vault->entries.isEmpty());
        // Reads the file itself and counts its keys. A store that had forgotten the values but
        // left them on disk would fail here.
        const Json file = *parseJson(readTextFile(m_store->filePath()).toUtf8());
        QCOMPARE(int(file.size()), consent ? 1 : 0);
        QCOMPARE(recordingNavigator().stack, QStringList{"Login"});
        QVERIFY(!m_vpn->profile().userProfile());
        QVERIFY(!m_vpn->connection().isStatusMonitoringActive());
    }

    // Favourites belong to the account: after logout the next user starts
    // with none, and their first toggle stores only their own.
    void theNextAccountStartsWithoutFavourites()
    {
        signIn();
        await(m_vpn->catalogue().getServers());
        // The two users pick the servers at index 0 and 1, so the catalogue needs at least two.
        QVERIFY(m_vpn->catalogue().serverResponse().servers.size() >= 2);
        m_vpn->catalogue().toggleFavorite(m_vpn->catalogue().serverResponse().servers.at(0));
        QCOMPARE(m_vpn->catalogue().favoriteServers().size(), 1);
        QVERIFY(await(m_auth->logout()));

        // The list in memory has to be emptied as well as the stored one. If it stayed, the next
        // toggle would write the old favourite back.
        QVERIFY(m_vpn->catalogue().favoriteServers().isEmpty());
        signIn();
        await(m_vpn->catalogue().getServers());
        // A different server from the first user's. Had the old favourite survived, the stored
        // list would hold two entries, and the size and id below would show it.
        m_vpn->catalogue().toggleFavorite(m_vpn->catalogue().serverResponse().servers.at(1));
        await(m_store->flushed());
        const Json stored = m_store->read("favoriteServers");
        QCOMPARE(int(stored.size()), 1);
        QCOMPARE(stored.at(0).value("id", 0), m_vpn->catalogue().serverResponse().servers.at(1)->id);
    }

    void signUp_data()
    {
        // The service is asked on every row, even with empty fields, so the column that login has
        // for requests sent is not needed here.
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("messageShowing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stackAfter"); // from Home, Login, Signup
        const QStringList from{"Home", "Login", "Signup"};
        QTest::addRow("new account") << "new@brontavia.test" << 0 << false
                                     << "Account created successfully. You can now log in." << QStringList{"Home"};
        // The same sign-up with a message on screen leaves one more entry: Home, Login, Signup
        // ends as Home, Login where the row above ends as Home. What is on screen changes how far
        // the way back leads.
        QTest::addRow("new account, a notification showing") << "new2@brontavia.test" << 0 << true
                                                             << "Account created successfully. You can now log in."
                                                             << QStringList{"Home", "Login"};
        // A refusal is told in the service's words.
        QTest::addRow("e-mail taken") << DevService::demoEmail() << 0 << false << "The email has already been taken."
                                      << from;
        // Unlike login, sign-up does not check for empty fields itself. The request goes out and
        // the service's refusal is what the user reads.
        QTest::addRow("everything empty") << "" << 0 << false << "The given data was invalid." << from;
        QTest::addRow("time-out") << "x@brontavia.test" << int(Kind::Slow) << false
                                  << "The Brontavia service did not answer in time. Check your internet connection and "
                                     "try again."
                                  << from;
    }
    void signUp()
    {
        QFETCH(QString, email);
        QFETCH(int, kind);
        QFETCH(bool, messageShowing);
        QFETCH(QString, message);
        QFETCH(QStringList, stackAfter);
        if (kind)
            m_service.setFault("/v1/signup", {Kind(kind), 0, 2500, {}});
        recordingNavigator().stack = {"Home", "Login", "Signup"};
        recordingNavigator().messageShowing = messageShowing;
        // An empty e-mail stands for a wholly empty form, so the name and the password are left
        // empty with it.
        m_auth->setUsernameText(email.isEmpty() ? QString() : QStringLiteral("New User"));
        m_auth->setEmailText(email);
        m_auth->setPasswordText(email.isEmpty() ? QString() : QStringLiteral("new-Pass-2024"));
        QVERIFY(await(m_auth->registerUser()));
        QVERIFY(!m_auth->isLoading());
        QCOMPARE(m_service.requestsTo("/v1/signup").size(), 1);
        QCOMPARE(m_snacks.last().message, message);
        QCOMPARE(recordingNavigator().stack, stackAfter);
        QCOMPARE(m_auth->emailText(), email); // kept for the login screen
        // Signing up does not sign in: no token is stored, and the user goes on to log in with the
        // e-mail kept in the field.
        QVERIFY(!m_store->contains("token"));
        const Json sent = *parseJson(m_service.requestsTo("/v1/signup").first().body);
        // The form has one password, and the client sends it in both fields.
        QVERIFY(sent["password_confirmation"] == sent["password"]);
    }

    void passwordReset_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("emailAfter");
        // Success empties the e-mail field. A failure keeps what was typed, so the user can try
        // again.
        QTest::addRow("known e-mail") << DevService::demoEmail() << 0 << "Password reset link sent successfully" << "";
        QTest::addRow("unknown e-mail") << "who@x.y" << 0 << "Failed to send password reset link" << "who@x.y";
        QTest::addRow("empty e-mail is sent") << "" << 0 << "Failed to send password reset link" << "";
        QTest::addRow("time-out") << "who@x.y" << int(Kind::Slow)
                                  << "The Brontavia service did not answer in time. Check your internet connection and "
                                     "try again."
                                  << "who@x.y";
    }
    void passwordReset()
    {
        QFETCH(QString, email);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, emailAfter);
        if (kind)
            m_service.setFault("/v1/forgot-password", {Kind(kind), 0, 2500, {}});
        m_auth->setEmailText(email);
        QVERIFY(await(m_auth->forgotPassword()));
        QVERIFY(!m_auth->isLoading());
        QCOMPARE(m_snacks.last().message, message);
        QCOMPARE(m_auth->emailText(), emailAfter);
        // The exact bytes are compared. The expected text is put together without JSON escaping,
        // so a new row's e-mail must not hold a quote or a backslash.
        QCOMPARE(m_service.requestsTo("/v1/forgot-password").first().body,
                 QByteArray("{\"email\":\"") + email.toUtf8() + "\"}");
    }

    // The start-up fetch takes any 200; the post-login fetch wants status true.
    void profileFetches_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("startUpSets");
        QTest::addColumn<bool>("postLoginSets");
        QTest::addColumn<qint64>("id");
        // The id goes into the JSON as it stands, so a row chooses its type: "\"42\"" makes a
        // text, 42.5 a number.
        const auto reply = [](const char *status, const char *id) {
            return QStringLiteral("{\"status\":%1,\"user\":{\"id\":%2,\"name\":\"N\",\"created_at\":\"2024-01-15T09:30:00Z\"}}")
                .arg(QLatin1String(status), QLatin1String(id))
                .toUtf8();
        };
        QTest::addRow("status false, user object") << reply("false", "7") << true << false << qint64(7);
        QTest::addRow("text id") << reply("true", "\"42\"") << true << true << qint64(42);
        // A fraction is not rounded or cut to 42. The id falls back to 0, while the profile is
        // still set.
        QTest::addRow("fractional id") << reply("true", "42.5") << true << true << qint64(0);
    }
    void profileFetches()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, startUpSets);
        QFETCH(bool, postLoginSets);
        QFETCH(qint64, id);
        // Without a token the fetch sends nothing, as profileWithoutTokenAsksNothing shows. Any
        // text will do, because the reply is fixed by the fault below.
        await(m_store->write("token", "t-9"));
        m_service.setFault("/v1/user", {Kind::Body, 200, 0, body});
        QVERIFY(await(m_vpn->profile().getProfile()));
        QCOMPARE(m_vpn->profile().userProfile().has_value(), startUpSets);
        if (startUpSets)
            QCOMPARE(m_vpn->profile().userProfile()->user.id, id);
        // Drops the profile set by the first fetch. Otherwise it would still be there at the last
        // check and hide a second fetch that set nothing.
        m_vpn->resetStateOnLogout();
        const auto userData = await(m_vpn->profile().getUserData());
        // Two answers are unpacked: the optional says that the call ended, and the result inside
        // says whether it failed. A reply with status false still counts as ok and merely leaves
        // the profile unset.
        QVERIFY(userData.has_value());
        QVERIFY2(userData->ok(), qPrintable(userData->error()));
        QCOMPARE(m_vpn->profile().userProfile().has_value(), postLoginSets);
    }

    // The log says the profile came, and what account, but not whose.
    void theProfileLogLineHoldsNoPersonalData()
    {
        await(m_store->write("token", "t-9"));
        m_service.setFault("/v1/user",
                           {Kind::Body, 200, 0,
                            R"({"status":true,"user":{"id":42,"name":"Ada Quill","slug":"ada-quill",)"
                            R"("email":"ada@example.net","role":"user"}})"});
        QVERIFY(await(m_vpn->profile().getProfile()));
        // The e-mail does reach the profile in memory, so its absence from the log line below is
        // due to the logging and not to a lost field.
        QCOMPARE(m_vpn->profile().userProfile()->user.email, QStringLiteral("ada@example.net"));
        const QString log = readLogFile(m_dir->filePath("brontavia.log"));
        const qsizetype line = log.lastIndexOf("Profile fetched successfully: ");
        QVERIFY(line >= 0);
        // Cuts out the one record, from its opening words to the end of the line, so that other
        // log lines cannot affect the checks.
        const QString record = log.mid(line, log.indexOf(u'\n', line) - line);
        QVERIFY2(record.contains("\"id\":42") && record.contains("\"role\":\"user\""), qPrintable(record));
        for (const char *personal : {"Ada Quill", "ada-quill", "ada@example.net"})
            QVERIFY2(!record.contains(personal), qPrintable(record));
    }

    // The store is new for this case and holds no token. The call still has to come to an end,
    // with no request and no profile.
    void profileWithoutTokenAsksNothing()
    {
        QVERIFY(await(m_vpn->profile().getProfile()));
        QVERIFY(m_service.requestsTo("/v1/user").isEmpty());
        QVERIFY(!m_vpn->profile().userProfile());
    }

    void apiMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("text");
        // A null message gives the fixed sentence for a failed deletion, so this text is what a
        // user reads when the service gives no reason.
        QTest::addRow("null") << QByteArray("null") << "Failed to delete user";
        QTest::addRow("text") << QByteArray("\"Nope.\"") << "Nope.";
        QTest::addRow("list") << QByteArray("[\"a\",\"b\"]") << "a\nb";
        // The keys are dropped and each value gets a line of its own. The list with one text
        // becomes "[Type DELETE.]" and the list 1, 2 becomes "[1, 2]". A list at the top level, as
        // in the row above, has no brackets.
        QTest::addRow("object of lists") << QByteArray("{\"confirmation_text\":[\"Type DELETE.\"],\"x\":[1,2]}") << "[Type DELETE.]\n[1, 2]";
        // Only the outermost keys are dropped. An object further in keeps its keys, written
        // without quotes.
        QTest::addRow("nested object") << QByteArray("{\"a\":{\"b\":1,\"c\":[true]}}") << "{b: 1, c: [true]}";
        QTest::addRow("number") << QByteArray("5") << "5";
    }
    void apiMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, text);
        QCOMPARE(AuthController::parseApiMessage(*parseJson(message)), text);
    }

    void deleteAccount_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedOut");
        QTest::addRow("deleted") << "DELETE" << 0 << QByteArray() << "User deleted successfully" << true;
        // The word is checked by the service, which wants capitals. The client sends "delete" as
        // typed and shows the refusal.
        QTest::addRow("refused, object of lists") << "delete" << 0 << QByteArray()
                                                  << "[The confirmation text must be DELETE.]" << false;
        QTest::addRow("refused, list") << "DELETE" << int(Kind::Body) << QByteArray("{\"status\":false,\"message\":[\"a\",\"b\"]}")
                                       << "a\nb" << false;
        QTest::addRow("refused, no message") << "DELETE" << int(Kind::Body) << QByteArray("{\"status\":false}")
                                             << "Failed to delete user" << false;
        QTest::addRow("HTML page") << "DELETE" << int(Kind::Html) << QByteArray() << "Failed to delete user" << false;
    }
    void deleteAccount()
    {
        QFETCH(QString, confirmation);
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, signedOut);
        signIn();
        // signIn leaves its own success message behind. With the list emptied, the first snack
        // below belongs to the deletion.
        m_snacks.clear();
        recordingNavigator().stack = {"Bottomnav"};
        if (kind)
            m_service.setFault("/v1/user/delete", {Kind(kind), 0, 0, body});
        QVERIFY(await(m_auth->deleteUser(confirmation)));
        QVERIFY(!m_auth->isLoading());
        QCOMPARE(m_snacks.first().message, message);
        QCOMPARE(!m_store->contains("token"), signedOut);
        // Only a confirmed deletion leads back to Login. After a refusal the user stays signed in,
        // with the token and the screen as they were.
        QCOMPARE(recordingNavigator().stack, QStringList{signedOut ? "Login" : "Bottomnav"});
        const DevRequest request = m_service.requestsTo("/v1/user/delete").first();
        // The confirmation travels in the query of the address, not in the body.
        QCOMPARE(QUrlQuery(QString::fromUtf8(request.query)).queryItemValue("confirmation"), confirmation);
    }

    void feedback_data()
    {
        // The last column is the HTTP status the fault answers with. It has no effect in the row
        // with kind 0, where no fault is set.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<int>("status");
        QTest::addRow("a blank message counts") << " " << int(Kind::Body) << QByteArray("{\"status\":true}")
                                                << "Feedback submitted successfully" << true << 200;
        // Refusals are failures, and the text stays for another try.
        QTest::addRow("status false is a failure") << "Hi" << int(Kind::Body) << QByteArray("{\"status\":false}")
                                                   << "Failed to send feedback" << false << 200;
        QTest::addRow("HTTP 500 with a JSON body is a failure") << "Hi" << int(Kind::Body) << QByteArray("{\"message\":\"Server Error\"}")
                                                                << "Failed to send feedback" << false << 500;
        QTest::addRow("null reply") << "Hi" << int(Kind::JsonNull) << QByteArray() << "Failed to send feedback" << false << 200;
        QTest::addRow("HTML page") << "Hi" << int(Kind::Html) << QByteArray() << "Failed to send feedback" << false << 200;
        QTest::addRow("time-out") << "Hi" << int(Kind::Slow) << QByteArray() << "Failed to send feedback" << false << 200;
        // Only a truly empty message is stopped in the client. The single space in the first row
        // is sent.
        QTest::addRow("empty message, nothing sent") << "" << 0 << QByteArray() << "All fields are required" << false << 200;
    }
    void feedback()
    {
        QFETCH(QString, message);
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(bool, cleared);
        QFETCH(int, status);
        signIn();
        m_snacks.clear();
        if (kind)
            m_service.setFault("/v1/feedback/store", {Kind(kind), status, kind == int(Kind::Slow) ? 2500 : 0, body});
        // The feedback form uses the same e-mail field as the login, so it is filled only after
        // signIn, which empties it.
        m_auth->setEmailText("me@x.y");
        m_auth->setSubjectText("Speed");
        m_auth->setMessageText(message);
        QVERIFY(await(m_auth->sendFeedback()));
        QVERIFY(!m_auth->isLoading());
        QCOMPARE(m_snacks.last().message, shown);
        // Subject and e-mail are emptied together or kept together, so a failed attempt can be
        // sent again without typing them anew.
        QCOMPARE(m_auth->subjectText().isEmpty(), cleared);
        QCOMPARE(m_auth->emailText().isEmpty(), cleared);
        const auto requests = m_service.requestsTo("/v1/feedback/store");
        QCOMPARE(requests.size(), message.isEmpty() ? 0 : 1);
        // The body is form-encoded with the fields in this order. Spaces are left out of the
        // percent-encoding and then turned into plus signs, so the message " " is sent as "+".
        if (!requests.isEmpty())
            QCOMPARE(requests.first().body, "subject=Speed&email=me%40x.y&message=" + QUrl::toPercentEncoding(message, " ").replace(' ', '+'));
    }

    void serverReport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeded");
        // The status in the body decides, not the HTTP code: true on a 500 is a success, and false
        // on a 200 is a failure.
        QTest::addRow("status true on HTTP 500 is success") << 500 << QByteArray("{\"status\":true}")
                                                            << "Server report sent successfully" << true;
        QTest::addRow("status false on HTTP 200 is failure") << 200 << QByteArray("{\"status\":false}")
                                                             << "Failed to send server report" << false;
        // A reply that cannot be read has its own wording, apart from that of a refusal.
        QTest::addRow("not JSON") << 200 << QByteArray("<html>") << "Error sending server report" << false;
    }
    void serverReport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, succeeded);
        signIn();
        // The navigator's list is shared by the run and init does not empty it, so older messages
        // are removed here.
        recordingNavigator().plainMessages.clear();
        m_service.setFault("/v1/report/generate", {Kind::Body, status, 0, body});
        QVERIFY(await(m_vpn->report().sendServerReport("Bad Quality", "  ", 3, 30)));
        QVERIFY(!m_vpn->report().isSendingReport());
        // The report answers through the navigator's plain messages and not through a snack, so
        // title, kind and place are checked there.
        const PlainMessage shown = recordingNavigator().plainMessages.last();
        QCOMPARE(shown.title, QStringLiteral("Server Report"));
        QCOMPARE(shown.message, message);
        QCOMPARE(shown.kind, succeeded ? MessageKind::success : MessageKind::error);
        QCOMPARE(shown.place, MessagePlace::bottom);
        // The note of two spaces is sent as typed, and the two numbers arrive as the server and
        // sub-server ids, in that order.
        QCOMPARE(m_service.requestsTo("/v1/report/generate").first().body,
                 QByteArray("{\"issue\":\"Bad Quality\",\"server_id\":3,\"sub_server_id\":30,\"note\":\"  \"}"));
    }

    // Login, connect, logout: neither the password nor the token is in any
    // file the client wrote.
    void noSecretInAnyFile()
    {
        m_auth->setEmailText(DevService::demoEmail());
        m_auth->setPasswordText(DevService::demoPassword());
        QVERIFY(await(m_auth->loginUser()));
        QTRY_VERIFY(!m_vpn->documents().tosText().isEmpty());
        // Taken from the service while the session still stands, because the search below needs
        // the token's real text and the client's store is wiped by the logout.
        const QString token = m_service.issuedTokens().keys().first();
        m_vpn->catalogue().setCatalogue(m_vpn->catalogue().serverResponse()); // hosts point at an agent nobody runs: the connect fails
        QVERIFY(await(m_vpn->toggleVpn()));
        QVERIFY(await(m_auth->logout()));
        await(m_store->flushed());
        settle(100);

        int files = 0;
        // Hidden files and subdirectories are included, so a leftover beside the store would be
        // searched too.
        QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString content = readTextFile(path);
            ++files;
            QVERIFY2(!content.contains(DevService::demoPassword()), qPrintable(path));
            QVERIFY2(!content.contains(token), qPrintable(path));
        }
        // A search that found no files would pass without checking anything, so the count has a
        // lower bound.
        QVERIFY(files >= 2); // the store and the log
        // Shows that the connect got as far as writing to the log, so that the search covered what
        // connecting leaves there.
        QVERIFY(readLogFile(m_dir->filePath("brontavia.log")).contains("Connecting WireGuard VPN"));
    }

private:
    // A failed check in here ends only this helper. The calling test goes on, with the failure
    // already recorded, so its later checks may fail as a result.
    void signIn()
    {
        m_auth->setEmailText(DevService::demoEmail());
        m_auth->setPasswordText(DevService::demoPassword());
        QVERIFY(await(m_auth->loginUser()));
        QVERIFY(m_store->contains("token"));
        QTRY_VERIFY(!m_vpn->documents().tosText().isEmpty()); // the post-login fetch has ended
    }

    // Listens from initTestCase to the end of the run, so its address stays the same for the
    // overrides set there.
    DevService m_service;
    QList<Snack> m_snacks;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<MemoryVault> m_vault;
    std::unique_ptr<Store> m_store;
    // The fake engines are built on this record, and tests read the calls made to the tunnel from
    // it.
    TunnelProbe m_probe;
    // Not owned: the registry holds the controller and destroys it in cleanup.
    Vpncontroller *m_vpn = nullptr;
    std::unique_ptr<AuthController> m_auth;
};

// The class with Q_OBJECT is defined in a source file, so its generated code has to be included at
// the end, after the class is complete.
BRONTAVIA_GUILESS_TEST_MAIN(TestAccount)
#include "tst_account.moc"
