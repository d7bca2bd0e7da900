/*
 * Narrows a WireGuard configuration to what the Windows service will pass on. The text goes
 * through the shared parser, the parsed Table and DNS values are checked, and the result is
 * written out again from the parsed form, so the caller goes on with what was checked and not with
 * its own input. A separate test recognises device names, and neither function keeps state.
 */
#include "service/windows/windows_config_rules.h"

#include "tunnel_protocol/strict_values.h"
#include "tunnel_protocol/wireguard_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace tunnel {

namespace {

std::string upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
    // above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The first value the interface section gives key, if any.
std::optional<QString> interfaceValue(const WireguardConfig &config, const QString &key)
{
    for (const WireguardConfig::Section &section : config.sections()) {
        if (section.name != u"Interface")
            continue;
        for (const auto &[entryKey, value] : section.entries) {
            if (entryKey == key)
                return value;
        }
    }
    return std::nullopt;
}

} // namespace

bool windowsDeviceName(const std::string &name)
{
    // Windows ignores trailing spaces and anything from the first dot on.
    std::string stem = upper(name.substr(0, name.find('.')));
    // "com1 .txt" is cut to "COM1 " and then "COM1", which matches below; "COM10" has five
    // characters and does not.
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const std::array<std::string, 4> plain{"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end())
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1'
        && stem[3] <= '9';
}

Result<std::string, std::string> checkedWindowsConfiguration(const std::string &text)
{
    const Result<WireguardConfig> config = WireguardConfig::parse(QString::fromStdString(text));
    if (!config)
        return refusal("refused WireGuard configuration: " + config.error().toStdString());
    // A missing Table passes. One that is present must be exactly "auto", and where the key is
    // repeated the first value decides.
    if (const auto table = interfaceValue(*config, QStringLiteral("Table")); table && *table != u"auto")
        return refusal("refused WireGuard configuration: Table = " + table->toStdString()
                       + " leaves the tunnel without routes on Windows");
    for (const QString &server : config->dns())
        if (!server.isEmpty() && !strict::isIpv4(server) && !strict::isIpv6(server))
            return refusal("refused WireGuard configuration: DNS " + server.toStdString()
                           + " is not an address (Windows would search it for every name)");
    return config->toText().toStdString();
}

} // namespace tunnel
