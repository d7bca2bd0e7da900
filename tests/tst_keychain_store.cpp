// The store's credential keys in the real Secret Service (a private D-Bus
// session with gnome-keyring, as scripts/test.sh starts it), and with no
// Secret Service on the bus at all (--no-secret-service). On Windows the
// keys live in the Credential Manager (Wine's, in the Windows test run).
#include "core/devlog.h"
#include "core/keychain_vault.h"
#include "core/store.h"
#include "support/await.h"
#include "support/suite_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using testing_support::await;

namespace {
bool g_noSecretService = false;

QString textOf(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TestKeychainStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        devlog::setFile(m_dir.filePath("log.txt"));
#ifndef Q_OS_WIN
        if (!g_noSecretService && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private D-Bus session with gnome-keyring that scripts/test.sh starts");
#endif
    }

    void secretsGoToTheCredentialStorageOnly()
    {
        // A service name of its own, so runs never see each other's entries.
        const QString service = "BrontaviaTest-" + QUuid::createUuid().toString(QUuid::Id128);
        const QString path = m_dir.filePath("store.json");
        const QString password = "pw-" + QUuid::createUuid().toString(QUuid::Id128);
        const QString token = "tok-" + QUuid::createUuid().toString(QUuid::Id128);
        {
            Store store(path, std::make_shared<KeychainVault>(service));
            QVERIFY(await(store.open()));
            store.write("password", password.toStdString());
            store.write("token", token.toStdString());
            store.write("email", "someone@example.test");
            QVERIFY(await(store.flushed()));
            QCOMPARE(textOf(store.read("token")), token);
        }
        const QByteArray bytes = fileBytes(path);
        QVERIFY(bytes.contains("someone@example.test"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(token.toUtf8()));
        const QString log = QString::fromUtf8(fileBytes(m_dir.filePath("log.txt")));
        QVERIFY(!log.contains(password));

        auto vault = std::make_shared<KeychainVault>(service);
        Store reopened(path, vault);
        QVERIFY(await(reopened.open()));
        if (g_noSecretService) {
            // Kept in memory for that run only: a new run finds nothing.
            QVERIFY(reopened.read("token").is_null());
            QCOMPARE(log.count("Credential storage is not available"), 1);
            return;
        }
        QCOMPARE(textOf(reopened.read("password")), password);
        QCOMPARE(textOf(reopened.read("token")), token);
        const auto entry = await(vault->read("token"));
        QVERIFY(entry && entry->status == CredentialVault::Status::Ok);

        // Erase (logout) removes the protected entries too.
        QVERIFY(await(reopened.erase()));
        const auto gone = await(vault->read("token"));
        QVERIFY(gone && gone->status == CredentialVault::Status::NotFound);
        Store afterLogout(path, std::make_shared<KeychainVault>(service));
        QVERIFY(await(afterLogout.open()));
        QVERIFY(afterLogout.read("password").is_null());
    }

private:
    QTemporaryDir m_dir;
};

static int runSuite(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-secret-service")
            g_noSecretService = true;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    QCoreApplication app(argc, argv);
    TestKeychainStore test;
    return QTest::qExec(&test, args);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_keychain_store.moc"
