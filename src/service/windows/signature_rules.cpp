/*
 * Turns a WinVerifyTrust status into success or a refusal sentence, keeping no state and calling
 * nothing in Windows, so the codes it needs are spelled out as numbers. The caller is meant to ask
 * needsRetryWithoutRevocation first, repeat the check when told to, and hand the final status to
 * judge, which does no retry of its own. Only status 0 passes; a status without a case of its own
 * is refused.
 */
#include "service/windows/signature_rules.h"

#include <cstdio>

namespace signaturerules {

namespace {

constexpr std::uint32_t kNoSignature = 0x800B0100;        // TRUST_E_NOSIGNATURE
constexpr std::uint32_t kExpired = 0x800B0101;            // CERT_E_EXPIRED
constexpr std::uint32_t kUntrustedRoot = 0x800B0109;      // CERT_E_UNTRUSTEDROOT
constexpr std::uint32_t kChaining = 0x800B010A;           // CERT_E_CHAINING
constexpr std::uint32_t kRevoked = 0x800B010C;            // CERT_E_REVOKED
constexpr std::uint32_t kRevocationFailure = 0x800B010E;  // CERT_E_REVOCATION_FAILURE
constexpr std::uint32_t kWrongUsage = 0x800B0110;         // CERT_E_WRONG_USAGE
constexpr std::uint32_t kExplicitDistrust = 0x800B0111;   // TRUST_E_EXPLICIT_DISTRUST
constexpr std::uint32_t kBadDigest = 0x80096010;          // TRUST_E_BAD_DIGEST
constexpr std::uint32_t kNoRevocationCheck = 0x80092012;  // CRYPT_E_NO_REVOCATION_CHECK
constexpr std::uint32_t kRevocationOffline = 0x80092013;  // CRYPT_E_REVOCATION_OFFLINE
constexpr std::uint32_t kSubjectForm = 0x800B0003;        // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr std::uint32_t kNotTrusted = 0x800B0004;         // TRUST_E_SUBJECT_NOT_TRUSTED
constexpr std::uint32_t kSecuritySettings = 0x80092026;   // CRYPT_E_SECURITY_SETTINGS

std::string hex(std::uint32_t value)
{
    // Ten characters and the closing NUL fit: 0x800B0100 gives "0x800b0100".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(value));
    return text;
}

} // namespace

bool needsRetryWithoutRevocation(std::uint32_t status)
{
    // These three say that revocation could not be looked up, nothing about the certificate;
    // kRevoked is a finding, so it is not among them.
    return status == kRevocationFailure || status == kRevocationOffline || status == kNoRevocationCheck;
}

Result<void, std::string> judge(std::uint32_t status, const std::string &what)
{
    const char *reason = nullptr;
    switch (status) {
    case 0:
        return {};
    case kNoSignature:
    case kSubjectForm:
        reason = "has no signature";
        break;
    case kBadDigest:
        reason = "was changed after it was signed";
        break;
    case kRevoked:
        reason = "is signed with a revoked certificate";
        break;
    case kExplicitDistrust:
    case kNotTrusted:
    case kSecuritySettings:
        reason = "is signed by a publisher this machine distrusts";
        break;
    case kUntrustedRoot:
    case kChaining:
        reason = "is signed with a certificate no trusted authority issued";
        break;
    case kExpired:
        reason = "is signed with an expired certificate and no time stamp";
        break;
    case kWrongUsage:
        reason = "is signed with a certificate not meant for code";
        break;
    // A revocation status that was not asked again ends here too, so an unreachable server is a
    // refusal if its status gets as far as judge.
    default:
        return refusal(what + ": its signature does not verify (WinVerifyTrust " + hex(status) + ")");
    }
    return refusal(what + " " + reason + " (WinVerifyTrust " + hex(status) + ")");
}

} // namespace signaturerules
