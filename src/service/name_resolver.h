#pragma once

#include <chrono>
#include <optional>
#include <string>

// A host name to the first address it resolves to, for a datagram endpoint,
// within a time limit. The system's resolver may wait as long as the DNS
// server likes; the lookup runs on a thread of its own, and a caller that has
// waited the limit goes on without an answer. At most a few lookups may be
// left running at once: past that, a lookup fails at once rather than pile
// up threads behind an unanswering server.
namespace nameresolver {

inline constexpr std::chrono::seconds kLimit{5};

std::optional<std::string> firstAddress(const std::string &host, std::chrono::milliseconds limit = kLimit);

} // namespace nameresolver
