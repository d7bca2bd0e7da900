/*
 * Reads a wg-quick configuration into sections of checked key and value pairs, and writes it back
 * out from them. Two static tables name the keys allowed in each section and tie each key to its
 * check. parse walks the lines, opens sections and hands each pair to addEntry, which looks up the
 * key, checks the value and stores it under the table's spelling; required keys are tested once
 * all lines are read. The first problem ends the parse with a reason, so a caller gets a whole
 * configuration or none. The lookups and toText rely on that canonical spelling.
 */
#include "tunnel_protocol/wireguard_config.h"

#include "tunnel_protocol/strict_values.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

using Check = std::function<bool(QStringView)>;

// One row of an allow-list: the spelling a key is stored under, the test its value must pass, and
// how repeated or empty lines are treated.
struct AllowedKey {
    const char *name;
    Check check;
    bool list = false; // repeated lines add to one comma-separated list, as in wg
    bool mayBeEmpty = false;
};

bool isPort(QStringView text) { return strict::decimal(text, 65535).has_value(); }

// Every element of a comma-separated list passes the check.
Check listOf(Check check)
{
    return [check](QStringView text) {
        for (QStringView part : text.split(u',')) {
            part = part.trimmed();
            if (part.isEmpty() || !check(part))
                return false;
        }
        return true;
    };
}

bool isEndpoint(QStringView text)
{
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:51820"
    // splits into "[::1]" and "51820". An IPv6 address is accepted only in brackets.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || !isPort(text.mid(colon + 1)))
        return false;
    const QStringView host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return strict::isIpv6(host.mid(1, host.size() - 2));
    return strict::isIpv4(host) || strict::isHostName(host);
}

bool isMtu(QStringView text)
{
    // The range is 576 to 9000, both ends included.
    const auto mtu = strict::decimal(text, 9000);
    return mtu && *mtu >= 576;
}

// "off", "auto" or "main" (as written: wg-quick compares them exactly) or a
// table number outside the kernel's reserved ones (0 unspecified, 253
// default, 254 main, 255 local).
bool isTable(QStringView text)
{
    if (text == u"off" || text == u"auto" || text == u"main")
        return true;
    const auto table = strict::decimal(text, 0xffffffffu);
    // 252 and 256 pass, while 0 and 253 to 255 do not.
    return table && *table != 0 && (*table < 253 || *table > 255);
}

bool isKeepalive(QStringView text)
{
    return text.compare(u"off", Qt::CaseInsensitive) == 0 || isPort(text);
}

bool isDnsEntry(QStringView text)
{
    return strict::isIpv4(text) || strict::isIpv6(text) || strict::isHostName(text);
}

// Only Address and DNS may be repeated here, and only DNS may be empty. A key absent from the
// table is refused, which is how wg-quick's command lines such as PostUp are kept out.
const QList<AllowedKey> &interfaceKeys()
{
    static const QList<AllowedKey> allowed{
        {"PrivateKey", strict::isWireguardKey},
        {"Address", listOf(strict::isAddressWithPrefix), true},
        {"DNS", listOf(isDnsEntry), true, true},
        {"MTU", isMtu},
        {"ListenPort", isPort},
        {"Table", isTable},
    };
    return allowed;
}

const QList<AllowedKey> &peerKeys()
{
    static const QList<AllowedKey> allowed{
        {"PublicKey", strict::isWireguardKey},
        {"PresharedKey", strict::isWireguardKey},
        {"AllowedIPs", listOf(strict::isAddressWithPrefix), true},
        {"Endpoint", isEndpoint},
        {"PersistentKeepalive", isKeepalive},
    };
    return allowed;
}

