#pragma once

#include <optional>
#include <string>

// How long a tunnel has gone without a WireGuard handshake. A healthy peer
// shakes hands at least every two minutes while packets flow, so an age past
// WireGuard's three-minute limit means the host has gone silent. Both
// platforms' wg print the same text.
namespace handshake {

// The newest time in `wg show <if> latest-handshakes`: a line per peer, its
// public key, a tab, the seconds since 1970 (0 for a peer that never
// answered), with either line ending. 0 when no peer answered yet. Nothing
// when the text holds no peer line, or any line is not in that form: an
// answer that cannot be read whole is not read at all.
std::optional<long long> newest(const std::string &output);

// Seconds since the newest handshake (never negative, whatever the clock
// did); nothing when there was none yet.
std::optional<long long> age(long long newest, long long now);

} // namespace handshake
