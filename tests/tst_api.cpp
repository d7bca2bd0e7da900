// The service API layer against the demo service: addresses, headers and
// bodies of the endpoint index, the bearer read at call time, time-outs
// with their texts, and answers that are not JSON.
#include "api/pinned_hosts.h"
#include "api/service_api.h"
#include "api/urls.h"
#include "core/build_settings.h"
#include "core/devlog.h"
#include "core/store.h"
#include "dev_service.h"
#include "support/await.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

using testing_support::await;

// The demo service lives for the whole run, while the store is built anew for each case. Cases
// therefore look at the last request, or count from a size taken beforehand, instead of expecting
// an empty list.
class TestApi : public QObject
{
    Q_OBJECT
private slots:
    // The base URL is overridden only once the service is listening, because QVERIFY leaves the
    // function on failure. refusedConnectionFails() changes the override for a moment and puts
    // this value back.
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_service.listen());
        settings::overrideServiceBaseUrlForTesting(m_service.baseUrl());
    }

    // Undoes what a case may leave behind: faults set on a path, and the time scale of 0.01 from
    // timeoutsFailWithTheirText(). It does not restore the base URL, so a case that changes that
    // must do so itself.
    void init()
    {
        m_service.clearFaults();
        settings::overrideTimeoutScaleForTesting(1.0);
        m_store = std::make_unique<Store>(m_dir.filePath("store.json"), std::make_shared<MemoryVault>());
        await(m_store->open());
    }

    // The base ends in a slash and the paths start without one, so plain joining gives
    // ".../v1/login". The server address brings its own query string along.
    void addressesAreBasePlusPath()
    {
        const QString base = settings::serviceBaseUrl();
        QVERIFY(base.endsWith("/v1/"));
        QCOMPARE(LOGIN_URL(), base + "login");
        QCOMPARE(Delete_User(), base + "user/delete");
        QCOMPARE(GET_SERVERS(), base + "servers?platform=windows");
        QCOMPARE(FEEDBACK_URL(), base + "feedback/store");
    }

    void headersFollowTheIndex_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("method");
        // Complete for the three names that the test looks at: one that is not listed here must be
        // absent from the request.
        QTest::addColumn<QStringList>("headers"); // the headers the client sets, in lower case
        QTest::addColumn<QByteArray>("contentType");

        const QStringList json{"content-type", "accept"};
        QTest::addRow("login") << "login" << QByteArray("/v1/login") << QByteArray("POST") << json << QByteArray("application/json");
        QTest::addRow("signup") << "signup" << QByteArray("/v1/signup") << QByteArray("POST") << json << QByteArray("application/json");
        QTest::addRow("forgot") << "forgot" << QByteArray("/v1/forgot-password") << QByteArray("POST") << json << QByteArray("application/json");
        // "user+ct" and "user" share path and method and differ only in the flag given to
        // api.user(): with true the request carries a content type, with false it does not.
        QTest::addRow("user refresh") << "user+ct" << QByteArray("/v1/user") << QByteArray("GET") << QStringList{"content-type", "accept", "authorization"} << QByteArray("application/json");
        QTest::addRow("user") << "user" << QByteArray("/v1/user") << QByteArray("GET") << QStringList{"accept", "authorization"} << QByteArray();
        QTest::addRow("delete") << "delete" << QByteArray("/v1/user/delete") << QByteArray("DELETE") << QStringList{"authorization", "content-type", "accept"} << QByteArray("application/json");
        // The path column leaves out the query; bearerIsReadAtCallTime() checks platform=windows
        // separately.
        QTest::addRow("servers") << "servers" << QByteArray("/v1/servers") << QByteArray("GET") << QStringList{"accept", "content-type", "authorization"} << QByteArray("application/json");
        QTest::addRow("options") << "options" << QByteArray("/v1/options") << QByteArray("GET") << QStringList{"accept"} << QByteArray();
        QTest::addRow("report") << "report" << QByteArray("/v1/report/generate") << QByteArray("POST") << QStringList{"content-type", "accept", "authorization"} << QByteArray("application/json");
        QTest::addRow("feedback") << "feedback" << QByteArray("/v1/feedback/store") << QByteArray("POST") << QStringList{"authorization", "content-type"} << QByteArray("application/x-www-form-urlencoded");
    }

    // Sends one request per row, picked by the endpoint label, and then reads back what the demo
    // service recorded. An unknown label leaves r empty and fails at the first check instead of
    // passing unnoticed.
    void headersFollowTheIndex()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, headers);
        QFETCH(QByteArray, contentType);

        HttpClient client;
        ServiceApi api(*m_store, client);
        // Earlier cases have left requests in the list. Growth by exactly one shows that the call
        // sent a single request and that last() belongs to this row.
        const qsizetype before = m_service.requests().size();
        std::optional<HttpResponse> r;
        if (endpoint == "login") r = await(api.login(Json{{"email", "a"}}));
        else if (endpoint == "signup") r = await(api.signup(Json{{"name", "a"}}));
        else if (endpoint == "forgot") r = await(api.forgotPassword(Json{{"email", "a"}}));
        else if (endpoint == "user+ct") r = await(api.user(true));
        else if (endpoint == "user") r = await(api.user(false));
        else if (endpoint == "delete") r = await(api.deleteUser("DELETE"));
        else if (endpoint == "servers") r = await(api.servers());
        else if (endpoint == "options") r = await(api.options());
        else if (endpoint == "report") r = await(api.reportGenerate(Json{{"issue", "x"}}));
        else if (endpoint == "feedback") r = await(api.feedbackStore({{"subject", "s"}}));
        QVERIFY(r && r->received);
        QCOMPARE(m_service.requests().size(), before + 1);
        const DevRequest &seen = m_service.requests().last();
        QCOMPARE(seen.path, path);
        QCOMPARE(seen.method, method);
        // Tests both directions: a listed header that is lacking fails, and so does an unlisted
        // one that was sent.
        for (const char *name : {"content-type", "accept", "authorization"}) {
            const bool expected = headers.contains(QString::fromLatin1(name));
            QVERIFY2(seen.headers.contains(name) == expected, name);
        }
        // An absent header reads as an empty value, which equals the empty QByteArray in the
        // "user" and "options" rows.
        QCOMPARE(seen.headers.value("content-type"), contentType);
        if (seen.headers.contains("accept"))
            QCOMPARE(seen.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(seen.headers.contains("cookie"), false);
    }

    // Blocked, the window reaches a pinned host at the address the service
    // found for it: the request goes there and still names the host.
    void pinnedHostsAreReachedAtTheirAddress()
    {
        const QUrl base(m_service.baseUrl());
        // The pin is written with "API" in capitals and the URL below in lower case, so the lookup
        // has to ignore case. The second address is from a range reserved for documentation; the
        // answer can come only from the first.
        pinnedhosts::set({{QStringLiteral("API.brontavia.test"), {base.host(), QStringLiteral("192.0.2.9")}}});
        // Pins are set through a free function and would outlast this case. The guard removes them
        // even when a QVERIFY returns early.
        const auto unpin = qScopeGuard([] { pinnedhosts::set({}); });
        HttpClient client;
        HttpRequest request;
        // A pin replaces the address only, so the port of the demo service has to be in the URL.
        request.url = QStringLiteral("http://api.brontavia.test:%1/v1/options").arg(base.port());
        request.timeout = std::chrono::seconds(10);
        const auto answer = await(client.send(request));
        QVERIFY(answer && answer->received);
        const DevRequest &seen = m_service.requests().last();
        QCOMPARE(seen.path, QByteArray("/v1/options"));
        QCOMPARE(seen.headers.value("host"), QStringLiteral("api.brontavia.test:%1").arg(base.port()).toUtf8());
    }

