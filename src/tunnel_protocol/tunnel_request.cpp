/*
 * Translates requests, replies and the status between their structures and the texts that carry
 * them. A request becomes words and a body, which pipeRequest frames; on the other side readFrame
 * strips the length, readPipePayload splits the words, and readRequest decides what they mean. A
 * reply goes back through pipeReply and readPipeReply. The functions share no state. Reading a
 * request limits only the size of a configuration; its content is judged separately by
 * checkedConfiguration.
 */
#include "tunnel_protocol/tunnel_request.h"

#include "tunnel_protocol/strict_values.h"
#include "tunnel_protocol/wireguard_config.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace tunnel {

namespace {

// {"name":["address",...],...}, in the order the names first come. Only a
// host name and an address are written: the text needs no escapes.
std::string serviceHostsText(const std::vector<std::pair<std::string, std::string>> &hosts)
{
    // Distinct names are gathered first, then each one's addresses: (a,1), (b,2), (a,3) in shape
    // gives a with 1 and 3, then b with 2.
    std::vector<std::string> names;
    for (const auto &[name, address] : hosts)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    std::string text = "{";
    for (const std::string &name : names) {
        // A malformed name drops its whole entry, while a malformed address is dropped alone, so a
        // name can be left with an empty list. These checks are what keep quotes and backslashes
        // out of the unescaped text.
        if (!strict::isHostName(QString::fromStdString(name)))
            continue;
        std::string addresses;
        for (const auto &[named, address] : hosts) {
            const QString given = QString::fromStdString(address);
            if (named == name && (strict::isIpv4(given) || strict::isIpv6(given)))
                addresses += (addresses.empty() ? "\"" : ",\"") + address + "\"";
        }
        // A size above 1 means an entry already follows the opening brace, so a skipped first name
        // leaves no stray comma.
        text += (text.size() > 1 ? ",\"" : "\"") + name + "\":[" + addresses + "]";
    }
    return text + "}";
}

} // namespace

// readRequest answers with this text when it cannot place the words, so a verb added there needs
// its line here.
std::string usage()
{
    return "usage: brontavia-tunnel up [--kill-switch] NAME < config\n"
           "       brontavia-tunnel down|status|cleanup NAME\n"
           "       brontavia-tunnel killswitch on|off NAME\n"
           "       brontavia-tunnel change ADDRESS:PORT NAME\n"
           "       brontavia-tunnel lockdown on|off NAME\n"
           "       brontavia-tunnel local-network on|off NAME\n"
           "       brontavia-tunnel hosts ADDRESS:PORT,...|- NAME\n"
           "       brontavia-tunnel outside show|set|launch NAME";
}

std::optional<AddressPort> parseAddressPort(const std::string &text)
{
    // Splitting at the last colon leaves an IPv6 address's own colons in the host:
    // "[2001:db8::1]:5" gives "[2001:db8::1]" and "5".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    AddressPort parsed;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        parsed.ipv6 = true;
    }
    const QString qhost = QString::fromStdString(host);
    // Only brackets select the IPv6 reader, so "2001:db8::1:5" is tried as IPv4 and refused
    // instead of guessing where the port begins.
    if (parsed.ipv6 ? !strict::isIpv6(qhost) : !strict::isIpv4(qhost))
        return std::nullopt;
    const auto port = strict::decimal(QString::fromStdString(text.substr(colon + 1)), 65535);
    // The decimal reader bounds the port from above only; zero has to be turned away here.
    if (!port || *port == 0)
        return std::nullopt;
    parsed.address = host;
    parsed.port = unsigned(*port);
    return parsed;
}

std::string addressPortText(const AddressPort &where)
{
    return (where.ipv6 ? "[" + where.address + "]" : where.address) + ':' + std::to_string(where.port);
}

std::optional<std::vector<AddressPort>> parseHostList(const std::string &text)
{
    std::vector<AddressPort> hosts;
    if (text == "-")
        return hosts;
    size_t at = 0;
    // The bound includes text.size() so that a trailing comma yields one last empty item, which
    // parseAddressPort refuses. Without the comma, at ends one past the size and the loop stops.
    // Empty text is refused the same way; only "-" means no hosts.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::optional<AddressPort> host = parseAddressPort(text.substr(at, comma - at));
        // The count is tested before the push, so the kMaxHosts-th host is taken and the next one
        // refuses the whole list.
        if (!host || hosts.size() == kMaxHosts || std::find(hosts.begin(), hosts.end(), *host) != hosts.end())
            return std::nullopt;
        hosts.push_back(*host);
        at = comma + 1;
    }
    return hosts;
}

