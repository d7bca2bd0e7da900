// The persistent store: in-memory reads, ordered and coalesced saves, the
// logout erase, a corrupt file set aside, credential keys kept off the file.
#include "core/devlog.h"
#include "core/store.h"
#include "support/await.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>

using testing_support::await;

// Compares two JSON values by their text.
#define JSON_COMPARE(actual, expected) \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {
// The result of open() is not checked: a file that is missing or cannot be opened gives an empty
// array, the same as an empty file. Tests that must tell these apart ask QFile::exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Text that does not parse gives a default Json instead of an error, so a missing or torn file
// shows up as a failed comparison in the calling test.
Json fileJson(const QString &path)
{
    return parseJson(fileBytes(path)).value_or(Json());
}
} // namespace

// The tests look at a store from three sides: read() for what memory holds, fileJson() or
// fileBytes() for what reached the disk, and the vault's entries for the credentials. Several
// depend on whether the event loop has run between two lines, so adding an await or processEvents
// can change what they prove.
class TestStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again for each data row, so no file, vault
    // entry or log line carries over.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The "data" folder is not made here. Tests that plant a file before opening the store
        // have to create it themselves.
        m_path = m_dir->filePath("data/store.json");
        m_vault = std::make_shared<MemoryVault>();
        devlog::setEchoToStderr(false);
        // The log lies in the temporary folder so that withoutVaultSecretsStayInMemoryOnly can
        // read it back.
        devlog::setFile(m_dir->filePath("log.txt"));
    }

    void freshStoreReadsEverythingAbsent()
    {
        Store store(m_path, m_vault);
        QVERIFY(await(store.open()));
        QVERIFY(store.read("user_consent").is_null());
        QVERIFY(store.read("token").is_null());
        // Opening alone must not create the settings file, since its presence is what marks a
        // client that ran before.
        QVERIFY(!QFile::exists(m_path));
#ifndef Q_OS_WIN // Windows: the profile's access list keeps it private
        // 0x0077 covers the read, write and execute bits of group and others. A folder open to its
        // owner alone leaves 0 after the mask.
        QCOMPARE(QFileInfo(QFileInfo(m_path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
#endif
    }

    void readAfterWriteIsImmediateAndSaved()
    {
        Store store(m_path, m_vault);
        await(store.open());
        // The task is kept so that it can be awaited further down, after the checks that need the
        // save not to have happened yet.
        auto pending = store.write("selectedServer", 3); // not awaited
        JSON_COMPARE(store.read("selectedServer"), Json(3));
        QVERIFY(!QFile::exists(m_path)); // saved later, from the event loop
        QVERIFY(await(std::move(pending)));
        JSON_COMPARE(fileJson(m_path)["selectedServer"], Json(3));
#ifndef Q_OS_WIN
        QVERIFY((QFile(m_path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)) == 0);
#endif

        // Awaiting the removal is enough for the key to be gone from the file as well; no
        // flushed() is needed.
        QVERIFY(await(store.remove("selectedServer")));
        QVERIFY(store.read("selectedServer").is_null());
        QVERIFY(!fileJson(m_path).contains("selectedServer"));
    }

    // 10,000 writes over 100 keys in one burst: a couple of saves, the last
    // value of every key on disk, and every write acknowledged only once
    // its value (or a later one) is on disk.
    void burstIsSavedInOrderInFewWrites()
    {
        Store store(m_path, m_vault);
        await(store.open());
        std::vector<QCoro::Task<void>> writes;
        // 10,000 counters and the one favoriteServers entry.
        writes.reserve(10001);
        for (int i = 0; i < 10000; ++i)
            writes.push_back(store.write(QStringLiteral("counter_%1").arg(i % 100), i));
        writes.push_back(store.write("favoriteServers", Json::array({Json{{"id", 1}}})));
        // Write 4242 set counter_42 to 4242, but 9942 was the last value given to that key before
        // the loop ran. The older write is therefore acknowledged by a save that already holds the
        // newer value.
        QVERIFY(await(std::move(writes[4242])));
        JSON_COMPARE(fileJson(m_path)["counter_42"], Json(9942)); // the whole burst went in one save
        QVERIFY(await(store.flushed()));
        const Json saved = fileJson(m_path);
        // The last i with i % 100 == key is 9900 + key: counter_0 ends at 9900 and counter_99 at
        // 9999.
        for (int key = 0; key < 100; ++key)
            JSON_COMPARE(saved[QStringLiteral("counter_%1").arg(key).toStdString()], Json(9900 + key));
        JSON_COMPARE(saved["favoriteServers"][0]["id"], Json(1));
        QVERIFY2(store.saveCount() <= 2, qPrintable(QString::number(store.saveCount())));

        // A second burst while the first is still being acknowledged: still in order.
        for (int i = 0; i < 10000; ++i)
            store.write("counter_0", -i);
        // The tasks of this burst were dropped, so flushed() is what waits for their values to
        // reach the disk.
        QVERIFY(await(store.flushed()));
        JSON_COMPARE(fileJson(m_path)["counter_0"], Json(-9999));
        // saveCount() runs on from the first burst: at most two saves for each of the two.
        QVERIFY2(store.saveCount() <= 4, qPrintable(QString::number(store.saveCount())));
    }

    void reopenedStoreHoldsWhatWasSaved()
    {
        {
            Store store(m_path, m_vault);
            await(store.open());
            store.write("killSwitchEnabled", true);
            // The value is a string that happens to hold JSON text. It must come back as that
            // string, not as a parsed array.
            store.write("servers", "[{\"id\":1}]");
        } // destroyed before the event loop ran: still saved
        Store again(m_path, m_vault);
        await(again.open());
        JSON_COMPARE(again.read("killSwitchEnabled"), Json(true));
        JSON_COMPARE(again.read("servers"), Json("[{\"id\":1}]"));
    }

    // A save is written off the UI thread. What changes while it is under
    // way goes in the next save, after it; a store destroyed meanwhile
    // waits for it and then saves the rest.
    void changesDuringASaveFollowIt()
    {
        // 8 << 20 is 8,388,608 characters, enough to make it likely that the save is still being
        // written when the next change arrives.
        const std::string large(8 << 20, 'x'); // a catalogue's cache, about
        {
            Store store(m_path, m_vault);
            await(store.open());
            store.write("servers", large);
            QCoreApplication::processEvents(); // its save begins
            store.write("selectedServer", 1);
            QVERIFY(await(store.flushed()));
            // Exactly two: the first save was begun with the large value alone, and selectedServer
            // went in the one after it.
            QCOMPARE(store.saveCount(), 2);
            JSON_COMPARE(fileJson(m_path)["selectedServer"], Json(1));

            // One character longer than before, so the size checked at the end tells this value
            // from the first one.
            store.write("servers", large + "y");
            QCoreApplication::processEvents();
            store.write("selectedServer", 2);
        } // destroyed while the save may still run
        // Read after the store is gone and with no further waiting, so the destructor itself must
        // have finished both the running save and the one for selectedServer.
        const Json saved = fileJson(m_path);
        JSON_COMPARE(saved["selectedServer"], Json(2));
        QCOMPARE(saved["servers"].get<std::string>().size(), large.size() + 1);
    }

    void logoutEraseKeepsOnlyConsent_data()
    {
        QTest::addColumn<bool>("consent");
        QTest::addRow("consent given") << true;
        QTest::addRow("consent never given") << false;
    }

    void logoutEraseKeepsOnlyConsent()
    {
        QFETCH(bool, consent);
        Store store(m_path, m_vault);
        await(store.open());
        if (consent)
            store.write("user_consent", true);
        store.write("token", "tok-123456");
        store.write("password", "pw-abcdefg");
        store.write("fallback_wireguard_config", "[Interface]\nPrivateKey = abc\n");
        store.write("selectedServer", 2);
        await(store.flushed());

        // The consent has to be read before erase(), which clears it too. Keeping it is the
        // caller's work: read, erase, write back.
        const bool hadConsent = store.read("user_consent") == Json(true);
        await(store.erase());
        if (hadConsent)
            await(store.write("user_consent", true));

        const Json onDisk = fileJson(m_path);
        // Without consent the file must still hold an empty object. A deleted file would not do,
        // as fileJson() would not give {} for it.
        const Json expected = consent ? Json{{"user_consent", true}} : Json::object();
        JSON_COMPARE(onDisk, expected);
        QVERIFY(m_vault->entries.isEmpty());
        QVERIFY(store.read("token").is_null());
    }

    void corruptFileIsSetAsideAndStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("torn object") << QByteArray("{\"token\":\"abc\",\"serv");
        QTest::addRow("an array") << QByteArray("[1,2,3]");
        // The length is given because the first byte is zero, where a plain C string would end and
        // leave the row empty.
        QTest::addRow("binary") << QByteArray("\x00\xff\xfe", 3);
        // A file of no bytes counts as corrupt, unlike a missing one, which is simply a fresh
        // store.
        QTest::addRow("empty file") << QByteArray();
        // The brackets balance, so the depth of 100,000 arrays is the one thing wrong with this
        // text.
        QTest::addRow("nested past any real store") << "{\"cache\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    }

    void corruptFileIsSetAsideAndStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the bytes to disk before the store opens the same path.
        f.close();

        Store store(m_path, m_vault);
        // A corrupt file does not make open() fail; the store goes on empty and usable.
        QVERIFY(await(store.open()));
        QVERIFY(store.fileKeys().isEmpty());
        const QStringList aside = QDir(QFileInfo(m_path).absolutePath()).entryList({"store.json.bad-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(QFileInfo(m_path).absolutePath() + "/" + aside[0]), content);
        await(store.write("user_consent", true));
        // Built outside the macro, because the comma within the braces would split the macro's
        // arguments.
        const Json expected = Json{{"user_consent", true}};
        JSON_COMPARE(fileJson(m_path), expected);
    }

    void credentialKeysLiveInTheVault()
    {
        const QString password = "Pa55-word-unique-7781";
        const QString token = "token-unique-99182";
        const QString config = "[Interface]\nPrivateKey = cHJmqdI1MO5fOPrqqA2izDEeFIG3OGE8ESB8LBJ5NSA=\n";
        {
            Store store(m_path, m_vault);
            await(store.open());
            store.write("password", password.toStdString());
            store.write("token", token.toStdString());
            store.write("current_wireguard_config", config.toStdString());
            store.write("current_wireguard_qr", "qr-" + config.toStdString());
            store.write("fallback_wireguard_config", config.toStdString());
            // An ordinary key. Finding its value in the file shows that a save took place, so the
            // missing secrets below mean something.
            store.write("name", "demo-user");
            QVERIFY(await(store.flushed()));
            JSON_COMPARE(store.read("password"), Json(password.toStdString()));
        }
        const QByteArray bytes = fileBytes(m_path);
        QVERIFY(bytes.contains("demo-user"));
        // For the configurations just a piece of the private key is searched. The whole text holds
        // line breaks, which JSON escapes, so a search for it would miss a leaked copy.
        for (const QString &secret : {password, token, QStringLiteral("cHQqunK2EE1pPGqbcZ7hcWCs")})
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        // One entry for each credential key: password, token, the current configuration, its QR
        // text and the fallback configuration.
        QCOMPARE(m_vault->entries.size(), 5);

        Store reopened(m_path, m_vault);
        await(reopened.open());
        JSON_COMPARE(reopened.read("token"), Json(token.toStdString())); // immediate after open
        JSON_COMPARE(reopened.read("fallback_wireguard_config"), Json(config.toStdString()));
    }

    // The vault (the system's keyring, which may ask for its password) is
    // asked only where a settings file says the client ran before; an
    // unreadable file counts, since the user may be signed in.
    void vaultIsAskedOnlyWhereThereIsAFile_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file at all
        QTest::addColumn<bool>("asked");
        QTest::addRow("first run") << QByteArray() << false;
        QTest::addRow("a settings file") << QByteArray(R"({"user_consent":true})") << true;
        QTest::addRow("a damaged file") << QByteArray("{\"user_cons") << true;
    }

    void vaultIsAskedOnlyWhereThereIsAFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, asked);
        // isNull() and not isEmpty(): a null array stands for no file, while an empty one would
        // still be written as an empty file.
        if (!file.isNull()) {
            QDir().mkpath(QFileInfo(m_path).absolutePath());
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        // The vault holds JSON text, so a string keeps its quotes inside the entry.
        m_vault->entries.insert("token", R"("vault-token")");
        Store store(m_path, m_vault);
        await(store.open());
        QCOMPARE(m_vault->reads > 0, asked);
        // On a first run the token stays absent although the vault has one, since nobody asked for
        // it.
        JSON_COMPARE(store.read("token"), asked ? Json("vault-token") : Json());
        // A first run still keeps what it is given.
        await(store.write("token", "new-token"));
        // The write replaces the entry that was never read.
        QCOMPARE(m_vault->entries.value("token"), QString(R"("new-token")"));
    }

    void legacyPlainEntriesAreStillRead()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"token":"legacy-token","password":"legacy-pw","name":"old"})");
        f.close();

        Store store(m_path, m_vault);
        await(store.open());
        JSON_COMPARE(store.read("token"), Json("legacy-token"));
        JSON_COMPARE(store.read("password"), Json("legacy-pw"));
        // Writing the protected entry takes the plain one off the file.
        await(store.write("token", "new-token"));
        QVERIFY(!fileBytes(m_path).contains("legacy-token"));
        // The password was not written again, so its plain entry stays; an entry moves when its
        // own key is written.
        QVERIFY(fileBytes(m_path).contains("legacy-pw"));
        JSON_COMPARE(store.read("token"), Json("new-token"));
    }

    void withoutVaultSecretsStayInMemoryOnly()
    {
        // A vault that reports itself as unavailable, used in place of the one from init().
        auto unavailable = std::make_shared<MemoryVault>(false);
        Store store(m_path, unavailable);
        await(store.open());
        await(store.write("password", "memory-only-pw"));
        await(store.write("token", "memory-only-token"));
        await(store.write("user_consent", true));
        JSON_COMPARE(store.read("password"), Json("memory-only-pw"));
        QVERIFY(!fileBytes(m_path).contains("memory-only"));
        QFile log(m_dir->filePath("log.txt"));
        log.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(log.readAll());
        // Two credentials were written, yet the notice appears once and not per write.
        QCOMPARE(text.count("Credential storage is not available"), 1);
        QVERIFY(!text.contains("memory-only"));
    }

private:
    // Giving this a new folder in init() deletes the one before, with its store file and log.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // Shared with the stores, so its entries can still be checked, or read by a second store,
    // after the first is destroyed.
    std::shared_ptr<MemoryVault> m_vault;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestStore)
#include "tst_store.moc"
