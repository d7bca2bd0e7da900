#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// Whether polkit allows the caller's process the tunnel's action without
// asking anyone (pkcheck, never interactive). No when polkit cannot be asked.
// The process is named with its start time and uid, so a pid another process
// took over since it connected is not mistaken for it.
bool polkitAllows(pid_t pid, uid_t uid, std::string *why);

// The start time in /proc/<pid>/stat's form (field 22), for polkit's
// "unix-process" subject; nothing when the text is not that.
std::optional<unsigned long long> processStartTime(const std::string &statText);
