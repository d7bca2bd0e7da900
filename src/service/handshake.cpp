/*
 * Reads handshake times from text and turns the newest into an age. newest() gives 0 or nothing
 * for different cases, and age() maps that 0 to nothing.
 */
#include "service/handshake.h"

#include "tunnel_protocol/strict_values.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace handshake {

std::optional<long long> newest(const std::string &output)
{
    std::optional<long long> latest;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || !strict::isWireguardKey(QString::fromStdString(line.substr(0, tab))))
            return std::nullopt;
        const char *first = line.data() + tab + 1;
        const char *last = line.data() + line.size();
        long long seconds = 0;
        const auto [end, error] = std::from_chars(first, last, seconds);
        // The number must fill the rest of the line, so "12x" or an empty field rejects the whole
        // output.
        if (first == last || error != std::errc() || end != last || seconds < 0)
            return std::nullopt;
        // Starting from 0 makes a peer that never answered yield 0, while no lines at all leave it
        // empty.
        latest = std::max(latest.value_or(0), seconds);
    }
    return latest;
}

std::optional<long long> age(long long newest, long long now)
{
    if (newest <= 0)
        return std::nullopt;
    // A clock set back, say now 100 and newest 105, gives 0 instead of -5.
    return std::max(0LL, now - newest);
}

} // namespace handshake
