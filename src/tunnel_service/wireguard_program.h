#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <string>

// WireGuard for Windows' wireguard.exe, where its installer put it: the
// Windows Installer's record of the product's program first, then
// "%ProgramFiles%\WireGuard". Never the PATH, never a folder a user can write.
namespace wireguardprogram {

Result<std::wstring, std::string> find();

// Runs wireguard.exe with two arguments (an option and a path the service
// made), waits up to 30 s, and answers its exit code.
Result<unsigned long, std::string> run(const std::wstring &program, const std::wstring &option,
                                       const std::wstring &argument);

} // namespace wireguardprogram
