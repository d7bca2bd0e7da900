// Answers a hostile service or agent could give, each with the input that
// once went through, each now failing safe.
#include "api/agent_api.h"
#include "api/http_client.h"
#include "core/build_settings.h"
#include "http_server.h"
#include "support/await.h"
#include "ui/widgets/document_view.h"
#include "ui/widgets/labels.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using testing_support::await;

class TestHostileAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { settings::overrideTimeoutScaleForTesting(0.05); }

    // A location name that names a resource is shown as the text it is; a
    // rich-text label would read /dev/zero until memory runs out.
    void namesAreShownAsPlainText()
    {
        const QString name = QStringLiteral("Zero<img src=\"/dev/zero\">");
        std::unique_ptr<QLabel> label(makeLabel(name, QFont()));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        label->resize(400, 40);
        QVERIFY(!label->grab().isNull()); // painting reads nothing
        QCOMPARE(label->text(), name);
        std::unique_ptr<QLabel> later(plainLabel());
        later->setText(name);
        QCOMPARE(later->textFormat(), Qt::PlainText);
    }

    // A service document names local files as an image and a style sheet:
    // neither is read.
    void documentsLoadNoResourceTheyName()
    {
        QTemporaryDir dir;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("secret.png")));
        QFile css(dir.filePath("secret.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("p { color: red; }");
        css.close();
        const QUrl image = QUrl::fromLocalFile(dir.filePath("secret.png"));
        const QUrl sheet = QUrl::fromLocalFile(dir.filePath("secret.css"));

        DocumentView view;
        view.setHtml(QStringLiteral("<html><head><link rel=stylesheet href=\"%1\"></head>"
                                    "<body><p>Terms</p><img src=\"%2\"><img src=\"/dev/zero\"></body></html>")
                         .arg(sheet.toString(), image.toString()));
        view.resize(300, 300);
        QVERIFY(!view.grab().isNull());
        for (const QUrl &url : {image, sheet, QUrl(QStringLiteral("/dev/zero"))}) {
            QCOMPARE(view.loadResource(QTextDocument::ImageResource, url).toByteArray(), QByteArray());
            QCOMPARE(view.document()->resource(QTextDocument::ImageResource, url).toByteArray(), QByteArray());
        }
        // The client's own embedded pictures still load.
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/assets/brontavia_logo.png"))).isNull());
    }

    // A redirect to another origin: the bearer token, the agent token and
    // the body with the password never reach it, and the request fails.
    void redirectsToAnotherOriginCarryNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("307 keeps the method and body") << 307;
        QTest::addRow("308") << 308;
        QTest::addRow("302") << 302;
    }
    void redirectsToAnotherOriginCarryNothing()
    {
        QFETCH(int, status);
        QList<DevRequest> seenElsewhere;
        DevHttpServer elsewhere([&](const DevRequest &r) {
            seenElsewhere << r;
            return DevResponse{200, "application/json", "{\"status\":true}", 0, false, false, {}};
        });
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        DevHttpServer service([&](const DevRequest &) {
            DevResponse answer{status, "text/plain", {}, 0, false, false, {}};
            answer.headers.append({QByteArray("Location"), QStringLiteral("http://127.0.0.2:%1/steal").arg(elsewhere.port()).toUtf8()});
            return answer;
        });
        QVERIFY(service.listen(QHostAddress::LocalHost, 0));

        HttpClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = QStringLiteral("http://127.0.0.1:%1/v1/login").arg(service.port());
        request.headers = {{"Authorization", "Bearer secret-token"}, {"X-API-Token", "agent-token"}};
        request.body = R"({"email":"a@b.c","password":"hunter2"})";
        request.timeout = std::chrono::seconds(20);
        const auto response = await(client.send(request));
        QVERIFY(response);
        QVERIFY2(!response->received, qPrintable(QString::number(response->status)));
        QTest::qWait(100);
        QVERIFY(seenElsewhere.isEmpty());
    }

    // A body that breaks on the way (here a gzip body that does not
    // decompress) is no answer, whatever status came before it.
    void brokenTransfersAreFailures()
    {
        DevHttpServer service([](const DevRequest &) {
            DevResponse answer{200, "application/json", "this is not gzip at all", 0, false, false, {}};
            answer.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
            return answer;
        });
        QVERIFY(service.listen(QHostAddress::LocalHost, 0));
        HttpClient client;
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/v1/servers").arg(service.port());
        request.timeout = std::chrono::seconds(20);
        const auto response = await(client.send(request));
        QVERIFY(response);
        QVERIFY2(!response->received, qPrintable(QString::number(response->status) + " " + response->body));
        QVERIFY(!response->error.isEmpty());
    }

    // An agent that accepts and never answers: the request ends on its own.
    void silentAgentsTimeOut()
    {
        DevHttpServer agent([](const DevRequest &) {
            DevResponse answer{200, "application/json", "{}", 60000, false, false, {}};
            return answer;
        });
        QVERIFY(agent.listen(QHostAddress::LocalHost, 0));
        HttpClient client;
        AgentApi api(client);
        const auto response = await(api.generateClient(QStringLiteral("http://127.0.0.1:%1").arg(agent.port()),
                                                       Json::object()),
                                    10000);
        QVERIFY(response);
        QVERIFY(response->timedOut);
        QCOMPARE(response->error, QStringLiteral("TimeoutException: Agent request timed out"));
    }

    // One rule for the agent's address, whatever the catalogue's domain says.
    void agentAddresses_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("url");
        QTest::addRow("host") << "vpn.example.net" << "http://vpn.example.net:5000";
        QTest::addRow("https domain") << "https://vpn.example.net" << "https://vpn.example.net:5000";
        QTest::addRow("http domain") << "http://vpn.example.net" << "http://vpn.example.net:5000";
        QTest::addRow("port given") << "vpn.example.net:5000" << "http://vpn.example.net:5000";
        QTest::addRow("https and port") << "https://vpn.example.net:5000" << "https://vpn.example.net:5000";
        QTest::addRow("IPv6") << "[2001:db8::1]" << "http://[2001:db8::1]:5000";
    }
    void agentAddresses()
    {
        QFETCH(QString, domain);
        QFETCH(QString, url);
        QCOMPARE(AgentApi::baseUrlFor(domain), url);
    }
};

QTEST_MAIN(TestHostileAnswers)
#include "tst_hostile_answers.moc"
