#pragma once

#include <string>

// The helper's commands. Each answers an exit code (0 done, 1 failed,
// 2 refused input) and writes one line for the caller: the reason of a
// failure on standard error, the status on standard output.
namespace tunnel {

// Raises the tunnel from the configuration on standard input, checked again
// here, kept only in the root-only run folder; with the kill switch when asked.
int up(const std::string &name, const std::string &config, bool killSwitch);
// Takes the tunnel and the kill switch down. Reads only the root-only copy.
int down(const std::string &name);
// Removes everything a crash can leave: the interface, its routes and rules,
// its DNS entries, the kill switch and the run folder's files.
int cleanup(const std::string &name);
int killSwitch(const std::string &name, bool on);
// {"interface":"absent|down|up","kept":bool,"killSwitch":bool}; needs no root.
int status(const std::string &name);

} // namespace tunnel
