/*
 * Finds the most recent handshake time in wg's output and turns it into an age. newest() yields 0
 * when no peer has answered, and age() takes that 0 as no handshake.
 */
#include "tunnel_helper/handshake_age.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace handshake {

std::optional<long long> newest(const std::string &output)
{
    long long latest = 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 == line.size())
            return std::nullopt;
        const char *first = line.data() + tab + 1;
        const char *last = line.data() + line.size();
        long long seconds = 0;
        // The whole rest of the line must be a number: "12x" stops before last and fails, and one
        // bad line discards the entire result.
        const auto [end, error] = std::from_chars(first, last, seconds);
        if (error != std::errc() || end != last || seconds < 0)
            return std::nullopt;
        latest = std::max(latest, seconds);
    }
    return latest;
}

std::optional<long long> age(long long newest, long long now)
{
    if (newest <= 0)
        return std::nullopt;
    // With newest 1005 and now 1000 the difference is -5, returned as 0.
    return std::max(0LL, now - newest);
}

} // namespace handshake