std::string hostListText(const std::vector<AddressPort> &hosts)
{
    std::string text;
    for (const AddressPort &host : hosts)
        text += (text.empty() ? "" : ",") + addressPortText(host);
    // The dash keeps the list a non-empty word, which parseHostList reads back as the empty list.
    return text.empty() ? "-" : text;
}

bool plainInterfaceName(const std::string &name)
{
    // Fifteen bytes is the longest name a Linux interface can have, its buffer being 16 with the
    // closing NUL.
    if (name.empty() || name.size() > 15 || name == "." || name == "..")
        return false;
    // Explicit ranges do not depend on the locale, and bytes above 127 fail. Spaces fail too, so a
    // name stays one word when a request is split at spaces.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '='
            || c == '+' || c == '.' || c == '-';
    });
}

Result<void, std::string> serviceTunnelName(const std::string &name)
{
    // The match is exact, case included. readRequest takes any plain name, so this narrower rule
    // holds only where a caller applies it.
    if (name != kTunnelName)
        return refusal("refused: the Brontavia service raises only the tunnel " + std::string(kTunnelName));
    return {};
}

Result<Request, std::string> readRequest(const std::vector<std::string> &words, std::string body)
{
    // The name is the last word in every form, and the count is tested before back() so that an
    // empty list is never read.
    if (words.size() < 2 || words.size() > 3 || !plainInterfaceName(words.back()))
        return refusal(usage());
    Request request;
    request.name = words.back();
    const std::string &verb = words.front();
    const bool plain = words.size() == 2;
    if (verb == "up" && (plain || words[1] == "--kill-switch")) {
        if (body.size() > kMaxConfig)
            return refusal("refused WireGuard configuration: longer than 64 KiB");
        request.command = Command::up;
        // This branch admits a third word only when it is --kill-switch, so having one is enough
        // to set the flag.
        request.killSwitch = !plain;
        request.config = std::move(body);
    } else if (plain && verb == "down") {
        request.command = Command::down;
    } else if (plain && verb == "status") {
        request.command = Command::status;
    } else if (plain && verb == "cleanup") {
        request.command = Command::cleanup;
    } else if (!plain && verb == "killswitch" && (words[1] == "on" || words[1] == "off")) {
        request.command = words[1] == "on" ? Command::killSwitchOn : Command::killSwitchOff;
    } else if (!plain && verb == "outside" && (words[1] == "show" || words[1] == "set" || words[1] == "launch")) {
        request.command = words[1] == "show" ? Command::outsideShow
            : words[1] == "set"              ? Command::outsideSet
                                             : Command::outsideLaunch;
        if (request.command == Command::outsideSet) {
            if (body.size() > kMaxConfig)
                return refusal("refused: the list of apps is longer than 64 KiB");
            request.config = std::move(body);
        }
    } else if (!plain && (verb == "lockdown" || verb == "local-network") && (words[1] == "on" || words[1] == "off")) {
        const bool on = words[1] == "on";
        request.command = verb == "lockdown" ? (on ? Command::lockdownOn : Command::lockdownOff)
                                             : (on ? Command::localNetworkOn : Command::localNetworkOff);
    } else if (!plain && verb == "hosts") {
        // "-" gives a present but empty list and passes; only a malformed list gives nothing.
        const std::optional<std::vector<AddressPort>> hosts = parseHostList(words[1]);
        if (!hosts)
            return refusal(usage());
        request.command = Command::hosts;
        request.hosts = *hosts;
    } else if (!plain && verb == "change") {
        const std::optional<AddressPort> agent = parseAddressPort(words[1]);
        if (!agent)
            return refusal(usage());
        request.command = Command::change;
        request.agent = *agent;
    } else {
        return refusal(usage());
    }
    // A body sent with any other command is refused rather than silently dropped. The two commands
    // that take one are ruled out first, because body has been moved from by then.
    if (request.command != Command::up && request.command != Command::outsideSet && !body.empty())
        return refusal(usage());
    return request;
}

