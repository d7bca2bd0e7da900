// Vpncontroller's catalogue: fetch, cache and restore; the documents;
// favourites and search.
#include "controller/vpn_controller.h"
#include "core/build_settings.h"
#include "core/devlog.h"
#include "core/store.h"
#include "demo_data.h"
#include "dev_service.h"
#include "support/await.h"
#include "support/memory_vault.h"
#include "support/suite_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using testing_support::await;
using Kind = DevService::FaultKind;

namespace {
// Keeps the order of the list, so comparing the result checks the sequence as well as the members.
QStringList names(const MainServerList &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m->name;
    return out;
}

// Makes a new record at each call. Two calls with one id give different pointers, which lets the
// favourites tests tell matching by id from matching by record.
MainServerPtr location(int id, const QString &name)
{
    auto m = std::make_shared<MainServer>();
    m->id = id;
    m->name = name;
    return m;
}
} // namespace

// One DevService serves the whole class, while folder, store and controller are new for each test.
// A test sets a fault on a path, awaits the controller's fetch, then compares what is shown, what
// the store holds and, in some, what the log says.
class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_service.listen());
        settings::overrideServiceBaseUrlForTesting(m_service.baseUrl());
        // The limit of 30 s that a row below names becomes 30 × 0.05 = 1.5 s, so an answer held
        // back for 2500 ms misses it by a second.
        settings::overrideTimeoutScaleForTesting(0.05);
    }

    // The service outlives the tests, so faults of the last one are cleared first. The log goes to
    // a new file, and a search in it finds lines of this test alone. The store is opened before
    // the controller is built on it.
    void init()
    {
        m_service.clearFaults();
        m_dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(m_dir->filePath("log.txt"));
        m_store = std::make_unique<Store>(m_dir->filePath("store.json"), std::make_shared<MemoryVault>());
        await(m_store->open());
        m_vpn = std::make_unique<Vpncontroller>(*m_store);
    }

    void cleanup()
    {
        // The controller was given a reference to the store and has to go first.
        m_vpn.reset();
        m_store.reset();
    }

    // Each row: an optional earlier good fetch (which fills the cache), then a
    // fetch with the fault; the catalogue and the cache afterwards.
    void fetchFallsBackToTheCache_data()
    {
        // "locations" counts what the controller shows after the last fetch, "cachedAfter" what
        // the store then holds. The two differ where an answer is accepted but brings nothing.
        QTest::addColumn<bool>("cachedBefore");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("locations");
        QTest::addColumn<int>("cachedAfter"); // -1: no cache
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<int>("status"); // 0: the fault's own

        // Eight is the number of locations the service gives without a fault; search() changes it
        // for a moment and puts it back.
        QTest::addRow("good answer") << false << int(Kind::None) << QByteArray() << 8 << 8 << "Server response: " << 0;
        QTest::addRow("first start, unreachable") << false << int(Kind::Refuse) << QByteArray() << 0 << -1 << "Error fetching servers: " << 0;
        QTest::addRow("unreachable, cache") << true << int(Kind::Refuse) << QByteArray() << 8 << 8 << "Loading servers from cache" << 0;
        QTest::addRow("slower than 30 s, cache") << true << int(Kind::Slow) << QByteArray() << 8 << 8 << "Server fetch timeout - loading from cache" << 0;
        QTest::addRow("HTML page, cache") << true << int(Kind::Html) << QByteArray() << 8 << 8 << "Error fetching servers: " << 0;
        // Null and an empty body are neither a catalogue nor an error: the new controller stays at
        // 0 locations, as the cache is not loaded in their place, and the 8 cached ones are left
        // alone.
        QTest::addRow("JSON null changes nothing") << true << int(Kind::JsonNull) << QByteArray() << 0 << 8 << "Server response: null" << 0;
        QTest::addRow("empty body changes nothing") << true << int(Kind::Empty) << QByteArray() << 0 << 8 << "Server response: " << 0;
        // A catalogue may come as a bare array as well as inside an object.
        QTest::addRow("bare array") << false << int(Kind::Body) << QByteArray(R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])") << 2 << 2 << "Server response: " << 0;
        // An object with a status counts as an answer even without locations, so it empties both
        // the list and the cache. The rows below hold the contrast: the same shape under HTTP 500,
        // or an object with neither status nor locations, changes nothing.
        QTest::addRow("status false, no locations") << true << int(Kind::Body) << QByteArray(R"({"status":false,"message":"no"})") << 0 << 0 << "Server response: " << 0;
        // Error answers are no catalogue: what is shown and cached stays.
        QTest::addRow("401 Unauthenticated keeps the cache") << true << int(Kind::Body) << QByteArray(R"({"message":"Unauthenticated."})")
                                                             << 8 << 8 << "Error fetching servers: HTTP status 401" << 401;
        QTest::addRow("500 with a JSON body keeps the cache") << true << int(Kind::Body) << QByteArray(R"({"status":false,"message":"Server Error"})")
                                                              << 8 << 8 << "Error fetching servers: HTTP status 500" << 500;
        QTest::addRow("an object without a catalogue keeps the cache") << true << int(Kind::Body) << QByteArray(R"({"message":"maintenance"})")
                                                                       << 8 << 8 << "Error fetching servers: the answer holds no catalogue" << 200;
    }

    void fetchFallsBackToTheCache()
    {
        QFETCH(bool, cachedBefore);
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(int, locations);
        QFETCH(int, cachedAfter);
        QFETCH(QString, logLine);
        QFETCH(int, status);
        if (cachedBefore) {
            await(m_vpn->catalogue().getServers());
            // The store stays and the controller is replaced, so locations shown later cannot be
            // left over in memory from the first fetch: they come from the second answer or from
            // the cache.
            m_vpn = std::make_unique<Vpncontroller>(*m_store); // a new run: empty catalogue
        }
        m_service.setFault("/v1/servers", {Kind(kind), status, kind == int(Kind::Slow) ? 2500 : 0, body});
        await(m_vpn->catalogue().getServers());
        QVERIFY(!m_vpn->catalogue().isLoadingServers());
        QCOMPARE(int(m_vpn->catalogue().serverResponse().servers.size()), locations);
        // No search text is set, so the filtered list must have grown along with the full one.
        QCOMPARE(m_vpn->catalogue().filteredServers().size(), m_vpn->catalogue().serverResponse().servers.size());
        // Bodies given by a row have a status of their own or none. In the other rows that show
        // locations it must be true, also when they came out of the cache.
        if (locations > 0 && kind != int(Kind::Body))
            QVERIFY(m_vpn->catalogue().serverResponse().status);
        // The store keeps the catalogue as a text that itself contains JSON, hence the second
        // parse before counting.
        const Json cache = m_store->read("servers");
        if (cachedAfter < 0)
            QVERIFY(cache.is_null());
        else
            QCOMPARE(int(Json::parse(cache.get<std::string>()).size()), cachedAfter);
        QFile log(m_dir->filePath("log.txt"));
        log.open(QIODevice::ReadOnly);
        QVERIFY2(QString::fromUtf8(log.readAll()).contains(logLine), qPrintable(logLine));
        // 2600 ms outlasts the delay of 2500 ms, so the answer that missed the limit has had time
        // to arrive before the count is repeated.
        testing_support::settle(kind == int(Kind::Slow) ? 2600 : 0); // the late answer is ignored
        QCOMPARE(int(m_vpn->catalogue().serverResponse().servers.size()), locations);
    }

    // The answer's line in the log: whole while small; a large catalogue
    // (megabytes at thousands of locations) by its first 4 KiB and its size,
    // so one fetch cannot fill the log's rotation.
    void serverResponseLine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged"); // after "Server response: "
        const QByteArray small = R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])";
        QTest::addRow("small answer whole") << small << QString::fromUtf8(small);
        QByteArray large = "[";
        // The 400 entries make 12,985 bytes, about three times the cut. That full size, not the
        // length of the part shown, is what the end of the line has to give.
        for (int id = 1; id <= 400; ++id)
            large += QByteArray(id > 1 ? "," : "") + "{\"id\":" + QByteArray::number(id) + ",\"name\":\"Location "
                     + QByteArray::number(id) + "\"}";
        large += "]";
        QVERIFY(large.size() > 4096);
        QTest::addRow("large answer cut")
            << large << QString::fromUtf8(large.left(4096)) + QStringLiteral("\u2026 (%1 bytes in all)").arg(large.size());
        // The character's two bytes take offsets 4095 and 4096, so the first 4096 bytes end in its
        // first half. The expected text therefore stops at 4095 bytes, while the size counts both
        // inserted bytes: 12,987.
        large.insert(4095, "\xc3\xa9"); // an "é" across the cut stays whole or goes
        QTest::addRow("no half character")
            << large << QString::fromUtf8(large.left(4095)) + QStringLiteral("\u2026 (%1 bytes in all)").arg(large.size());
    }

    void serverResponseLine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        m_service.setFault("/v1/servers", {Kind::Body, 200, 0, body});
        await(m_vpn->catalogue().getServers());
        QFile log(m_dir->filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        // The log is new for each row and the bodies contain no line break, so the first match is
        // this fetch's line, and it is complete.
        const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                       [](const QString &l) { return l.contains(QLatin1String("Server response: ")); });
        QVERIFY(line != lines.cend());
        // Comparing the end of the line shows that nothing follows the answer or the byte count; a
        // mere search for the text would miss a cut made too late.
        QVERIFY2(line->endsWith(QStringLiteral(" info brontavia.catalogue: Server response: ") + logged), qPrintable(line->right(200)));
    }

    // Answers are read off the UI thread, a large one for longer than a
    // small one takes to come and be read. Here the first answer (5,000
    // locations) is still being read when a second fetch's answer (two
    // locations) comes in: the later answer is what stays, shown and cached.
    void laterAnswerWinsWhicheverIsReadFirst()
    {
        const QByteArray large = demo::catalogue(5000, QStringLiteral("127.0.0.1"), QStringLiteral("http://127.0.0.1:9/"));
        m_service.setFault("/v1/servers", {Kind::Body, 200, 0, large});
        bool firstDone = false;
        // Started and not awaited: the test goes on while this fetch runs, and the flag tells when
        // it has ended.
        auto first = testing_support::markDone(m_vpn->catalogue().getServers(), &firstDone);
        const auto logged = [this] {
            QFile log(m_dir->filePath("log.txt"));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("Server response: ");
        };
        // The fault is changed only after the first answer has been logged. Changed earlier, it
        // could hand the short list to the first request as well, and there would be no large
        // answer to overtake.
        QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000); // its reading has begun
        m_service.setFault("/v1/servers", {Kind::Body, 200, 0, R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])"});
        QVERIFY(await(m_vpn->catalogue().getServers()));
        // Had the first fetch ended already, the checks below would hold without the two ever
        // having overlapped, so that case fails instead of passing unnoticed.
        QVERIFY2(!firstDone, "the first answer was read before the second came: nothing was shown");
        QCOMPARE(names(m_vpn->catalogue().serverResponse().servers), QStringList({"A", "B"}));
        // Now the older answer finishes last. The same names must still be there afterwards, in
        // the full list, in the filtered one and in the store.
        QVERIFY(testing_support::pumpUntil(firstDone, 20000));
        QCOMPARE(names(m_vpn->catalogue().serverResponse().servers), QStringList({"A", "B"}));
        QCOMPARE(names(m_vpn->catalogue().filteredServers()), QStringList({"A", "B"}));
        QVERIFY(await(m_store->flushed()));
        QCOMPARE(int(Json::parse(m_store->read("servers").get<std::string>()).size()), 2);
    }

    void documents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("tos");
        // The expected text is compared as a beginning, so a heading is enough to recognise the
        // fetched document.
        QTest::addRow("fetched") << int(Kind::None) << 0 << QByteArray() << "<h1>Terms of Service</h1>";
        QTest::addRow("404 keeps the cache") << int(Kind::Status) << 404 << QByteArray() << "cached tos";
        // A null is an answer and clears the text, whereas a 404 or a time-out is none and leaves
        // the cached text in place.
        QTest::addRow("tos null") << int(Kind::Body) << 200 << QByteArray(R"({"tos":null,"privacy_policy":"p"})") << "";
        QTest::addRow("time-out keeps the cache") << int(Kind::Slow) << 0 << QByteArray() << "cached tos";
    }

    void documents()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, tos);
        // Puts the same text in the store and in the controller first, so a fetch that changes
        // nothing can be told from one that replaces it.
        await(m_store->write("cached_tos", "cached tos"));
        m_vpn->documents().loadOptionsFromCache();
        QCOMPARE(m_vpn->documents().tosText(), QStringLiteral("cached tos"));
        m_service.setFault("/v1/options", {Kind(kind), status, kind == int(Kind::Slow) ? 2500 : 0, body});
        await(m_vpn->documents().getOptions());
        QVERIFY(m_vpn->documents().tosText().startsWith(tos) || (tos.isEmpty() && m_vpn->documents().tosText().isEmpty()));
        const QString cached = QString::fromStdString(m_store->read("cached_tos").get<std::string>());
        // Whatever the outcome, the text shown and the text stored must agree.
        QCOMPARE(cached, m_vpn->documents().tosText());
        // The time of the last fetch is written only when an answer was read. The store is new, so
        // after a 404 or a time-out the key must be missing altogether.
        QCOMPARE(m_store->contains("options_last_fetched"), kind == int(Kind::None) || kind == int(Kind::Body));
        // Lets the delayed answer arrive while the controller still exists, and not in the middle
        // of the next test.
        testing_support::settle(kind == int(Kind::Slow) ? 2600 : 0);
    }

    void favouritesToggleByIdAndPersist()
    {
        const auto a = location(1, "France"), b = location(2, "Germany"), c = location(3, "Japan");
        m_vpn->catalogue().toggleFavorite(a);
        m_vpn->catalogue().toggleFavorite(b);
        m_vpn->catalogue().toggleFavorite(c);
        // Another pointer with another name: the id alone decides that this is Germany, and so it
        // is taken out.
        m_vpn->catalogue().toggleFavorite(location(2, "Germany (new record)")); // same id: removed
        QCOMPARE(names(m_vpn->catalogue().favoriteServers()), QStringList({"France", "Japan"}));
        m_vpn->catalogue().toggleFavorite(b); // back, at the end
        QCOMPARE(names(m_vpn->catalogue().favoriteServers()), QStringList({"France", "Japan", "Germany"}));
        QVERIFY(m_vpn->catalogue().favoriteServers()[0] == a); // the same record, shared

        // A second controller on the same store stands for the next start of the program; it knows
        // only what the toggles have saved, order included.
        Vpncontroller again(*m_store);
        again.catalogue().loadFavorites();
        QCOMPARE(names(again.catalogue().favoriteServers()), QStringList({"France", "Japan", "Germany"}));
    }

    void storedFavouritesAreReadOrReset_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("loaded");
        // An empty value means that the stored text is not compared for that row.
        QTest::addColumn<QByteArray>("afterwards");
        QTest::addRow("duplicates kept") << QByteArray(R"([{"id":5,"name":"A"},{"id":5,"name":"B"}])") << QStringList{"A", "B"} << QByteArray();
        // The stored value is a JSON text that contains an array, not an array. The catalogue's
        // cache is kept in that form, but the favourites are not, so it is reset.
        QTest::addRow("a text") << QByteArray("\"[{\\\"id\\\":1}]\"") << QStringList{} << QByteArray("[]");
        // One bad element discards the whole list, the good entry before it included, and an empty
        // array is written back.
        QTest::addRow("element not an object") << QByteArray(R"([{"id":1},3])") << QStringList{} << QByteArray("[]");
    }

    void storedFavouritesAreReadOrReset()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, loaded);
        QFETCH(QByteArray, afterwards);
        await(m_store->write("favoriteServers", Json::parse(stored.toStdString())));
        m_vpn->catalogue().loadFavorites();
        QCOMPARE(names(m_vpn->catalogue().favoriteServers()), loaded);
        if (!afterwards.isEmpty())
            QCOMPARE(QByteArray::fromStdString(m_store->read("favoriteServers").dump()), afterwards);
        // Only the row with duplicates loads two. Removal goes by id and does not stop at the
        // first match.
        if (loaded.size() == 2) {
            m_vpn->catalogue().toggleFavorite(location(5, "A"));
            QVERIFY(m_vpn->catalogue().favoriteServers().isEmpty()); // both entries go
        }
    }

    // Results keep the order of the catalogue and are not ranked: for "FRA" Germany comes first,
    // though it matches by a city and the others by name.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<bool>("searching");
        // Germany by its city Frankfurt, the other two by their names.
        QTest::addRow("capitals match mixed case") << "FRA" << QStringList{"Germany", "France", "Frankfurt Area"} << true;
        QTest::addRow("leading blank is part of the text") << " fra" << QStringList{} << true;
        QTest::addRow("the city a row shows") << "Paris" << QStringList{"France"} << true;
        QTest::addRow("a further city, any case") << "lYON" << QStringList{"France"} << true;
        QTest::addRow("a city in capitals") << "STOCKHOLM" << QStringList{"Sweden"} << true;
        QTest::addRow("not what the row leaves out") << "paris, fr" << QStringList{} << true;
        QTest::addRow("nothing matches") << "Atlantis" << QStringList{} << true;
        // Without a text the filtered list is the whole catalogue of ten, and the controller does
        // not count as searching.
        QTest::addRow("empty shows all") << "" << QStringList{"Germany", "France", "United States", "United Kingdom",
                                                        "Netherlands", "Japan", "Canada", "Singapore", "Sweden", "Frankfurt Area"} << false;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, result);
        QFETCH(bool, searching);
        // The rows need Sweden and Frankfurt Area, the last two of ten. The count goes back to 8
        // right after the fetch because the service is shared, and other tests rely on eight.
        m_service.setLocationCount(10);
        await(m_vpn->catalogue().getServers());
        m_service.setLocationCount(8);
        m_vpn->catalogue().setSearchText(text);
        QCOMPARE(names(m_vpn->catalogue().filteredServers()), result);
        QCOMPARE(m_vpn->catalogue().isSearching(), searching);
        // The text is kept as typed; trimming it would turn " fra" into a search that finds three
        // places.
        QCOMPARE(m_vpn->catalogue().searchText(), text);
    }

private:
    DevService m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Vpncontroller> m_vpn;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
