#pragma once

#include <optional>
#include <string>

// How long a tunnel has gone without a WireGuard handshake. A healthy peer
// shakes hands at least every two minutes while packets flow, so an age past
// WireGuard's three-minute limit means the host has gone silent.
namespace handshake {

// The newest time in `wg show <if> latest-handshakes` ("<key>\t<seconds since
// the epoch>" per peer, 0 for a peer that never answered); 0 when no peer
// answered yet; nothing when the text is not in that form.
std::optional<long long> newest(const std::string &output);

// Seconds since the newest handshake (never negative, whatever the clock
// did); nothing when there was none yet.
std::optional<long long> age(long long newest, long long now);

} // namespace handshake
