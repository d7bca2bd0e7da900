/*
 * Builds the demo server's answers in memory: a JSON catalogue of VPN locations, a JSON set of
 * legal texts and small PNG flags. The catalogue repeats a fixed table of places as often as
 * needed and derives ids, names and load figures from running numbers, so equal arguments give
 * equal bytes. Its picture addresses carry the same table index that the picture function turns
 * into colours. Nothing is kept between calls.
 */
#include "demo_data.h"

#include "core/json.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace demo {
namespace {
// The catalogue loop reads exactly three cities, so every row has to fill all three; a shorter one
// would leave a null pointer that is then made into a string.
struct Place {
    const char *country;
    const char *cities[3];
};

// The position in the table matters: it picks the picture number and decides, together with the
// round, which name a location gets.
const Place kPlaces[] = {
    {"Germany", {"Frankfurt, DE", "Berlin, DE", "Munich, DE"}},
    {"France", {"Paris, FR", "Marseille, FR", "Lyon, FR"}},
    {"United States", {"New York, US", "Dallas, US", "Los Angeles, US"}},
    {"United Kingdom", {"London, GB", "Manchester, GB", "Edinburgh, GB"}},
    {"Netherlands", {"Amsterdam, NL", "Rotterdam, NL", "Utrecht, NL"}},
    {"Japan", {"Tokyo, JP", "Osaka, JP", "Nagoya, JP"}},
    {"Canada", {"Toronto, CA", "Montreal, CA", "Vancouver, CA"}},
    {"Singapore", {"Singapore Central", "Jurong, SG", "Changi, SG"}},
    {"Sweden", {"Stockholm, SE", "Gothenburg, SE", "Malmo, SE"}},
    {"Frankfurt Area", {"Offenbach, DE", "Darmstadt, DE", "Wiesbaden, DE"}},
};
constexpr int kPlaceCount = int(sizeof(kPlaces) / sizeof(kPlaces[0]));

// The load figures are derived from the id so that hosts differ but stay in range: cpu 10 to 59,
// ram 20 to 59, disk 30 to 49. Id 57 gives 17, 37 and 47.
Json host(int id, const std::string &name, const QString &agentHost, int groupId)
{
    Json h = Json::object();
    h["id"] = id;
    h["name"] = name;
    // Every host carries the same address, so whichever one is chosen leads to the one agent.
    h["ip_address"] = agentHost.toStdString();
    h["domain"] = agentHost.toStdString();
    h["port"] = 51820;
    h["status"] = true;
    h["cpu_usage"] = 10 + id % 50;
    h["ram_usage"] = 20 + id % 40;
    h["disk_usage"] = 30 + id % 20;
    h["total_mbit_per_s"] = 120.5 + id;
    h["health_score"] = 90;
    h["bandwidth"] = 1000;
    h["bandwidth_limit_per_second"] = 125000000;
    h["ram_limit"] = 4096;
    h["cpu_limit"] = 4;
    h["disk_limit"] = 80;
    h["role"] = "vpn";
    h["groups"] = Json::array({Json{{"id", groupId}, {"name", "group-" + std::to_string(groupId)},
                                    {"pivot", Json{{"role", "member"}}}}});
    h["created_at"] = "2024-01-10T08:00:00.000000Z";
    h["updated_at"] = "2024-06-01T12:00:00.000000Z";
    return h;
}
} // namespace

