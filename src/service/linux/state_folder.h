#pragma once

#include "core/result.h"

#include <optional>
#include <string>

// Where the tunnel's record outlives a reboot: /var/lib/brontavia, root's
// alone (0700, not a link), for the tunnel service of the machine's own
// network namespace. The record there says, from boot on, whose tunnel it
// was and which rules the kill switch holds, so the boot unit puts the rules
// back before any network is up, and the service starts from it. In any
// other namespace (a test's, a container's) nothing outlives the run folder,
// unless root names a folder of its own in BRONTAVIA_TUNNEL_STATE.
namespace statefolder {

inline constexpr char kDefault[] = "/var/lib/brontavia";

// The folder to keep the record in, given the environment's choice (empty
// when none); nothing when the record lives in the run folder alone.
std::optional<std::string> chosen(const std::string &named);

// The folder, made when missing; refused when it is not root's alone.
Result<std::string, std::string> open(const std::string &path);

} // namespace statefolder
