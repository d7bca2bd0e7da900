#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The two DNS messages the service's own lookups need: a question for a
// name's A or AAAA records, and the addresses an answer to it carries. Only
// an answer to that question (its id, a reply, no error) counts; a message
// that runs off its end gives what was read before.
namespace dnsmessage {

inline constexpr std::uint16_t kTypeA = 1;
inline constexpr std::uint16_t kTypeAaaa = 28;
inline constexpr unsigned kPort = 53;

// Nothing for a name with an empty or overlong label, or too long a message.
std::optional<std::string> question(const std::string &name, std::uint16_t id, std::uint16_t type);

// The addresses (as text) of the records of that type in an answer to the
// question; none when it answers with none or with an error (no such name);
// nothing when the message is not an answer to it.
std::optional<std::vector<std::string>> addresses(const unsigned char *data, std::size_t size, std::uint16_t id,
                                                  std::uint16_t type);

} // namespace dnsmessage
