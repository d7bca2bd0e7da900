#pragma once

#include "core/result.h"
#include "tunnel_protocol/tunnel_request.h"

#include <string>
#include <vector>

// WireGuard for Windows' programs, where its installer put them: the Windows
// Installer's record of the product's wireguard.exe first, then
// "%ProgramFiles%\WireGuard"; wg.exe lies beside wireguard.exe. Never the
// PATH, never a folder a user can write, never a program whose signature
// does not verify (program_trust).
namespace wireguardprogram {

// The refusal when neither is there; any other refusal names a program
// that is there but not trusted.
inline constexpr char kNotInstalled[] = "WireGuard for Windows is not installed";

Result<std::wstring, std::string> find();
// wg.exe beside the wireguard.exe that find() answers.
Result<std::wstring, std::string> findWg();

struct Finished {
    unsigned long exitCode = 1;
    std::string output; // what it wrote to its standard output
};

// Runs program with arguments (plain words and paths the service made, none
// with a quote), inheriting nothing but its output pipe, and waits up to
// limitMs; a program still running then is ended and the run fails.
Result<Finished, std::string> run(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                  unsigned long limitMs);

} // namespace wireguardprogram
