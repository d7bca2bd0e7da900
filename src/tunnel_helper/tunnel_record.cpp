/*
 * Converts a tunnel's record to key=value lines and back, and reads an interface's index and kind
 * from JSON. Malformed input throws no parse error: a record's unreadable fields end up at their
 * defaults, while the JSON reader returns nothing unless it finds exactly one link with an integer
 * index.
 */
#include "tunnel_helper/tunnel_record.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <sstream>

namespace {

template <typename Number>
std::optional<Number> number(const std::string &text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is checked too: "12x"
    // gives nothing, and so do an empty value, an overflow and, for an unsigned, "-1".
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

TunnelRecord readTunnelRecord(const std::string &text)
{
    TunnelRecord record;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "owner")
            record.owner = number<unsigned>(value).value_or(0);
        else if (key == "index")
            record.index = number<int>(value);
        else if (key == "kind" && tunnelKind(value))
            record.kind = value;
        else if (key == "table")
            record.table = number<unsigned>(value).value_or(0);
    }
    return record;
}

std::string tunnelRecordText(const TunnelRecord &record)
{
    std::string text = "owner=" + std::to_string(record.owner) + '\n';
    if (record.index)
        text += "index=" + std::to_string(*record.index) + '\n';
    if (!record.kind.empty())
        text += "kind=" + record.kind + '\n';
    // Table 0 is left out; without the line, readTunnelRecord yields 0 again.
    if (record.table)
        text += "table=" + std::to_string(record.table) + '\n';
    return text;
}

bool tunnelKind(const std::string &kind)
{
    return kind == "wireguard" || kind == "tun";
}

std::optional<LinkIdentity> readLinkIdentity(const std::string &json)
{
    // With false, bad JSON gives a discarded value instead of an exception, and is_array() rejects
    // it.
    const nlohmann::ordered_json links = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!links.is_array() || links.size() != 1 || !links[0].is_object())
        return std::nullopt;
    const nlohmann::ordered_json &link = links[0];
    const auto index = link.find("ifindex");
    if (index == link.end() || !index->is_number_integer())
        return std::nullopt;
    LinkIdentity identity;
    identity.index = index->get<int>();
    // A link without a kind still has an identity; its empty kind fails tunnelKind.
    const auto info = link.find("linkinfo");
    if (info != link.end() && info->is_object()) {
        const auto kind = info->find("info_kind");
        if (kind != info->end() && kind->is_string())
            identity.kind = kind->get<std::string>();
    }
    return identity;
}
