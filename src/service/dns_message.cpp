/*
 * Writes and reads DNS messages as raw bytes, without sending anything. The id and type given to
 * question() must be passed to addresses() again, as they tie the answer to its question.
 */
#include "service/dns_message.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif

#include <sstream>

namespace dnsmessage {

namespace {

// Skips a name at at, compressed or not; false when it runs off the end.
bool skipName(const unsigned char *data, std::size_t size, std::size_t &at)
{
    // The label limit bounds the walk whatever the message holds.
    for (int labels = 0; at < size && labels < 128; ++labels) {
        const unsigned char length = data[at];
        if (length == 0) {
            ++at;
            return true;
        }
        // Two high bits mark a compression pointer, which is two bytes long and ends the name. It
        // is skipped, not followed, so pointers cannot form a loop.
        if ((length & 0xc0) == 0xc0) {
            at += 2;
            return at <= size;
        }
        at += 1 + length;
    }
    return false;
}

} // namespace

std::optional<std::string> question(const std::string &name, std::uint16_t id, std::uint16_t type)
{
    std::string packet;
    const auto put16 = [&packet](std::uint16_t value) {
        packet += char(value >> 8);
        packet += char(value & 0xff);
    };
    put16(id);
    put16(0x0100); // a standard query, recursion desired
    // The four counts: one question, then no answer, authority or additional records.
    put16(1);
    put16(0);
    put16(0);
    put16(0);
    std::istringstream labels(name);
    for (std::string label; std::getline(labels, label, '.');) {
        if (label.empty() || label.size() > 63)
            return std::nullopt;
        packet += char(label.size());
        packet += label;
    }
    // The zero length byte of the root label ends the name.
    packet += '\0';
    put16(type);
    put16(1); // IN
    return packet.size() <= 512 ? std::optional(packet) : std::nullopt;
}

std::optional<std::vector<std::string>> addresses(const unsigned char *data, std::size_t size, std::uint16_t id,
                                                  std::uint16_t type)
{
    std::vector<std::string> found;
    const auto get16 = [data](std::size_t at) { return std::uint16_t((data[at] << 8) | data[at + 1]); };
    // A header is 12 bytes; the top bit of the third byte marks a reply.
    if (size < 12 || get16(0) != id || !(data[2] & 0x80))
        return std::nullopt;
    if ((data[3] & 0x0f) != 0)
        return found;
    const unsigned questions = get16(4);
    const unsigned count = get16(6);
    std::size_t at = 12;
    for (unsigned i = 0; i < questions; ++i) {
        if (!skipName(data, size, at) || at + 4 > size)
            return found;
        at += 4;
    }
    for (unsigned i = 0; i < count && i < 32; ++i) {
        if (!skipName(data, size, at) || at + 10 > size)
            return found;
        // After the name come type (2 bytes), class (2), time to live (4) and data length (2),
        // hence the 10 bytes checked above and the length at offset 8.
        const std::uint16_t recordType = get16(at);
        const std::uint16_t length = get16(at + 8);
        at += 10;
        if (at + length > size)
            return found;
        const std::size_t expected = recordType == kTypeA ? 4 : 16;
        if (recordType == type && length == expected) {
            char text[64] = {};
            if (::inet_ntop(type == kTypeA ? AF_INET : AF_INET6, data + at, text, sizeof text))
                found.emplace_back(text);
        }
        // Records of other types, such as a CNAME ahead of the address, are stepped over by their
        // length.
        at += length;
    }
    return found;
}

} // namespace dnsmessage