QByteArray catalogue(int locations, const QString &agentHost, const QString &imageBase)
{
    Json list = Json::array();
    // Counts on across the whole catalogue, six hosts per location, so host ids and "vps-" names
    // stay unique: location 1 has 1 to 6, location 2 has 7 to 12.
    int hostId = 1;
    for (int i = 0; i < locations; ++i) {
        const Place &place = kPlaces[i % kPlaceCount];
        const int id = i + 1;
        // From the second round through the table the name gets a number: i = 10 becomes "Germany
        // 2", i = 20 "Germany 3".
        std::string name = place.country;
        if (i >= kPlaceCount)
            name += " " + std::to_string(i / kPlaceCount + 1);
        Json location = Json::object();
        location["id"] = id;
        // Nothing is put between base and number, so imageBase must bring its own closing slash.
        // Locations of later rounds share the picture of the first: i = 12 uses "2.png".
        location["image"] = (imageBase + QString::number(i % kPlaceCount) + QStringLiteral(".png")).toStdString();
        location["name"] = name;
        location["platforms"] = Json{{"android", true}, {"ios", true}, {"macos", true}, {"windows", true}, {"tv", false}};
        location["type"] = i % 3 == 0 ? "premium" : "free";
        location["status"] = true;
        location["created_at"] = "2024-01-10T08:00:00.000000Z";
        Json subs = Json::array();
        for (int s = 0; s < 3; ++s) {
            // Location 4 gets 40, 41 and 42. The ids stay unique as long as a location has no more
            // than ten sub-locations.
            const int subId = id * 10 + s;
            Json group = Json::object();
            group["id"] = subId;
            group["name"] = std::string(place.cities[s]) + " group";
            group["servers"] = Json::array({host(hostId, "vps-" + std::to_string(hostId), agentHost, subId),
                                            host(hostId + 1, "vps-" + std::to_string(hostId + 1), agentHost, subId)});
            hostId += 2;
            group["created_at"] = "2024-01-10T08:00:00.000000Z";
            group["updated_at"] = "2024-06-01T12:00:00.000000Z";
            Json sub = Json::object();
            sub["id"] = subId;
            sub["server_id"] = id;
            sub["name"] = place.cities[s];
            sub["status"] = 1;
            // The group is moved into its sub-location, so all its fields have to be set before
            // this line; the same holds for sub and location below.
            sub["vps_group"] = std::move(group);
            subs.push_back(std::move(sub));
        }
        location["sub_servers"] = std::move(subs);
        list.push_back(std::move(location));
    }
    Json envelope = Json::object();
    envelope["status"] = true;
    envelope["message"] = "Servers fetched successfully";
    envelope["servers"] = std::move(list);
    return QByteArray::fromStdString(envelope.dump());
}

// The two long documents are HTML, while about_us is plain text, so a reader of this answer meets
// both forms.
QByteArray options()
{
    const char *tos = R"(<h1>Terms of Service</h1>
<p>These terms govern your use of <strong>Brontavia VPN</strong>. By using the service you accept them.</p>
<h2>1. The service</h2>
<p>Brontavia VPN provides encrypted tunnels to servers in several countries.</p>
<ul><li>You may use the service for lawful purposes only.</li><li>You keep your account credentials private.</li><li>We may suspend accounts that abuse the network.</li></ul>
<hr>
<h3>Contact</h3>
<p>Questions about these terms go to <strong>legal@brontavia.test</strong>.</p>)";
    const char *privacy = R"(<h1>Privacy Policy</h1>
<p>We collect as little as we can. <strong>We do not log the sites you visit.</strong></p>
<h2>What we keep</h2>
<ul><li>Your e-mail address, to sign you in.</li><li>A device identifier and name, to manage your devices.</li><li>Aggregate bandwidth per server.</li></ul>
<hr>
<h2>Your rights</h2>
<h3>Deletion</h3>
<p>You can delete your account from the settings screen at any time.</p>)";
    Json j = Json::object();
    j["tos"] = tos;
    j["privacy_policy"] = privacy;
    j["about_us"] = "Brontavia VPN is a small team that builds private networking for everyone.";
    return QByteArray::fromStdString(j.dump());
}

// The outer stripes have opposite hues around a white one: n = 8 gives 376 % 360 = 16 and 556 %
// 360 = 196. n must not be negative, or the hue would leave the range QColor accepts.
QByteArray locationImage(int n)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor colours[] = {QColor::fromHsv((n * 47) % 360, 200, 230), Qt::white,
                              QColor::fromHsv((n * 47 + 180) % 360, 200, 200)};
    // Integer division puts the stripes at 0, 21 and 42. The extra row of height lets the last one
    // end at 42 + 22 = 64; without it the bottom row would stay transparent.
    for (int stripe = 0; stripe < 3; ++stripe)
        p.fillRect(0, stripe * 64 / 3, 64, 64 / 3 + 1, colours[stripe]);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
} // namespace demo
