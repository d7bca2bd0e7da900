// Tolerant reading of the catalogue records and their JSON round trip.
#include "models/catalogue_reply.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "demo_data.h"
#include "models/server_model.h"
#include "models/title_model.h"
#include "support/suite_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Rows carry JSON as text: a JSON value cannot be a test column with
// MinGW's Qt, whose QDebug knows the Win32 MSG type that JSON's conversion
// checks trip over.
QByteArray j(const char *text) { return text; }

// A log that cannot be opened reads as an empty string, so the search for a message in
// recordDetails then fails instead of passing by accident.
QString readLog(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
// each row. The records are checked in both directions: loose input to typed values, then typed
// values back to JSON. The slots share only the log file, which initTestCase sets up and
// recordDetails reads.
class TestJsonRecords : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots. The log has to point into m_dir by then,
    // because recordDetails looks there for the message about a dropped group.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        devlog::setEchoToStderr(false);
        devlog::setFile(m_dir.filePath("log.txt"));
    }

    // Nesting is refused past the limit while the text is read; brackets
    // inside strings are text. A NUL byte anywhere refuses the whole text:
    // what comes before it is not the answer.
    void textsReadOrRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        // The innermost empty array counts as a level: arrays(3) is [[[]]], three deep.
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        QByteArray objects;
        // Wraps the number 1 in one object more than the limit allows. The closing braces match in
        // number, so the text is well formed and only its depth can refuse it.
        for (int i = 0; i < kMaxJsonDepth + 1; ++i)
            objects += "{\"a\":";
        objects += "1" + QByteArray(kMaxJsonDepth + 1, '}');
        QTest::addRow("at the limit") << arrays(kMaxJsonDepth) << true;
        QTest::addRow("one past it") << arrays(kMaxJsonDepth + 1) << false;
        QTest::addRow("objects past it") << objects << false;
        QTest::addRow("100,000 arrays") << arrays(100000) << false;
        // The real depth here is one. A check that counted brackets without tracking quotes would
        // see 1001 levels.
        QTest::addRow("brackets in a string") << "[\"" + QByteArray(1000, '[') + "\"]" << true;
        // The text starts with an escaped quote inside the string. Taking that quote for the end
        // of the string would turn the 1000 braces after it into apparent nesting.
        QTest::addRow("after an escaped quote") << "[\"\\\"" + QByteArray(1000, '{') + "\"]" << true;
        // The length is given because a QByteArray built from a plain literal stops at the first
        // NUL. Here 24 bytes of valid JSON, the NUL and 9 more bytes make 34; without the length
        // only the valid part would be tested.
        QTest::addRow("a NUL after a catalogue") << QByteArray("[{\"id\":7,\"name\":\"Real\"}]\0 anything", 34)
                                                 << false;
        QTest::addRow("a NUL after a number") << QByteArray("123\0", 4) << false;
        QTest::addRow("a NUL inside a string") << QByteArray("[\"a\0b\"]", 7) << false;
        // The text holds the six characters of the escape and no NUL byte, so it is accepted. The
        // NUL exists only in the decoded string, and the round trip shows it is written out in a
        // form that reads back.
        QTest::addRow("an escaped NUL in a string") << QByteArray("[\"a\\u0000b\"]") << true;
    }
    void textsReadOrRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        const std::optional<Json> value = parseJson(text);
        QCOMPARE(value.has_value(), read);
        if (value)
            QVERIFY(parseJson(dumpJson(*value)) == value); // written out and read back whole
    }

    // The rule column picks the jsonread function. Results are compared as text so that integers,
    // reals, booleans and a missing value fit in one column.
    void readingRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        QTest::addRow("id int") << "id" << j("17") << "17";
        QTest::addRow("id text") << "id" << j("\"17\"") << "17";
        QTest::addRow("id letters") << "id" << j("\"abc\"") << "0";
        // An id refuses a float even when it is whole, while the number rule below accepts a float
        // and cuts its fraction.
        QTest::addRow("id float 3.0") << "id" << j("3.0") << "0";
        QTest::addRow("id null") << "id" << j("null") << "0";
        QTest::addRow("id bool") << "id" << j("true") << "0";
        // This is 2^64 - 1, too large for a signed 64-bit integer. It must read as 0 and not wrap
        // round to -1.
        QTest::addRow("id huge unsigned") << "id" << j("18446744073709551615") << "0";
        QTest::addRow("number fraction") << "number" << j("8080.9") << "8080";
        // The fraction is cut towards zero; rounding down would give -3.
        QTest::addRow("number negative fraction") << "number" << j("-2.7") << "-2";
        QTest::addRow("number letters") << "number" << j("\"port\"") << "0";
        QTest::addRow("number text") << "number" << j("\"443\"") << "443";
        QTest::addRow("number bool") << "number" << j("true") << "0";
        // No built-in integer type holds this value, and converting such a double directly is
        // undefined in C++, so the range has to be checked first.
        QTest::addRow("number 1e300") << "number" << j("1e300") << "0";
        QTest::addRow("real int") << "real" << j("12") << "12";
        QTest::addRow("real text") << "real" << j("\"12.5\"") << "12.5";
        QTest::addRow("real letters") << "real" << j("\"fast\"") << "0";
        QTest::addRow("flag true") << "flag" << j("true") << "true";
        QTest::addRow("flag 1") << "flag" << j("1") << "true";
        QTest::addRow("flag text 1") << "flag" << j("\"1\"") << "true";
        QTest::addRow("flag text true") << "flag" << j("\"true\"") << "true";
        QTest::addRow("flag TRUE is case-sensitive") << "flag" << j("\"TRUE\"") << "false";
        QTest::addRow("flag 2") << "flag" << j("2") << "false";
        QTest::addRow("flag absent") << "flag" << j("null") << "false";
        // The same text is false under the flag rule above: switch ignores this difference in
        // case, flag does not.
        QTest::addRow("switch TRUE") << "switch" << j("\"TRUE\"") << "true";
        QTest::addRow("switch text 1") << "switch" << j("\"1\"") << "true";
        QTest::addRow("switch 0") << "switch" << j("0") << "false";
        QTest::addRow("switch yes") << "switch" << j("\"yes\"") << "false";
        QTest::addRow("text number") << "text" << j("42") << "42";
        QTest::addRow("text float") << "text" << j("2.5") << "2.5";
        QTest::addRow("text bool") << "text" << j("false") << "false";
        QTest::addRow("text null") << "text" << j("null") << "";
        // Only null gives no value here. Unreadable input, such as letters or an object, gives a
        // present 0, so the two outcomes stay distinct.
        QTest::addRow("latency null stays absent") << "latency" << j("null") << "absent";
        QTest::addRow("latency fraction") << "latency" << j("23.7") << "23";
        QTest::addRow("latency letters") << "latency" << j("\"slow\"") << "0";
        QTest::addRow("latency object") << "latency" << j("{}") << "0";
    }

    void readingRules()
    {
        QFETCH(QString, rule);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const Json value = Json::parse(json.toStdString());
        // A rule name that matches no branch leaves this empty, which fails every row except one
        // that expects empty text.
        QString got;
        if (rule == "id") got = QString::number(jsonread::id(value));
        else if (rule == "number") got = QString::number(jsonread::number(value));
        else if (rule == "real") got = QString::number(jsonread::real(value));
        else if (rule == "flag") got = jsonread::flag(value) ? "true" : "false";
        else if (rule == "switch") got = jsonread::switchValue(value) ? "true" : "false";
        else if (rule == "text") got = jsonread::text(value);
        else if (rule == "latency") {
            const auto l = jsonread::optionalNumber(value);
            got = l ? QString::number(*l) : QStringLiteral("absent");
        }
        QCOMPARE(got, expected);
    }

    void envelope_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("locations");

        QTest::addRow("servers array") << R"({"status":true,"servers":[{"id":1},{"id":2}]})" << true << 2;
        QTest::addRow("data nested object, status text 1")
            << R"({"status":"1","data":{"servers":[{"id":1}]}})" << true << 1;
        QTest::addRow("server key") << R"({"status":1,"server":[{"id":1}]})" << true << 1;
        // A null list counts as missing, so the search moves on to data, which may be the array
        // itself or, as in an earlier row, an object holding servers. The missing status reads as
        // false.
        QTest::addRow("servers null falls to data") << R"({"servers":null,"data":[{"id":1}]})" << false << 1;
        // The envelope's status follows the case-sensitive flag rule, unlike a host's status,
        // which recordDetails expects to be true for the same text.
        QTest::addRow("status TRUE is false") << R"({"status":"TRUE","servers":[]})" << false << 0;
        QTest::addRow("servers not a list") << R"({"status":true,"servers":"none"})" << true << 0;
        QTest::addRow("non-object elements skipped") << R"({"status":true,"servers":[1,"x",{"id":3},null]})" << true << 1;
        QTest::addRow("empty object") << R"({})" << false << 0;
    }

    void envelope()
    {
        QFETCH(QString, body);
        QFETCH(bool, status);
        QFETCH(int, locations);
        const ServerResponse r = CatalogueReply::fromJson(Json::parse(body.toStdString())).response;
        QCOMPARE(r.status, status);
        QCOMPARE(int(r.servers.size()), locations);
    }

    void recordDetails()
    {
        const Json location = Json::parse(R"({
            "id": "17", "name": "Germany", "platforms": {"android": false},
            "sub_servers": [5, {"id": 1, "name": "Frankfurt, DE", "vps_group": {"servers": [
                {"id": 9, "ip": "10.0.0.9", "port": 51820.9, "status": "TRUE",
                 "groups": [{"id": 1, "pivot": {"role": "edge"}}, {"id": 2, "pivot": "bad"}, {"id": 3, "pivot_role": "core"}]},
                {"id": 10, "ip_address": null, "port": "abc"}
            ]}}, {"id": 2, "name": "Berlin", "vps_group": []}]
        })");
        const MainServer m = MainServer::fromJson(location);
        QCOMPARE(m.id, 17);
        QVERIFY(!m.platforms.android);
        QVERIFY(m.platforms.windows); // absent member counts as offered
        QVERIFY(MainServer::fromJson(Json::object()).platforms.windows);
        QCOMPARE(m.subServers.size(), size_t(2)); // the number 5 is skipped silently
        // The display name ends before the comma: "Frankfurt, DE" becomes "Frankfurt", while
        // "Berlin" has no comma and stays whole.
        QCOMPARE(m.subServers[0].displayName(), QStringLiteral("Frankfurt"));
        QCOMPARE(m.subServers[1].displayName(), QStringLiteral("Berlin"));
        QVERIFY(m.subServers[1].vpsGroup.servers.empty()); // not an object: empty group
        const VpsServer &host = m.subServers[0].vpsGroup.servers[0];
        // The address came under the key ip; the writer uses ip_address, so the reader has to know
        // both.
        QCOMPARE(host.ipAddress, QStringLiteral("10.0.0.9"));
        QCOMPARE(host.port, 51820);
        QVERIFY(host.status);
        QVERIFY(!host.latency.has_value());
        QCOMPARE(host.groups.size(), size_t(2)); // the bad pivot is dropped
        // The role is found either nested as pivot.role, as here, or flat as pivot_role, as in the
        // next group. The writer produces the flat form.
        QCOMPARE(host.groups[0].pivotRole, QStringLiteral("edge"));
        QCOMPARE(host.groups[1].pivotRole, QStringLiteral("core"));
        const VpsServer &second = m.subServers[0].vpsGroup.servers[1];
        QCOMPARE(second.ipAddress, QString());
        QCOMPARE(second.port, 0);
        // Dropping group 2 must leave a trace in the log, unlike the stray number among the
        // sub-servers.
        QVERIFY(readLog(m_dir.filePath("log.txt")).contains("Error parsing Group: "));
        // A missing latency is written as an explicit null, which reads back as missing and not as
        // 0.
        QVERIFY(host.toJson().at("latency").is_null());
    }

    void writerKeyOrder()
    {
        // Joins the keys in iteration order. The expected lists are not alphabetical, so these
        // checks also need a Json type that keeps insertion order.
        auto keysOf = [](const Json &o) {
            QStringList out;
            for (auto it = o.begin(); it != o.end(); ++it)
                out << QString::fromStdString(it.key());
            return out.join(',');
        };
        MainServer m;
        // One default record at each level gives every nested writer an element to show its keys
        // on.
        m.subServers.push_back(SubServer{});
        m.subServers[0].vpsGroup.servers.push_back(VpsServer{});
        m.subServers[0].vpsGroup.servers[0].groups.push_back(Group{});
        const Json w = m.toJson();
        QCOMPARE(keysOf(w), "id,image,name,platforms,type,status,created_at,sub_servers");
        QCOMPARE(keysOf(w["platforms"]), "android,ios,macos,windows,tv");
        const Json sub = w["sub_servers"][0];
        QCOMPARE(keysOf(sub), "id,server_id,name,status,vps_group");
        QCOMPARE(keysOf(sub["vps_group"]), "id,name,servers,created_at,updated_at");
        const Json host = sub["vps_group"]["servers"][0];
        QCOMPARE(keysOf(host),
                 "id,name,ip_address,domain,port,status,cpu_usage,ram_usage,disk_usage,total_mbit_per_s,"
                 "health_score,bandwidth,bandwidth_limit_per_second,ram_limit,cpu_limit,disk_limit,role,latency,"
                 "groups,created_at,updated_at");
        // The value must stay a floating-point number in the JSON even for a default host, since
        // the type decides how it is printed.
        QVERIFY(host["total_mbit_per_s"].is_number_float());
        QCOMPARE(keysOf(host["groups"][0]), "id,name,pivot_role");
        QCOMPARE(keysOf(TitleModel{}.toJson()),
                 "main_title,title_1,title_2,title_3,subtitle_1,subtitle_2,subtitle_3,subtitle_4,title_4");
    }

    void wholeCatalogueRoundTrip()
    {
        const Json envelope = Json::parse(demo::catalogue(40, "127.0.0.1", "http://127.0.0.1/images/").toStdString());
        ServerResponse first = CatalogueReply::fromJson(envelope).response;
        QCOMPARE(first.servers.size(), 40);
        // Sets a latency by hand so that the round trip covers a present value. It needs the
        // fourth demo location to have a second sub-server with at least one host.
        first.servers[3]->subServers[1].vpsGroup.servers[0].latency = 23;
        const Json written = first.toJson();
        const ServerResponse second = CatalogueReply::fromJson(written).response;
        QVERIFY(sameLocations(first.servers, second.servers));
        // Comparing the text as well catches changes in key order or number form that a comparison
        // of records could overlook.
        QCOMPARE(second.toJson().dump(), written.dump());
        // The cache form (a bare array) reads back the same way.
        QVERIFY(sameLocations(readLocationList(writeLocationList(first.servers)), first.servers));
    }

private:
    // Holds the log for the whole run; QTemporaryDir deletes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestJsonRecords)
#include "tst_json_records.moc"
