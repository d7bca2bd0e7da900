#include "service/linux/polkit_check.h"

#include "service/linux/system_command.h"

namespace {

constexpr int kLimitSeconds = 10;
// pkcheck's exit codes: 0 authorised; 1 not, 2 a challenge, 3 dismissed;
// anything else (127) an error on the way.
constexpr int kNotAuthorised = 1;
constexpr int kDismissed = 3;

} // namespace

PolkitVerdict polkitAllows(const PeerIdentity &caller, std::string *why, const char *action)
{
    const std::string uid = std::to_string(caller.uid());
    if (!caller.stillTheCaller()) {
        *why = "the caller's process is gone";
        return PolkitVerdict::refused;
    }
    const std::string pkcheck = systemProgram("pkcheck");
    if (pkcheck.empty()) {
        *why = "polkit could not be asked: pkcheck is not installed";
        return PolkitVerdict::unreachable;
    }
    const std::string process =
        std::to_string(caller.pid()) + ',' + std::to_string(caller.startTime()) + ',' + uid;
    const ProgramResult answer = runProgram({pkcheck, "--action-id", action, "--process", process}, {}, kLimitSeconds);
    if (!answer.ran) {
        *why = "polkit could not be asked: no answer within " + std::to_string(kLimitSeconds) + " s";
        return PolkitVerdict::unreachable;
    }
    if (answer.exitCode >= kNotAuthorised && answer.exitCode <= kDismissed) {
        *why = "polkit does not allow uid " + uid + (action == std::string(kTunnelAction)
                                                         ? " to change the tunnel"
                                                         : " to choose apps outside the VPN");
        return PolkitVerdict::refused;
    }
    if (answer.exitCode != 0) {
        *why = "polkit could not be asked (pkcheck exit code " + std::to_string(answer.exitCode) + ")";
        return PolkitVerdict::unreachable;
    }
    // The answer is about whoever had the pid when polkit looked: it counts
    // only if that is still the process that connected.
    if (!caller.stillTheCaller()) {
        *why = "the caller's process is gone or is no longer uid " + uid;
        return PolkitVerdict::refused;
    }
    return PolkitVerdict::allowed;
}
