/*
 * Decides whether a piece of text is exactly one accepted spelling of an address, number, host
 * name or key. The checks work on the characters themselves and build on each other: an address
 * with a prefix goes through the IPv4 or IPv6 check and then the decimal reader, and an IPv6
 * address may end in an IPv4 one. They keep no state and change nothing, so they can be called in
 * whatever order suits the caller.
 */
#include "tunnel_protocol/strict_values.h"

#include <QList>

namespace strict {
namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The six-bit value of a base64 character, or -1 for others. The padding '=' also gives -1, so a
// key cannot hold it before its last place.
int base64Value(QChar c)
{
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A';
    if (c >= u'a' && c <= u'z')
        return c.unicode() - u'a' + 26;
    if (isDigit(c))
        return c.unicode() - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// What inet_aton (and so getaddrinfo) would take as a number: one to four
// dot-separated parts, each decimal, octal or 0x-hex.
bool looksNumeric(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() > 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty())
            return false;
        // A bare "0x" counts as numeric as well, because the loop then has no character to reject.
        if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
            for (QChar c : part.mid(2)) {
                if (!isHexDigit(c))
                    return false;
            }
            continue;
        }
        for (QChar c : part) {
            if (!isDigit(c))
                return false;
        }
    }
    return true;
}

// The groups of an IPv6 address between colons, "::" standing for zeros.
// tailIsIpv4: the last group may be a dotted IPv4 address (two groups).
int ipv6Groups(QStringView text, bool tailIsIpv4Allowed)
{
    // An empty side of "::" is valid and adds no groups: "::1" has 0 before the gap and 1 after
    // it.
    if (text.isEmpty())
        return 0;
    int groups = 0;
    const auto parts = text.split(u':');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        const bool last = i == parts.size() - 1;
        if (last && tailIsIpv4Allowed && part.contains(u'.')) {
            if (!isIpv4(part))
                return -1;
            groups += 2;
            continue;
        }
        // An empty part here comes from a single colon at an edge, as in "1:2:", and makes the
        // address invalid.
        if (part.isEmpty() || part.size() > 4)
            return -1;
        for (QChar c : part) {
            if (!isHexDigit(c))
                return -1;
        }
        ++groups;
    }
    return groups;
}

} // namespace

bool isIpv4(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        // The limit of three digits keeps value at 999 or less, so the int cannot overflow before
        // the range check. A leading zero is refused because some readers take 010 as octal 8.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0'))
            return false;
        int value = 0;
        for (QChar c : part) {
            if (!isDigit(c))
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

bool isIpv6(QStringView text)
{
    if (text.size() < 2 || text.size() > 45)
        return false;
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0)
        return ipv6Groups(text, true) == 8;
    // Searching from gap + 1, not gap + 2, also catches ":::", where the second match overlaps the
    // first.
    if (text.indexOf(u"::", gap + 1) >= 0)
        return false; // only one "::"
    const QStringView head = text.left(gap);
    const QStringView tail = text.mid(gap + 2);
    // A dotted tail may only end the whole address, so it is not allowed before the gap.
    const int before = ipv6Groups(head, false);
    const int after = ipv6Groups(tail, true);
    // At most 7, because "::" must stand for at least one group of the eight.
    return before >= 0 && after >= 0 && before + after <= 7;
}

std::optional<std::uint64_t> decimal(QStringView text, std::uint64_t max)
{
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        const std::uint64_t digit = c.unicode() - u'0';
        // Tested before multiplying, so value can neither pass max nor wrap. With max 65535 and
        // value 6553, a next digit 5 gives the bound 6553 and is taken; a 6 gives 6552 and is
        // refused. max must be at least 9, since max - digit is unsigned.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool isAddressWithPrefix(QStringView text)
{
    const qsizetype slash = text.indexOf(u'/');
    const QStringView address = slash < 0 ? text : text.left(slash);
    const bool v4 = isIpv4(address);
    if (!v4 && !isIpv6(address))
        return false;
    return slash < 0 || decimal(text.mid(slash + 1), v4 ? 32 : 128).has_value();
}

bool isHostName(QStringView text)
{
    if (text.isEmpty() || text.size() > 253 || looksNumeric(text))
        return false;
    for (QStringView label : text.split(u'.')) {
        // An empty label also refuses a trailing dot, as in "example.org.".
        if (label.isEmpty() || label.size() > 63 || label[0] == u'-')
            return false;
        for (QChar c : label) {
            if (!isLetter(c) && !isDigit(c) && c != u'-' && c != u'_')
                return false;
        }
    }
    return true;
}

bool isWireguardKey(QStringView text)
{
    if (text.size() != 44 || text[43] != u'=')
        return false;
    for (qsizetype i = 0; i < 43; ++i) {
        if (base64Value(text[i]) < 0)
            return false;
    }
    // 43 characters carry 258 bits; the last two belong to no byte.
    return (base64Value(text[42]) & 0x3) == 0;
}

bool hasControlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A carriage return passes only directly before a line feed; alone, or as the last
        // character, it falls through to the control range below.
        if (c == u'\t' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') || c == u'\n')
            continue;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            return true;
    }
    return false;
}

} // namespace strict
