#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>

// What WinVerifyTrust's answer about a program's Authenticode signature
// means for running it as SYSTEM. Plain values, so that every answer can be
// judged on any platform; the call itself is in program_trust.
namespace signaturerules {

// status is WinVerifyTrust's answer (an HRESULT, 0 when the signature
// verifies). A revoked, distrusted, altered, expired or unsigned program is
// refused; whether a revocation server can be reached is not the program's
// fault, so an answer that says only that is asked again without revocation
// (needsRetryWithoutRevocation) and judged by that second answer.
bool needsRetryWithoutRevocation(std::uint32_t status);
Result<void, std::string> judge(std::uint32_t status, const std::string &what);

} // namespace signaturerules