#ifndef Q_OS_WIN
    // Over TLS, the certificate is checked against the host's name, not the
    // address the request went to: a certificate for that name passes, one
    // for another name does not.
    void pinnedHostsKeepTheirNameForTls_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("answered");
        // Both rows use the same kind of certificate, made out to api.brontavia.test, and reach
        // the same local address. Only the name in the URL differs, so it alone decides the
        // outcome.
        QTest::addRow("the certificate's name") << "api.brontavia.test" << true;
        QTest::addRow("another name") << "ip.brontavia.test" << false;
    }
    // Makes a self-signed certificate, serves it from a small local TLS server, trusts it as a CA
    // and pins the row's host to that server. Trust in the issuer is thereby settled, which leaves
    // the name check as the thing under test.
    void pinnedHostsKeepTheirNameForTls()
    {
        QFETCH(QString, host);
        QFETCH(bool, answered);
        QTemporaryDir dir;
        const QString keyPath = dir.filePath("key.pem");
        const QString certificatePath = dir.filePath("certificate.pem");
        QProcess openssl;
        // Needs the openssl program on the path. -nodes leaves the key without a passphrase, so
        // QSslKey can read it without being given one, and the name is set both as common name and
        // as subjectAltName.
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                  "-subj", "/CN=api.brontavia.test", "-addext", "subjectAltName=DNS:api.brontavia.test",
                                  "-days", "2", "-keyout", keyPath, "-out", certificatePath});
        // waitForFinished() also gives false when the program could not be started, so a machine
        // without openssl fails here and not later with an unreadable certificate.
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        QFile certificateFile(certificatePath);
        QFile keyFile(keyPath);
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certificateFile, QSsl::Pem);
        // The algorithm has to be named when the key is loaded, and it must match the "ec" key
        // requested above.
        const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
        QVERIFY(!certificate.isNull() && !key.isNull());

        QSslServer server;
        QSslConfiguration served = QSslConfiguration::defaultConfiguration();
        served.setLocalCertificate(certificate);
        served.setPrivateKey(key);
        server.setSslConfiguration(served);
        // Port 0 lets the system pick a free port; serverPort() supplies it for the URL further
        // down.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // QSslServer announces a connection only once its encryption is set up, so the handler
        // deals with plain HTTP. In the row with the wrong name the client should give up without
        // ever getting the answer.
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QIODevice::readyRead, socket, [socket] {
                // The blank line marks the end of the request headers. The fixed answer declares
                // two bytes, the length of "{}".
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        });

        // The made-up certificate is trusted as a CA for this test alone.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        // Works on a copy of the default configuration, so that the unchanged one can be put back.
        // It is installed before the client is created and sends its request.
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        pinnedhosts::set({{host, {QStringLiteral("127.0.0.1")}}});
        // Captures before by reference, which is sound because before is declared earlier and so
        // is destroyed after the guard. Without the restore, later cases would go on trusting the
        // certificate.
        const auto restore = qScopeGuard([&before] {
            pinnedhosts::set({});
            QSslConfiguration::setDefaultConfiguration(before);
        });
        HttpClient client;
        HttpRequest request;
        request.url = QStringLiteral("https://%1:%2/v1/options").arg(host).arg(server.serverPort());
        request.timeout = std::chrono::seconds(10);
        const auto answer = await(client.send(request));
        QVERIFY(answer);
        // The send must complete in both rows, even when the TLS check fails. A refused
        // certificate shows as received being false, so the whole condition is compared with the
        // row's expectation.
        QCOMPARE(answer->received && answer->status == 200, answered);
    }
