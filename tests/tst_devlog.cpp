// The developer log: secrets never reach a sink, and the file stays bounded.
#include "core/devlog.h"
#include "core/redact.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDevlog : public QObject
{
    Q_OBJECT
private slots:
    void redaction_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret"); // must be gone
        QTest::addColumn<QString>("kept");   // must stay

        QTest::addRow("wg-quick text") << "Config: [Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.2/32"
                                       << "yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=" << "Address = 10.8.0.2/32";
        QTest::addRow("config inside JSON") << R"(Response: {"config":"[Interface]\nPrivateKey = abcDEF123+/=\n","ip_address":"10.8.0.2"})"
                                            << "abcDEF123" << "10.8.0.2";
        QTest::addRow("preshared key") << "PresharedKey=Zm9vYmFyYmF6cXV4cXV1eA==" << "Zm9vYmFyYmF6cXV4cXV1eA==" << "PresharedKey";
        QTest::addRow("access token in reply") << R"({"status":true,"access_token":"42|s3cr3tT0ken","user":{"slug":"demo"}})"
                                               << "s3cr3tT0ken" << "\"slug\":\"demo\"";
        QTest::addRow("password in JSON body") << R"({"email":"a@b.c","password":"hunter2-xyz"})" << "hunter2-xyz" << "a@b.c";
        QTest::addRow("password in form") << "email=a%40b&password=hunter2-form&x=1" << "hunter2-form" << "x=1";
        QTest::addRow("bearer header") << "Authorization: Bearer 42|abcdef" << "42|abcdef" << "Authorization";
        QTest::addRow("bearer null stays") << "Authorization: Bearer null" << "" << "Bearer null";
        QTest::addRow("qr code") << R"({"qr_code":"data:image/png;base64,iVBORw0KG"})" << "iVBORw0KG" << "qr_code";
    }

    void redaction()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        const QString out = redactSecrets(line);
        if (!secret.isEmpty())
            QVERIFY2(!out.contains(secret), qPrintable(out));
        QVERIFY2(out.contains(kept), qPrintable(out));
    }

    void knownSecretsNeverReachTheFile()
    {
        QTemporaryDir dir;
        devlog::setEchoToStderr(false);
        devlog::setFile(dir.filePath("log.txt"));
        devlog::addSecret("agent-token-0000-1111");
        devlog::addSecret("my password with blanks");
        devlog::write("X-API-Token: agent-token-0000-1111");
        devlog::write("typed: my password with blanks!");
        QFile f(dir.filePath("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains("agent-token-0000-1111"));
        QVERIFY(!text.contains("my password with blanks"));
        QVERIFY(text.contains("X-API-Token: [redacted]"));
    }

    void fileIsBounded()
    {
        QTemporaryDir dir;
        devlog::setEchoToStderr(false);
        devlog::setFile(dir.filePath("log.txt"), 4096);
        for (int i = 0; i < 1000; ++i)
            devlog::write(QStringLiteral("Server response: line %1 ").arg(i) + QString(40, 'x'));
        QVERIFY(QFile(dir.filePath("log.txt")).size() <= 4096 + 100);
        QVERIFY(QFile(dir.filePath("log.txt.1")).size() <= 4096 + 100);
        QVERIFY(!QFile::exists(dir.filePath("log.txt.2")));

        // One huge line (a whole catalogue answer) is cut, after redaction.
        devlog::setFile(dir.filePath("huge.txt"), 1 << 20);
        devlog::write("Server response: " + QString(3 << 20, 'y') + " Bearer 42|tail-secret");
        QFile huge(dir.filePath("huge.txt"));
        QVERIFY(huge.size() < 70 * 1024);
        QVERIFY(huge.open(QIODevice::ReadOnly));
        const QByteArray text = huge.readAll();
        QVERIFY(text.startsWith("Server response: yyy"));
        QVERIFY(text.contains("more characters]"));
        QVERIFY(!text.contains("tail-secret"));
    }
};

QTEST_GUILESS_MAIN(TestDevlog)
#include "tst_devlog.moc"
