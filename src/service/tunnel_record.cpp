/*
 * Turns tunnel records and the service's lasting settings into "key=value" text and back. Both
 * readers hand forEachLine a lambda that stores each value by its key, so lines may come in any
 * order, a repeated key takes the last value and an unknown key is ignored. The tunnel's marks and
 * the guard's share readMark and markText, told apart by the "guard-" prefix alone. A key renamed
 * in a reader must be renamed in its writer too, or the value is silently lost on the next read.
 */
#include "service/tunnel_record.h"

#include <charconv>
#include <sstream>

namespace service {

namespace {

template <typename Number>
std::optional<Number> number(const std::string &text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number that fits the type: "51820" passes, while "", "51820x", "
    // 1" and an out-of-range value give nothing, not the part that did parse.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The marks of a TunnelTraffic under a prefix: "table=", "guard-table=".
bool readMark(const std::string &key, const std::string &value, const std::string &prefix, TunnelTraffic &traffic)
{
    if (key == prefix + "table")
        traffic.fwmark = number<unsigned>(value).value_or(0);
    else if (key == prefix + "port")
        traffic.listenPort = number<unsigned>(value).value_or(0);
    else if (key == prefix + "adapter")
        traffic.adapter = number<std::uint64_t>(value).value_or(0);
    else
        return false;
    // True says the key was a mark, even when its value did not parse and was stored as 0, which
    // means not known.
    return true;
}

std::string markText(const TunnelTraffic &traffic, const std::string &prefix)
{
    std::string text;
    // A zero mark gets no line, and reading leaves the field at its default of 0.
    if (traffic.fwmark)
        text += prefix + "table=" + std::to_string(traffic.fwmark) + '\n';
    if (traffic.listenPort)
        text += prefix + "port=" + std::to_string(traffic.listenPort) + '\n';
    if (traffic.adapter)
        text += prefix + "adapter=" + std::to_string(traffic.adapter) + '\n';
    return text;
}

// Calls read(key, value) for each "key=value" line of a record's text; a
// line without "=" is skipped, and a Windows line end is taken too.
template <typename Read>
void forEachLine(const std::string &text, Read read)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline cuts at the line feed only; a carriage return left on would make "on" compare
        // unequal and a number fail to parse.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first "=" splits the line, so a value may hold more of them: "a=b=c" gives key "a"
        // and value "b=c".
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            read(line.substr(0, equals), line.substr(equals + 1));
    }
}

} // namespace

std::vector<AddressPort> readAddressList(const std::string &text)
{
    std::vector<AddressPort> list;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
        if (const auto where = tunnel::parseAddressPort(item))
            list.push_back(*where);
    return list;
}

std::string addressListText(const std::vector<AddressPort> &list)
{
    std::string text;
    for (const AddressPort &where : list)
        text += (text.empty() ? "" : ",") + tunnel::addressPortText(where);
    return text;
}

TunnelRecord readTunnelRecord(const std::string &text)
{
    TunnelRecord record;
    bool guarded = false;
    // Set by any line of the guard's own rules. As "guard=on" may come before or after those
    // lines, both flags are weighed only once all the text is read.
    bool guardLines = false;
    Rules guard;
    // The exact "guard-" keys are tested before the general prefix, which knows only marks. There
    // readMark stands left of the || because it also stores the mark: the other way round, a mark
    // after the first guard line would be skipped.
    forEachLine(text, [&](const std::string &key, const std::string &value) {
        if (key == "owner")
            record.owner = Account::read(value);
        else if (key == "index")
            record.index = number<int>(value);
        else if (key == "kind")
            record.kind = value;
        else if (key == "endpoints")
            record.endpoints = readAddressList(value);
        else if (key == "guard")
            guarded = value == "on";
        else if (key == "guard-endpoints")
            guard.endpoints = readAddressList(value), guardLines = true;
        else if (key == "guard-agents")
            guard.agents = readAddressList(value), guardLines = true;
        else if (key.starts_with("guard-"))
            guardLines = readMark(key, value, "guard-", guard.traffic) || guardLines;
        else
            readMark(key, value, "", record.traffic);
    });
    // Guard rules without "guard=on" are dropped, and record.guard stays empty.
    if (guarded) {
        // An earlier version wrote "guard=on" alone: the rules then were the
        // tunnel's, for its endpoints.
        if (!guardLines)
            guard = Rules{record.endpoints, record.traffic, {}};
        record.guard = guard;
    }
    return record;
}

std::string tunnelRecordText(const TunnelRecord &record)
{
    std::string text;
    if (record.owner.known())
        text += "owner=" + record.owner.text() + '\n';
    if (record.index)
        text += "index=" + std::to_string(*record.index) + '\n';
    if (!record.kind.empty())
        text += "kind=" + record.kind + '\n';
    text += markText(record.traffic, "");
    if (!record.endpoints.empty())
        text += "endpoints=" + addressListText(record.endpoints) + '\n';
    if (record.guard) {
        text += "guard=on\n";
        // Written even for an empty list: this line tells the reader that the guard has rules of
        // its own, so that it does not fall back to the tunnel's endpoints and marks.
        text += "guard-endpoints=" + addressListText(record.guard->endpoints) + '\n';
        text += markText(record.guard->traffic, "guard-");
        if (!record.guard->agents.empty())
            text += "guard-agents=" + addressListText(record.guard->agents) + '\n';
    }
    return text;
}

Intents readIntents(const std::string &text)
{
    Intents intents;
    // Only the exact text "on" switches a setting on; anything else reads as off.
    forEachLine(text, [&](const std::string &key, const std::string &value) {
        if (key == "lockdown")
            intents.lockdown = value == "on";
        else if (key == "lockdown-owner")
            intents.lockdownOwner = Account::read(value);
        else if (key == "local-network")
            intents.localNetwork = value == "on";
        else if (key == "local-network-owner")
            intents.localNetworkOwner = Account::read(value);
        else if (key == "hosts")
            intents.hosts = readAddressList(value);
    });
    // A longer list keeps its first kMaxHosts entries. The limit is applied here, not in
    // intentsText.
    if (intents.hosts.size() > tunnel::kMaxHosts)
        intents.hosts.resize(tunnel::kMaxHosts);
    return intents;
}

std::string intentsText(const Intents &intents)
{
    std::string text;
    // An owner is written only beside a setting that is on, so switching the setting off also
    // forgets its owner at the next write and read.
    if (intents.lockdown) {
        text += "lockdown=on\n";
        if (intents.lockdownOwner.known())
            text += "lockdown-owner=" + intents.lockdownOwner.text() + '\n';
    }
    if (intents.localNetwork) {
        text += "local-network=on\n";
        if (intents.localNetworkOwner.known())
            text += "local-network-owner=" + intents.localNetworkOwner.text() + '\n';
    }
    if (!intents.hosts.empty())
        text += "hosts=" + addressListText(intents.hosts) + '\n';
    return text;
}

} // namespace service