#endif

    // One ServiceApi object makes both calls, with the token written in between. A token cached at
    // construction would send "Bearer null" twice.
    void bearerIsReadAtCallTime()
    {
        HttpClient client;
        ServiceApi api(*m_store, client);
        await(api.servers());
        // With no token stored the header is still sent, with the word null in the token's place.
        QCOMPARE(m_service.requests().last().headers.value("authorization"), QByteArray("Bearer null"));
        m_store->write("token", "abc-123");
        await(api.servers());
        QCOMPARE(m_service.requests().last().headers.value("authorization"), QByteArray("Bearer abc-123"));
        QCOMPARE(m_service.requests().last().query, QByteArray("platform=windows"));
    }

    // Bodies are compared byte for byte, so the JSON keys must come out in the order they were put
    // in: email, password, device_id.
    void bodiesKeepTheirForm()
    {
        HttpClient client;
        ServiceApi api(*m_store, client);
        Json body = Json::object();
        body["email"] = "x@y";
        body["password"] = "p w";
        body["device_id"] = "id";
        await(api.login(body));
        QCOMPARE(m_service.requests().last().body, QByteArray(R"({"email":"x@y","password":"p w","device_id":"id"})"));

        await(api.feedbackStore({{"subject", "Hi & bye"}, {"email", "a+b@c.d"}, {"message", "ü =?"}}));
        QCOMPARE(m_service.requests().last().body, QByteArray("subject=Hi+%26+bye&email=a%2Bb%40c.d&message=%C3%BC+%3D%3F"));

        await(api.deleteUser("DELETE"));
        const DevRequest &del = m_service.requests().last();
        // The confirmation goes out twice, under the same three keys: once in the query and once
        // in the JSON body.
        QCOMPARE(del.query, QByteArray("confirmation_text=DELETE&confirmation=DELETE&text=DELETE"));
        QCOMPARE(del.body, QByteArray(R"({"confirmation_text":"DELETE","confirmation":"DELETE","text":"DELETE"})"));
    }

    void timeoutsFailWithTheirText_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("text");
        QTest::addRow("login") << "login" << QByteArray("/v1/login") << "TimeoutException: Login request timed out";
        QTest::addRow("signup") << "signup" << QByteArray("/v1/signup") << "TimeoutException: Sign up request timed out";
        QTest::addRow("forgot") << "forgot" << QByteArray("/v1/forgot-password") << "TimeoutException: Forgot password request timed out";
        QTest::addRow("servers") << "servers" << QByteArray("/v1/servers") << "TimeoutException: Server request timed out";
        QTest::addRow("options") << "options" << QByteArray("/v1/options") << "TimeoutException: Options request timed out";
        QTest::addRow("feedback") << "feedback" << QByteArray("/v1/feedback/store") << "TimeoutException: Feedback request timed out";
    }

    // A time-out still completes the call with a response object: timedOut is set, received is
    // not, and the description carries the endpoint's own text.
    void timeoutsFailWithTheirText()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, path);
        QFETCH(QString, text);
        // 30 s (15 s for options) scaled down to 300 ms (150 ms); the answer comes after 1 s.
        settings::overrideTimeoutScaleForTesting(0.01);
        // The fault is tied to the path, so the row's path must be the one its endpoint calls;
        // otherwise the answer would come at once and timedOut would be false.
        m_service.setFault(path, {DevService::FaultKind::Slow, 0, 1000, {}});
        HttpClient client;
        ServiceApi api(*m_store, client);
        QElapsedTimer clock;
        clock.start();
        std::optional<HttpResponse> r;
        if (endpoint == "login") r = await(api.login(Json::object()));
        else if (endpoint == "signup") r = await(api.signup(Json::object()));
        else if (endpoint == "forgot") r = await(api.forgotPassword(Json::object()));
        else if (endpoint == "servers") r = await(api.servers());
        else if (endpoint == "options") r = await(api.options());
        else if (endpoint == "feedback") r = await(api.feedbackStore({}));
        QVERIFY(r);
        QVERIFY(r->timedOut);
        QVERIFY(!r->received);
        QCOMPARE(r->errorDescription(), text);
        // The limit lies between the scaled time-out of 300 ms and the answer at 1000 ms, so
        // passing shows that the time-out ended the call and not the late answer.
        QVERIFY(clock.elapsed() < 900);
        // The late answer arrives and is ignored.
        testing_support::settle(1300);
    }

    // Rows with received false have no status or body to compare, so their 0 and false are mere
    // fillers. JSON null counts as valid JSON, unlike an empty body.
    void errorAnswersReachTheCaller_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("json");
        QTest::addRow("HTML page, 500") << int(DevService::FaultKind::Html) << 500 << true << false;
        QTest::addRow("JSON null") << int(DevService::FaultKind::JsonNull) << 200 << true << true;
        QTest::addRow("empty body") << int(DevService::FaultKind::Empty) << 200 << true << false;
        QTest::addRow("500 with JSON body") << int(DevService::FaultKind::Status) << 500 << true << true;
        QTest::addRow("reset mid-body") << int(DevService::FaultKind::Reset) << 0 << false << false;
        QTest::addRow("closed without answer") << int(DevService::FaultKind::Refuse) << 0 << false << false;
    }

    void errorAnswersReachTheCaller()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, received);
        QFETCH(bool, json);
        // The row's status has two uses: it is handed to the fault here and expected back from the
        // client below.
        m_service.setFault("/v1/login", {DevService::FaultKind(kind), status, 0, {}});
        HttpClient client;
        ServiceApi api(*m_store, client);
        // Uses the demo account's own credentials, so that a failure stems from the fault and not
        // from a rejected login.
        const auto r = await(api.login(Json{{"email", DevService::demoEmail()}, {"password", DevService::demoPassword()}}));
        QVERIFY(r);
        QCOMPARE(r->received, received);
        // An error status is still a received answer: a 500 reaches the caller with its body. Only
        // a broken or closed connection takes the other branch, where there must be a text to
        // show.
        if (received) {
            QCOMPARE(r->status, status);
            QCOMPARE(parseJson(r->body).has_value(), json);
        } else {
            QVERIFY(!r->errorDescription().isEmpty());
        }
    }

    // Port 1 on the loopback address stands for a host where nothing listens. The failure must
    // come back as neither received nor timed out, so that callers can tell it from a time-out.
    void refusedConnectionFails()
    {
        settings::overrideServiceBaseUrlForTesting("http://127.0.0.1:1/v1/");
        HttpClient client;
        ServiceApi api(*m_store, client);
        const auto r = await(api.options());
        // Put back before the checks, since a failing QVERIFY returns at once and would leave the
        // dead address in place for later cases.
        settings::overrideServiceBaseUrlForTesting(m_service.baseUrl());
        QVERIFY(r && !r->received && !r->timedOut);
        QVERIFY(!r->errorDescription().isEmpty());
    }

private:
    // Declared before m_store and so destroyed after it, which keeps the directory in place for as
    // long as the store may use its file.
    QTemporaryDir m_dir;
    DevService m_service;
    std::unique_ptr<Store> m_store;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestApi)
#include "tst_api.moc"
