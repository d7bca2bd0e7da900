// Answers a hostile service or agent could give, each with the input that
// once went through, each now failing safe.
#include "api/agent_api.h"
#include "api/http_client.h"
#include "core/build_settings.h"
#include "http_server.h"
#include "support/await.h"
#include "demo_data.h"
#include "ui/widgets/document_view.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/picture_decoder.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using testing_support::await;

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, format);
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A few bytes of PNG that claim a picture of width × height: the header
// alone, as a decompression bomb starts.
QByteArray claimedPng(quint32 width, quint32 height)
{
    const auto bigEndian = [](QByteArray &to, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            to.append(char((value >> shift) & 0xff));
    };
    const auto chunk = [&](const QByteArray &typeAndData) {
        QByteArray out;
        bigEndian(out, quint32(typeAndData.size() - 4));
        out.append(typeAndData);
        bigEndian(out, crc32(typeAndData));
        return out;
    };
    QByteArray header("IHDR");
    bigEndian(header, width);
    bigEndian(header, height);
    header.append("\x08\x06\x00\x00\x00", 5);
    QByteArray data("IDAT\x78\x9c", 6);
    data.append(QByteArray(4000, '\0'));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(header) + chunk(data) + chunk("IEND");
}

QByteArray svg(const QByteArray &body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)"
        + body + "</svg>";
}

struct PictureCase {
    const char *name;
    QByteArray bytes;
    QSize kept;
};

std::vector<PictureCase> svgCases()
{
    return {
        {"SVG image from a local file", svg(R"x(<image href="/etc/hostname" width="64" height="64"/>)x"), {}},
        {"SVG xlink image from a file URL", svg(R"x(<image xlink:href="file:///etc/passwd" width="64" height="64"/>)x"), {}},
        {"SVG style from the network", svg(R"x(<rect width="64" height="64" style="fill:url(http://127.0.0.1:9/x)"/>)x"), {}},
        {"SVG with entities",
         QByteArray(R"x(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaa">]>)x") + svg("<text>&a;</text>"), {}},
        {"SVG referring to itself",
         svg(R"x(<defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient>)x"
             R"x(<circle id="c" r="20"/></defs><rect width="64" height="64" fill="url(#g)"/><use href="#c"/>)x"),
         QSize(128, 128)},
    };
}

} // namespace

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

    // An answer nested far past any real one (anyone on the agent's plain
    // HTTP path can send it) is refused while it is read, so nothing copies
    // or writes out a value deep enough to overflow the stack.
    void deeplyNestedAnswersAreRefused()
    {
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        DevHttpServer agent([deep](const DevRequest &) {
            DevResponse answer{200, "application/json", deep, 0, false, false, {}};
            return answer;
        });
        QVERIFY(agent.listen(QHostAddress::LocalHost, 0));
        HttpClient client;
        AgentApi api(client);
        const auto response =
            await(api.generateClient(QStringLiteral("http://127.0.0.1:%1").arg(agent.port()), Json::object()), 10000);
        QVERIFY(response && response->received);
        const Result<Json> answer = response->json(QStringLiteral("not JSON"));
        QVERIFY(!answer);
        QCOMPARE(answer.error(), QStringLiteral("not JSON"));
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

    // Location pictures: the claimed size is checked before decoding, an SVG
    // may not reach outside itself, and what is kept is the drawn size.
    void pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("kept"); // empty: refused
        QTest::addRow("PNG claiming 5,700 x 5,700 in 4 KB") << claimedPng(5700, 5700) << QSize();
        QTest::addRow("PNG claiming 100,000 x 1") << claimedPng(100000, 1) << QSize();
        for (const auto &[name, bytes, kept] : svgCases())
            QTest::addRow("%s", name) << bytes << kept;
        QTest::addRow("HTML") << QByteArray("<html><body>not a picture</body></html>") << QSize();
        QTest::addRow("a strip 1000 x 100") << picture(1000, 100) << QSize();
        QTest::addRow("PNG 256 x 256 kept at 128") << picture(256, 256) << QSize(128, 128);
        QTest::addRow("PNG 64 x 64 kept as it is") << picture(64, 64) << QSize(64, 64);
        QTest::addRow("JPEG 300 x 200 kept at 192 x 128") << picture(300, 200, "JPEG") << QSize(192, 128);
    }
    void pictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, kept);
        QString why;
        const QImage image = pictures::decode(bytes, &why);
        QCOMPARE(image.size(), kept.isEmpty() ? QSize(0, 0) : kept);
        if (kept.isEmpty())
            QVERIFY(!why.isEmpty());
        // The claimed size alone refuses the bombs: nothing was decoded.
        if (QByteArray(QTest::currentDataTag()).startsWith("PNG claiming"))
            QVERIFY2(why == "too large" || why == "too narrow", qPrintable(why));
    }

    // The memory cache holds a bounded number of bytes; a picture it let go
    // comes back from the disk cache when it is drawn again.
    void pictureMemoryIsBounded()
    {
        QTemporaryDir cache;
        ImageLoader::setCacheDirectory(cache.path());
        DevHttpServer images([](const DevRequest &r) {
            return DevResponse{200, "image/png", demo::locationImage(r.path.mid(1).toInt()), 0, false, false, {}};
        });
        QVERIFY(images.listen(QHostAddress::LocalHost, 0));
        ImageLoader &loader = ImageLoader::instance();
        const qint64 budget = 10 * 64 * 64 * 4;
        loader.setMemoryBudget(budget);
        const auto address = [&](int n) { return QStringLiteral("http://127.0.0.1:%1/%2").arg(images.port()).arg(n); };
        int done = 0;
        const auto counting = connect(&loader, &ImageLoader::finished, this, [&] { ++done; });
        for (int n = 0; n < 30; ++n)
            QCOMPARE(loader.state(address(n)), ImageLoader::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(done, 30, 10000);
        QVERIFY(loader.memoryInUse() <= budget);
        QCOMPARE(loader.state(address(29)), ImageLoader::State::Ready);
        QCOMPARE(loader.state(address(0)), ImageLoader::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(loader.state(address(0)), ImageLoader::State::Ready, 5000);
        QCOMPARE(loader.pixmap(address(0)).size(), QSize(64, 64));
        disconnect(counting);
    }
};

BRONTAVIA_TEST_MAIN(TestHostileAnswers)
#include "tst_hostile_answers.moc"
