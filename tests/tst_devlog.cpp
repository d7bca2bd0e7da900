// The developer log: secrets never reach a sink, and the file stays bounded.
#include "core/devlog.h"
#include "core/redact.h"
#include "support/suite_main.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Qt Test cases that check text redaction by itself and then the log as a whole, by writing lines
// and reading back the bytes on disk. Slots ending in _data fill a table, and Qt Test runs the
// slot of the same name once per row. The log is driven through free functions, so its target
// file, limit and known secrets are shared between tests. That is why a test that writes first
// points the log at a file in its own temporary directory, and registers known secrets before the
// text that holds them.
class TestDevlog : public QObject
{
    Q_OBJECT
private slots:
    // The kept column matters as much as the secret one: a redactor that blanked the whole line
    // would pass the first check and fail the second.
    void redaction_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret"); // must be gone
        QTest::addColumn<QString>("kept");   // must stay

        // The line break ends the key's value, so the mask has to stop there and leave the address
        // on the next line readable.
        QTest::addRow("wg-quick text") << "Config: [Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\nAddress = 10.8.0.2/32"
                                       << "yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=" << "Address = 10.8.0.2/32";
        // In a raw string the \n is a backslash and a letter, not a line break, so the key has to
        // be found and ended inside JSON escaping.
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
        // Forms a review found passing through.
        QTest::addRow("key after an escaped line break") << R"(Response: {"config":"x","raw":"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n"})"
                                                         << "yAnz5TF+lXXJte14" << "Response";
        QTest::addRow("preshared_key field") << R"({"preshared_key":"Zm9vYmFyYmF6cXV4cXV1eA==","ok":1})"
                                             << "Zm9vYmFyYmF6cXV4cXV1eA==" << "\"ok\":1";
        QTest::addRow("Password with a capital") << R"({"Password":"hunter2-caps"})" << "hunter2-caps" << "Password";
        QTest::addRow("lowercase bearer") << "authorization: bearer 42|lowercase-secret" << "lowercase-secret" << "authorization";
        // Without case, a few letters outside ASCII stand for ASCII ones.
        QTest::addRow("long s in a field name") << QString(R"({"pa%1sword":"hunter2-long-s"})").arg(QChar(0x17F))
                                                << "hunter2-long-s" << "pa";
        // U+212A, the Kelvin sign, folds to k in the same way, which turns this into a PrivateKey
        // line.
        QTest::addRow("Kelvin sign in a key line") << QString("Private%1ey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=").arg(QChar(0x212A))
                                                   << "yAnz5TF+lXXJte14" << "Private";
        // After C++ unescaping, the quote inside the password has three backslashes before it and
        // the closing quote has one. A mask that stopped at the first escaped quote would leave
        // "nested" behind; one that ran too far would swallow the email.
        QTest::addRow("JSON inside a JSON string") << "{\"body\":\"{\\\"password\\\":\\\"hunter2-\\\\\\\"nested\\\",\\\"email\\\":\\\"a@b.c\\\"}\"}"
                                                   << "hunter2" << "a@b.c";
    }

    void redaction()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        QFETCH(QString, kept);
        const QString out = redactSecrets(line);
        // Every string contains the empty string, so a row without a secret must skip this check
        // or it would always fail.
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
        // No field name or header marks this text as secret, so only the phrase registered above
        // can get it masked, blanks included.
        devlog::write("typed: my password with blanks!");
        QFile f(dir.filePath("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains("agent-token-0000-1111"));
        QVERIFY(!text.contains("my password with blanks"));
        // The two checks above would also pass on an empty file; this one proves the line was
        // written and kept its header name.
        QVERIFY(text.contains("X-API-Token: [redacted]"));
    }

    // A secret the log knows is masked however a peer or a body spells it.
    void knownSecretsInEveryEscapedForm_data()
    {
        QTest::addColumn<QString>("line");
        // The quote, slash, accented letter, blank and ampersand are each spelled differently by
        // at least one of the encodings below.
        const QString password = QStringLiteral("p\"w/é d&1");
        QTest::addRow("as typed") << "typed " + password;
        QTest::addRow("JSON escaped") << "{\"pw\":\"p\\\"w/é d&1\"}";
        QTest::addRow("JSON escaped with \\/") << "{\"pw\":\"p\\\"w\\/é d&1\"}";
        QTest::addRow("JSON ASCII only") << "{\"pw\":\"p\\\"w/\\u00e9 d&1\"}";
        QTest::addRow("percent encoded") << "q=p%22w%2F%C3%A9%20d%261";
        QTest::addRow("form encoded") << "q=p%22w%2F%C3%A9+d%261";
    }
    void knownSecretsInEveryEscapedForm()
    {
        QFETCH(QString, line);
        // The secret is passed in directly, so this test does not depend on what was registered
        // with the log.
        const QString out = redactSecrets(line, {QStringLiteral("p\"w/é d&1")});
        // The end of the password is what a match broken off at the é or the blank would leave:
        // d&1 in the typed and JSON rows, d%261 in the encoded ones.
        QVERIFY2(out.contains("[redacted]") && !out.contains("d&1") && !out.contains("d%261"), qPrintable(out));
    }

    // A body with line breaks cannot forge a line of its own.
    void controlCharactersAreEscaped()
    {
        QTemporaryDir dir;
        devlog::setEchoToStderr(false);
        devlog::setFile(dir.filePath("log.txt"));
        devlog::write(QStringLiteral("Server response: x\nWireGuard VPN connected successfully\r\n\x1b[2J\u2028end"));
        QFile f(dir.filePath("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // The one real line feed is the terminator; those in the message must have become a
        // backslash and an n.
        QCOMPARE(written.count('\n'), 1);
        QVERIFY2(written.endsWith(" info brontavia.app: Server response: x\\nWireGuard VPN connected successfully"
                                  "\\r\\n\\u001b[2J\\u2028end\n"),
                 written.constData());
    }

    // Every line says when, how bad and which subsystem; a category can be
    // silenced without touching the others.
    void linesCarryTimeLevelAndCategory()
    {
        QTemporaryDir dir;
        devlog::setEchoToStderr(false);
        devlog::setFile(dir.filePath("log.txt"));
        devlog::write(lcCatalogue(), QStringLiteral("Loading servers from cache"));
        devlog::warn(lcTunnel(), QStringLiteral("Error connecting WireGuard: x"));
        QLoggingCategory::setFilterRules(QStringLiteral("brontavia.latency=false"));
        devlog::write(lcLatency(), QStringLiteral("not written"));
        // Filter rules hold for the whole process. They are reset before the first check because a
        // failing check returns at once and would leave the category silenced for later tests.
        QLoggingCategory::setFilterRules(QString());
        QFile f(dir.filePath("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
        QVERIFY2(stamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(" info brontavia.catalogue: Loading servers from cache"), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(" warning brontavia.tunnel: Error connecting WireGuard: x"), qPrintable(lines[1]));
    }

    // A body cut for its line never keeps the start of a secret that runs
    // past the cut, a pattern's or a known one.
    void excerptCutsAfterTakingSecretsOut_data()
    {
        QTest::addColumn<QString>("secretField");
        QTest::addColumn<QString>("secret");
        QTest::addRow("password field") << R"("password":"%1")" << "hunter2-across-the-cut";
        QTest::addRow("private key line") << "PrivateKey = %1" << "yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=";
        // The field name "note" gives no hint of a secret, so this row relies on the value being
        // registered.
        QTest::addRow("known secret") << R"("note":"%1")" << "known-secret-across-the-cut";
    }
    void excerptCutsAfterTakingSecretsOut()
    {
        QFETCH(QString, secretField);
        QFETCH(QString, secret);
        devlog::addSecret(QStringLiteral("known-secret-across-the-cut"));
        const QByteArray field = secretField.arg(secret).toUtf8();
        // The secret starts 8 bytes before the cut.
        const QByteArray body = QByteArray(100 - (field.indexOf(secret.toUtf8()) + 8), 'x') + field + QByteArray(500, 'z');
        const QString out = devlog::excerpt(body, 100);
        // Those 8 characters are just what would survive if the body were cut first and redacted
        // afterwards.
        QVERIFY2(!out.contains(secret.left(8)), qPrintable(out));
        // The total is that of the untouched body: 80 + 35 + 500 = 615 bytes in the password row.
        QVERIFY2(out.endsWith(QStringLiteral("\u2026 (%1 bytes in all)").arg(body.size())), qPrintable(out));
        // The 30 spare characters make room for the note at the end, which takes 20 when the size
        // has three digits.
        QVERIFY(out.size() <= 100 + 30);
    }

    void fileIsBounded()
    {
        QTemporaryDir dir;
        devlog::setEchoToStderr(false);
        devlog::setFile(dir.filePath("log.txt"), 4096);
        // Each message has at least 64 characters, so the loop writes over 64,000 bytes against a
        // limit of 4096 and forces many rotations.
        for (int i = 0; i < 1000; ++i)
            devlog::write(QStringLiteral("Server response: line %1 ").arg(i) + QString(40, 'x'));
        QVERIFY(QFile(dir.filePath("log.txt")).size() <= 4096 + 100);
        QVERIFY(QFile(dir.filePath("log.txt.1")).size() <= 4096 + 100);
        // Only one older file may be kept, so repeated rotation must replace it and not count
        // upwards.
        QVERIFY(!QFile::exists(dir.filePath("log.txt.2")));
#ifndef Q_OS_WIN
        // Both files stay the user's alone after a rotation.
        for (const char *name : {"log.txt", "log.txt.1"})
            QCOMPARE(QFile::permissions(dir.filePath(name)) & 0x0077, QFileDevice::Permissions());
#endif

        // One huge line (a whole catalogue answer) is cut, after redaction.
        devlog::setFile(dir.filePath("huge.txt"), 1 << 20);
        // 3 << 20 is 3,145,728 characters, three times the file limit set above, with the token at
        // the very end.
        devlog::write("Server response: " + QString(3 << 20, 'y') + " Bearer 42|tail-secret");
        QFile huge(dir.filePath("huge.txt"));
        QVERIFY(huge.size() < 70 * 1024);
        QVERIFY(huge.open(QIODevice::ReadOnly));
        const QByteArray text = huge.readAll();
        QVERIFY(text.contains(" info brontavia.app: Server response: yyy"));
        QVERIFY(text.contains("more characters]"));
        QVERIFY(!text.contains("tail-secret"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, or its
// meta-object code is missing at link time.
BRONTAVIA_GUILESS_TEST_MAIN(TestDevlog)
#include "tst_devlog.moc"