// The inverse of readRequest for the words alone: config and withinMs are not among them, and
// pipeRequest adds both itself.
std::vector<std::string> requestWords(const Request &request)
{
    switch (request.command) {
    case Command::up:
        return request.killSwitch ? std::vector<std::string>{"up", "--kill-switch", request.name}
                                  : std::vector<std::string>{"up", request.name};
    case Command::down:
        return {"down", request.name};
    case Command::status:
        return {"status", request.name};
    case Command::cleanup:
        return {"cleanup", request.name};
    case Command::killSwitchOn:
        return {"killswitch", "on", request.name};
    case Command::killSwitchOff:
        return {"killswitch", "off", request.name};
    case Command::change:
        return {"change", addressPortText(request.agent), request.name};
    case Command::outsideShow:
        return {"outside", "show", request.name};
    case Command::outsideSet:
        return {"outside", "set", request.name};
    case Command::outsideLaunch:
        return {"outside", "launch", request.name};
    case Command::lockdownOn:
        return {"lockdown", "on", request.name};
    case Command::lockdownOff:
        return {"lockdown", "off", request.name};
    case Command::localNetworkOn:
        return {"local-network", "on", request.name};
    case Command::localNetworkOff:
        return {"local-network", "off", request.name};
    case Command::hosts:
        return {"hosts", hostListText(request.hosts), request.name};
    }
    return {};
}

Result<std::string, std::string> checkedConfiguration(const std::string &text)
{
    const Result<WireguardConfig> checked = WireguardConfig::parse(QString::fromStdString(text));
    if (!checked)
        return refusal("refused WireGuard configuration: " + checked.error().toStdString());
    // What comes back is rebuilt from the parsed configuration, so a caller must go on with this
    // text and not with the one it passed in.
    return checked->toText().toStdString();
}

// The first three members are always written, the rest only when they have something to say. A
// reader takes a missing killSwitchAvailable as true and a missing blocking as false. Link::down,
// true, false with the defaults gives {"interface":"down","kept":true,"killSwitch":false}.
std::string statusLine(Link link, bool kept, bool killSwitch, std::optional<HandshakeAge> handshake,
                       bool killSwitchAvailable, const Protection &protection)
{
    const char *linkText = link == Link::up ? "up" : link == Link::down ? "down" : "absent";
    auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string line = std::string("{\"interface\":\"") + linkText + "\",\"kept\":" + flag(kept)
        + ",\"killSwitch\":" + flag(killSwitch);
    // Two levels of absence: no HandshakeAge leaves the member out, one without seconds writes
    // null. An age of 0 is a value and is written as 0.
    if (handshake)
        line += ",\"handshakeAge\":" + (handshake->seconds ? std::to_string(*handshake->seconds) : "null");
    if (!killSwitchAvailable)
        line += ",\"killSwitchAvailable\":false";
    if (protection.blocking)
        line += ",\"blocking\":true";
    // Either setting brings out both flags and the list, so a reader who finds one finds them all.
    if (protection.alwaysRequireVpn || protection.localNetwork) {
        line += std::string(",\"alwaysRequireVpn\":") + flag(protection.alwaysRequireVpn)
            + ",\"localNetwork\":" + flag(protection.localNetwork) + ",\"allowedLocal\":[";
        // Prefixes are the service's own text (digits, dots, colons, a slash).
        for (size_t i = 0; i < protection.allowedLocal.size(); ++i)
            line += (i ? ",\"" : "\"") + protection.allowedLocal[i] + "\"";
        line += "]";
    }
    if (!protection.serviceHosts.empty())
        line += ",\"serviceHosts\":" + serviceHostsText(protection.serviceHosts);
    return line + "}";
}

std::string frame(const std::string &payload)
{
    // The length counts bytes, not characters, and leaves out its own line: "down Brontavia\n" is
    // sent as "15\n" and those 15 bytes.
    return std::to_string(payload.size()) + '\n' + payload;
}

// Judges everything received so far from its start. Only incomplete is worth another read; the
// other states are final, and payload is written for complete alone.
FrameState readFrame(const std::string &data, size_t limit, std::string *payload)
{
    const size_t lineEnd = data.find('\n');
    // A length line is short, so more than 12 bytes without a line end are given up on instead of
    // being gathered without limit.
    if (lineEnd == std::string::npos)
        return data.size() > 12 ? FrameState::broken : FrameState::incomplete;
    size_t length = 0;
    const auto [end, error] = std::from_chars(data.data(), data.data() + lineEnd, length);
    // The digits must fill the whole line: "12x", an empty line and a number too large for size_t
    // are all broken.
    if (lineEnd == 0 || error != std::errc() || end != data.data() + lineEnd)
        return FrameState::broken;
    // Tested on the announced length, before the bytes arrive, so an oversized frame is turned
    // down from its first line.
    if (length > limit)
        return FrameState::tooLong;
    const size_t have = data.size() - lineEnd - 1;
    if (have < length)
        return FrameState::incomplete;
    if (have > length)
        return FrameState::broken;
    if (payload)
        *payload = data.substr(lineEnd + 1);
    return FrameState::complete;
}