// The pointer leads into one of the static tables, so it stays valid; null means the key is not
// allowed in that section.
const AllowedKey *findKey(const QList<AllowedKey> &allowed, const QString &key)
{
    for (const AllowedKey &entry : allowed) {
        // Both wg and wg-quick read key names in any case.
        if (key.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

// The elements of a list value, one blank after each comma.
QString normalisedList(QStringView value)
{
    QStringList parts;
    for (QStringView part : value.split(u','))
        parts << part.trimmed().toString();
    return parts.join(QStringLiteral(", "));
}

} // namespace

Result<WireguardConfig> WireguardConfig::parse(const QString &text)
{

    // A NUL or another control character would end or bend the line for
    // wg-quick's shell reader: nothing after it could be trusted.
    if (strict::hasControlCharacter(text))
        return failure(QStringLiteral("a control character in the configuration"));

    WireguardConfig config;
    bool seenInterface = false;
    int lineNumber = 0;
    for (QString line : text.split(u'\n')) {
        ++lineNumber;
        // Cuts at the first '#' wherever it stands, so a comment may follow a value on the same
        // line.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;

        // Any case is accepted, but the section is stored as "Interface" or "Peer", which the
        // exact comparisons elsewhere depend on.
        if (line.startsWith(u'[')) {
            if (line.compare(QLatin1String("[Interface]"), Qt::CaseInsensitive) == 0) {
                if (seenInterface)
                    return failure(QStringLiteral("a second [Interface] section"));
                seenInterface = true;
                config.m_sections.append({QStringLiteral("Interface"), {}});
            } else if (line.compare(QLatin1String("[Peer]"), Qt::CaseInsensitive) == 0) {
                config.m_sections.append({QStringLiteral("Peer"), {}});
            } else {
                return failure(QStringLiteral("unknown section on line %1").arg(lineNumber));
            }
            continue;
        }

        if (config.m_sections.isEmpty())
            return failure(QStringLiteral("line %1 is outside a section").arg(lineNumber));
        // Splitting at the first '=' leaves the padding '=' at the end of a base64 key in the
        // value. A line that starts with '=' has no key and is refused.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return failure(QStringLiteral("line %1 is not a key = value pair").arg(lineNumber));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();

        // Pairs belong to the section opened last; the check above makes sure there is one.
        if (const Result<> added = addEntry(config.m_sections.last(), key, value); !added)
            return failure(added.error());
    }

    if (!seenInterface)
        return failure(QStringLiteral("no [Interface] section"));
    // This has to wait for the end of the text, because a required key may stand anywhere in its
    // section. A configuration with no peer at all passes.
    for (const Section &section : std::as_const(config.m_sections)) {
        if (const Result<> complete = hasRequiredKey(section); !complete)
            return failure(complete.error());
    }
    return config;
}

Result<> WireguardConfig::addEntry(Section &section, const QString &key, const QString &value)
{
    const bool isInterface = section.name == QLatin1String("Interface");
    const AllowedKey *allowed = findKey(isInterface ? interfaceKeys() : peerKeys(), key);
    if (!allowed)
        return failure(QStringLiteral("key %1 is not allowed in [%2]").arg(key, section.name));
    // From here on the table's spelling is used, not the one that arrived. "privatekey" and
    // "PrivateKey" therefore count as the same key, and the second is refused as a duplicate.
    const QLatin1String name(allowed->name);
    if (value.isEmpty()) {
        // Returns before an entry is made, so an empty DNS line neither creates a list nor changes
        // one that is already there.
        if (allowed->mayBeEmpty)
            return success(); // "DNS =" adds nothing
        return failure(QStringLiteral("%1 has an empty value").arg(name));
    }
    if (!allowed->check(value))
        return failure(QStringLiteral("%1 has an invalid value").arg(name));
    auto existing = std::find_if(section.entries.begin(), section.entries.end(),
                                 [&](const auto &entry) { return entry.first == name; });
    // For a list, "AllowedIPs = a,b" followed by "AllowedIPs = c" is kept as the single entry "a,
    // b, c".
    if (existing == section.entries.end())
        section.entries.append({name, allowed->list ? normalisedList(value) : value});
    else if (allowed->list)
        existing->second += QStringLiteral(", ") + normalisedList(value);
    else
        return failure(QStringLiteral("%1 appears twice").arg(name));
    return success();
}

Result<> WireguardConfig::hasRequiredKey(const Section &section)
{
    const char *required = section.name == QLatin1String("Interface") ? "PrivateKey" : "PublicKey";
    const bool present = std::any_of(section.entries.cbegin(), section.entries.cend(),
                                     [&](const auto &entry) { return entry.first == QLatin1String(required); });
    if (!present)
        return failure(QStringLiteral("[%1] has no %2").arg(section.name, QLatin1String(required)));
    return success();
}

void WireguardConfig::pinEndpointHost(const QString &host, const QString &address)
{
    for (Section &section : m_sections) {
        for (auto &[key, value] : section.entries) {
            // The colon stays with the port, so "host:51820" becomes the address followed by
            // ":51820". The host must match exactly, case and IPv6 brackets included; other
            // endpoints are left alone.
            const qsizetype colon = value.lastIndexOf(u':');
            if (key == u"Endpoint" && colon > 0 && QStringView(value).left(colon) == host)
                value = address + value.mid(colon);
        }
    }
}

// Takes the sections in order and splits each value at its commas. An endpoint holds no comma and
// comes out whole; a key that is not there gives an empty list.
QStringList WireguardConfig::listed(QStringView sectionName, QStringView key) const
{
    QStringList values;
    for (const Section &section : m_sections)
        if (section.name == sectionName)
            for (const auto &[name, value] : section.entries)
                if (name == key)
                    for (const QString &part : value.split(u','))
                        values << part.trimmed();
    return values;
}

QString WireguardConfig::toText() const
{
    QString text;
    for (const Section &section : m_sections) {
        // A blank line goes between sections, not before the first.
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const auto &entry : section.entries)
            text += entry.first + QStringLiteral(" = ") + entry.second + u'\n';
    }
    return text;
}
