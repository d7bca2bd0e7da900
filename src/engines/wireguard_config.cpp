/*
 * Reads WireGuard configuration text into sections and writes it back, admitting only the keys
 * listed for each section. parse() goes line by line: findKey() looks the key up, the key's own
 * check judges the value, and the pair is stored under the listed spelling. The first breach ends
 * the parse with a reason and no configuration. toText() writes from the stored pairs alone, so
 * comments and the input's layout do not come back.
 */
#include "engines/wireguard_config.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRegularExpression>

#include <functional>

namespace {

using Check = std::function<bool(const QString &)>;

struct AllowedKey {
    const char *name;
    Check check;
};

// 0 and 65535 pass, 65536 does not. toInt() also returns 0 for text that is no number, so ok has
// to be tested as well. isKeepalive() shares this range.
bool isPort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 0 && port <= 65535;
}

bool isSubnet(const QString &text)
{
    if (text.contains(u'/'))
        return QHostAddress::parseSubnet(text).second >= 0;
    return !QHostAddress(text).isNull();
}

bool isHostName(const QString &text)
{
    // The lookahead caps the whole name at 253 characters. Each label has 1 to 63 (one, up to 61,
    // one) and neither starts nor ends with a hyphen: "a-b.example" passes, "-a.example" does not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return pattern.match(text).hasMatch();
}

// Every element of a comma-separated list passes the check.
Check listOf(Check check)
{
    // The check is captured by value because the returned function outlives this call.
    return [check](const QString &text) {
        const QStringList parts = text.split(u',');
        for (const QString &part : parts) {
            if (part.trimmed().isEmpty() || !check(part.trimmed()))
                return false;
        }
        return true;
    };
}

bool isEndpoint(const QString &text)
{
    // Split at the last colon, since an IPv6 address has colons of its own: "[fd00::1]:51820"
    // gives "[fd00::1]" and 51820. Without brackets, "fd00::1:51820" leaves the host "fd00::1",
    // which is neither IPv4 nor a host name and is refused.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || !isPort(text.mid(colon + 1)))
        return false;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        return QHostAddress(host.mid(1, host.size() - 2)).protocol() == QAbstractSocket::IPv6Protocol;
    return QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol || isHostName(host);
}

bool isMtu(const QString &text)
{
    bool ok = false;
    const int mtu = text.toInt(&ok);
    return ok && mtu >= 576 && mtu <= 65535;
}

bool isTable(const QString &text)
{
    bool ok = false;
    const uint table = text.toUInt(&ok);
    Q_UNUSED(table);
    return ok || text == QLatin1String("off") || text == QLatin1String("auto");
}

bool isKeepalive(const QString &text)
{
    return text == QLatin1String("off") || isPort(text);
}

// wg-quick's PostUp, PreDown and similar keys, which run shell commands, are not in the list, so
// parse() refuses a text that has them.
const QList<AllowedKey> &interfaceKeys()
{
    static const QList<AllowedKey> allowed{
        {"PrivateKey", isWireguardKey},
        {"Address", listOf(isSubnet)},
        {"DNS", listOf([](const QString &v) { return !QHostAddress(v).isNull() || isHostName(v); })},
        {"MTU", isMtu},
        {"ListenPort", isPort},
        {"Table", isTable},
    };
    return allowed;
}

const QList<AllowedKey> &peerKeys()
{
    static const QList<AllowedKey> allowed{
        {"PublicKey", isWireguardKey},
        {"PresharedKey", isWireguardKey},
        {"AllowedIPs", listOf(isSubnet)},
        {"Endpoint", isEndpoint},
        {"PersistentKeepalive", isKeepalive},
    };
    return allowed;
}

