/*
 * Finds a network interface's index and kind, either by asking the kernel over an rtnetlink socket
 * or by reading JSON that describes a single link. The netlink way sends one request, takes one
 * datagram in reply and walks its attributes, then those nested in IFLA_LINKINFO, where the kind
 * is. Lengths are checked against the bytes received before anything is read by them. Both ways
 * return nothing when no index can be had, while a link that reports no kind still counts as
 * found.
 */
#include "service/linux/netlink_link.h"

#include <nlohmann/json.hpp>

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

// Closes the socket on every way out.
struct Socket {
    // Owned by this struct; negative when the socket could not be opened, and then there is
    // nothing to close.
    int fd;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The attributes in [from, from + length), each handed to visit(type, data,
// size); false when one runs past the end.
template <typename Visit>
bool forEachAttribute(const unsigned char *from, size_t length, Visit visit)
{
    while (length >= sizeof(rtattr)) {
        rtattr attribute;
        std::memcpy(&attribute, from, sizeof attribute);
        // A length below the header's own size is refused as well: a zero would give a step of
        // zero and the loop would never end.
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > length)
            return false;
        // The mask strips the flag bits (nested, network byte order) that share the type field, so
        // that types compare equal to the plain constants.
        visit(attribute.rta_type & NLA_TYPE_MASK, from + RTA_LENGTH(0), size_t(attribute.rta_len) - RTA_LENGTH(0));
        // Attributes start on 4-byte boundaries, so one of length 9 is followed by the next at 12.
        // The last may come without its padding; the test below then ends the walk instead of
        // letting the unsigned length wrap round.
        const size_t step = RTA_ALIGN(attribute.rta_len);
        if (step >= length)
            break;
        from += step;
        length -= step;
    }
    return true;
}

// A string attribute's text, up to its terminating zero.
std::string textOf(const unsigned char *data, size_t size)
{
    // The search is bounded by size, so a text without a terminating zero is taken whole and not
    // read past its end.
    const void *end = std::memchr(data, '\0', size);
    return std::string(reinterpret_cast<const char *>(data),
                       end ? size_t(static_cast<const unsigned char *>(end) - data) : size);
}

} // namespace

std::optional<service::LinkIdentity> readLinkOverNetlink(const std::string &name)
{
    // Leaves at most 15 bytes, which with the terminating zero fit the request's name field; the
    // copy below relies on it. An embedded zero would make the kernel see a shorter name than the
    // one asked for.
    if (name.empty() || name.size() >= IFNAMSIZ || name.find('\0') != std::string::npos)
        return std::nullopt;
    Socket socket{::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)};
    if (socket.fd < 0)
        return std::nullopt;
    // Bounds the wait for the reply to two seconds; recvfrom then fails and the result is nothing.
    const timeval patience{2, 0};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);

    // RTM_GETLINK for one name: a header, an ifinfomsg, an IFLA_IFNAME.
    struct {
        nlmsghdr header;
        ifinfomsg link;
        std::array<unsigned char, RTA_SPACE(IFNAMSIZ)> name;
    } request{};
    const unsigned sequence = 1;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = sequence;
    request.link.ifi_family = AF_UNSPEC;
    rtattr attribute{};
    attribute.rta_type = IFLA_IFNAME;
    attribute.rta_len = RTA_LENGTH(name.size() + 1);
    std::memcpy(request.name.data(), &attribute, sizeof attribute);
    std::memcpy(request.name.data() + RTA_LENGTH(0), name.c_str(), name.size() + 1);
    // Only the part in use is sent. For "wg0" the attribute is 4 bytes of header and 4 of text, so
    // the message is 32 + 8 = 40 bytes.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_ALIGN(attribute.rta_len);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel) != ssize_t(request.header.nlmsg_len))
        return std::nullopt;

    alignas(nlmsghdr) std::array<unsigned char, 16384> answer;
    sockaddr_nl from{};
    socklen_t fromSize = sizeof from;
    const ssize_t received = ::recvfrom(socket.fd, answer.data(), answer.size(), 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
    // Only the kernel (port 0) answers for the kernel.
    if (received < ssize_t(NLMSG_LENGTH(sizeof(ifinfomsg))) || from.nl_pid != 0)
        return std::nullopt;
    nlmsghdr header;
    std::memcpy(&header, answer.data(), sizeof header);
    // The length the header claims must lie within what was received and cover an ifinfomsg, or
    // the subtraction that gives the attributes' length would wrap round.
    if (header.nlmsg_seq != sequence || header.nlmsg_type != RTM_NEWLINK || header.nlmsg_len > size_t(received)
        || header.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
        return std::nullopt; // NLMSG_ERROR: no such interface
    ifinfomsg link;
    std::memcpy(&link, answer.data() + NLMSG_LENGTH(0), sizeof link);

    service::LinkIdentity identity;
    identity.index = link.ifi_index;
    std::string reportedName;
    const unsigned char *attributes = answer.data() + NLMSG_LENGTH(sizeof(ifinfomsg));
    const size_t length = header.nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg));
    // Starts true because a link may carry no IFLA_LINKINFO at all, which is not a malformed
    // reply; its kind then keeps its default.
    bool infoWhole = true;
    const bool whole = forEachAttribute(attributes, length, [&](unsigned type, const unsigned char *data, size_t size) {
        if (type == IFLA_IFNAME)
            reportedName = textOf(data, size);
        if (type == IFLA_LINKINFO) {
            infoWhole = forEachAttribute(data, size, [&](unsigned inner, const unsigned char *value, size_t valueSize) {
                if (inner == IFLA_INFO_KIND)
                    identity.kind = textOf(value, valueSize);
            });
        }
    });
    // Values gathered before a malformed attribute are thrown away with the rest, and the reply
    // must name the very interface asked about.
    if (!whole || !infoWhole || identity.index <= 0 || reportedName != name)
        return std::nullopt;
    return identity;
}

// Expects an array with exactly one link object, the shape of ip's JSON output for one interface.
// Parsing is told not to throw: broken text gives a discarded value, which is not an array and so
// yields nothing.
std::optional<service::LinkIdentity> readLinkIdentity(const std::string &json)
{
    const nlohmann::ordered_json links = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!links.is_array() || links.size() != 1 || !links[0].is_object())
        return std::nullopt;
    const nlohmann::ordered_json &link = links[0];
    const auto index = link.find("ifindex");
    if (index == link.end() || !index->is_number_integer())
        return std::nullopt;
    service::LinkIdentity identity;
    identity.index = index->get<int>();
    // The kind is optional, unlike the index: where linkinfo or info_kind is absent or of another
    // type, the identity is returned with the index alone.
    const auto info = link.find("linkinfo");
    if (info != link.end() && info->is_object()) {
        const auto kind = info->find("info_kind");
        if (kind != info->end() && kind->is_string())
            identity.kind = kind->get<std::string>();
    }
    return identity;
}