std::string pipeRequest(const Request &request)
{
    // The test is for presence, so a wait of 0 is still sent. With 5000 the first line reads
    // "--within=5000 up --kill-switch Brontavia".
    std::string payload = request.withinMs ? "--within=" + std::to_string(*request.withinMs) : std::string();
    for (const std::string &word : requestWords(request))
        payload += (payload.empty() ? "" : " ") + word;
    payload += '\n';
    payload += request.config;
    return frame(payload);
}

Result<Request, std::string> readPipePayload(const std::string &payload)
{
    // Only the first line end separates words from body, so the body may have lines of its own. It
    // is required even when no body follows.
    const size_t lineEnd = payload.find('\n');
    if (lineEnd == std::string::npos)
        return refusal(usage());
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= lineEnd) {
        // The search can run on into the body, so the line end caps it. Two spaces in a row make
        // an empty word, which readRequest then refuses.
        const size_t space = std::min(payload.find(' ', at), lineEnd);
        words.push_back(payload.substr(at, space - at));
        at = space + 1;
    }
    std::optional<unsigned> within;
    constexpr std::string_view kWithin = "--within=";
    if (!words.empty() && words.front().starts_with(kWithin)) {
        const std::string &given = words.front();
        unsigned ms = 0;
        const auto [end, error] = std::from_chars(given.data() + kWithin.size(), given.data() + given.size(), ms);
        if (given.size() == kWithin.size() || error != std::errc() || end != given.data() + given.size())
            return refusal(usage());
        within = ms;
        // readRequest counts the words, so the option must be gone before it looks. given refers
        // to the erased element and must not be used after this.
        words.erase(words.begin());
    }
    Result<Request, std::string> request = readRequest(words, payload.substr(lineEnd + 1));
    if (request)
        request->withinMs = within;
    return request;
}

Outcome outcomeOf(int number)
{
    // The numbers come in two runs, 0 to 2 and 10 to 19; 5 or 20 reads as failed. A kind added
    // after notRunning also reads as failed until the upper bound here is moved to it.
    const bool known = (number >= int(Outcome::done) && number <= int(Outcome::refused))
        || (number >= int(Outcome::badConfiguration) && number <= int(Outcome::notRunning));
    return known ? Outcome(number) : Outcome::failed;
}

int exitCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done:
        return 0;
    case Outcome::refused:
    case Outcome::badConfiguration:
    case Outcome::notAllowed:
    case Outcome::askerUnknown:
    case Outcome::anotherUsersTunnel:
    case Outcome::notOurs:
    case Outcome::noKillSwitch:
        return 2;
    // Failures of the system end here along with plain failed. A new kind of refusal has to be
    // listed above, or it exits with 1.
    default:
        return 1;
    }
}

const char *outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done: return "done";
    case Outcome::failed: return "failed";
    case Outcome::refused: return "refused";
    case Outcome::badConfiguration: return "badConfiguration";
    case Outcome::notAllowed: return "notAllowed";
    case Outcome::askerUnknown: return "askerUnknown";
    case Outcome::anotherUsersTunnel: return "anotherUsersTunnel";
    case Outcome::notOurs: return "notOurs";
    case Outcome::noKillSwitch: return "noKillSwitch";
    case Outcome::noTunnel: return "noTunnel";
    case Outcome::wireguardMissing: return "wireguardMissing";
    case Outcome::firewallUnavailable: return "firewallUnavailable";
    case Outcome::notRunning: return "notRunning";
    }
    return "failed";
}

std::string pipeReply(const Reply &reply)
{
    // Unlike pipeRequest, this returns the payload without its length line.
    return std::to_string(int(reply.outcome)) + '\n' + reply.text;
}

Result<Reply, std::string> readPipeReply(const std::string &message)
{
    const size_t lineEnd = message.find('\n');
    Reply reply;
    // The outcome's number may take three characters at most, so a message that starts with
    // ordinary text is not searched for one.
    if (lineEnd == std::string::npos || lineEnd == 0 || lineEnd > 3)
        return refusal("the tunnel service gave no answer");
    int number = 0;
    const auto [end, error] = std::from_chars(message.data(), message.data() + lineEnd, number);
    if (error != std::errc() || end != message.data() + lineEnd)
        return refusal("the tunnel service gave no answer");
    // A well-formed number nobody knows is still an answer: "99\ntext" gives failed with its text,
    // while a malformed first line gives a refusal and no Reply.
    reply.outcome = outcomeOf(number);
    reply.text = message.substr(lineEnd + 1);
    return reply;
}

} // namespace tunnel