// The pointer leads into one of the static lists above, so it stays valid after the call.
// "privatekey" finds the entry "PrivateKey".
const AllowedKey *findKey(const QList<AllowedKey> &allowed, const QString &key)
{
    for (const AllowedKey &entry : allowed) {
        if (key.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

bool isWireguardKey(const QString &text)
{
    if (text.size() != 44)
        return false;
    // 44 characters are not proof enough: 31, 32 and 33 bytes all encode to 11 groups of four.
    // Only the decoded size tells them apart.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded.size() == 32;
}

std::optional<WireguardConfig> WireguardConfig::parse(const QString &text, QString *error)
{
    // The caller may pass no error string. On success the string is left untouched.
    auto refuse = [error](const QString &reason) -> std::optional<WireguardConfig> {
        if (error)
            *error = reason;
        return std::nullopt;
    };

    WireguardConfig config;
    bool seenInterface = false;
    int lineNumber = 0;
    for (QString line : text.split(u'\n')) {
        ++lineNumber;
        // Cut before trimming, so a line with only a comment becomes empty and is skipped, though
        // it still counts in the line number. Trimming also removes the carriage return of Windows
        // line ends.
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;

        if (line.startsWith(u'[')) {
            if (line.compare(QLatin1String("[Interface]"), Qt::CaseInsensitive) == 0) {
                if (seenInterface)
                    return refuse(QStringLiteral("a second [Interface] section"));
                seenInterface = true;
                config.m_sections.append({QStringLiteral("Interface"), {}});
            } else if (line.compare(QLatin1String("[Peer]"), Qt::CaseInsensitive) == 0) {
                config.m_sections.append({QStringLiteral("Peer"), {}});
            } else {
                return refuse(QStringLiteral("unknown section on line %1").arg(lineNumber));
            }
            continue;
        }

        if (config.m_sections.isEmpty())
            return refuse(QStringLiteral("line %1 is outside a section").arg(lineNumber));
        // Only the first '=' divides, because a base64 key itself ends in one. A line that starts
        // with '=' has no key and is refused too.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            return refuse(QStringLiteral("line %1 is not a key = value pair").arg(lineNumber));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();

        // The reference is good for this line only: a later heading appends to the list and may
        // move its sections.
        Section &section = config.m_sections.last();
        const bool isInterface = section.name == QLatin1String("Interface");
        const AllowedKey *allowed = findKey(isInterface ? interfaceKeys() : peerKeys(), key);
        if (!allowed)
            return refuse(QStringLiteral("key %1 is not allowed in [%2]").arg(key, section.name));
        if (value.isEmpty())
            return refuse(QStringLiteral("%1 has an empty value").arg(QLatin1String(allowed->name)));
        // The reason names the key but not the value, which may be a private key.
        if (!allowed->check(value))
            return refuse(QStringLiteral("%1 has an invalid value").arg(QLatin1String(allowed->name)));
        // Compared by listed spelling, so "dns" after "DNS" is caught. Each [Peer] has its own
        // entries and may repeat another peer's keys; several addresses belong in one
        // comma-separated value.
        for (const auto &entry : std::as_const(section.entries)) {
            if (entry.first == QLatin1String(allowed->name))
                return refuse(QStringLiteral("%1 appears twice").arg(entry.first));
        }
        section.entries.append({QLatin1String(allowed->name), value});
    }

    if (!seenInterface)
        return refuse(QStringLiteral("no [Interface] section"));
    // Checked after the last line, because keys may come in any order within a section. A text
    // without any [Peer] passes.
    for (const Section &section : std::as_const(config.m_sections)) {
        const char *required = section.name == QLatin1String("Interface") ? "PrivateKey" : "PublicKey";
        const bool present = std::any_of(section.entries.cbegin(), section.entries.cend(),
                                         [&](const auto &entry) { return entry.first == QLatin1String(required); });
        if (!present)
            return refuse(QStringLiteral("[%1] has no %2").arg(section.name, QLatin1String(required)));
    }
    return config;
}

// Sections and entries keep the order in which they were read, with a blank line between sections.
QString WireguardConfig::toText() const
{
    QString text;
    for (const Section &section : m_sections) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const auto &entry : section.entries)
            text += entry.first + QStringLiteral(" = ") + entry.second + u'\n';
    }
    return text;
}
