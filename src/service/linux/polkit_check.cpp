/*
 * Chooses the polkit action for a command and asks polkit, through pkcheck, whether the caller may
 * do it. polkitAllows checks the caller's identity, runs pkcheck and checks the identity again;
 * only exit code 0 between two passed checks gives allowed. Each other way out writes its reason
 * to why, which allowed leaves untouched.
 */
#include "service/linux/polkit_check.h"

#include "service/linux/system_command.h"

namespace {

// The actions the package's polkit file declares.
constexpr char kTunnelAction[] = "org.brontavia.vpn.tunnel";
constexpr char kSettingsAction[] = "org.brontavia.vpn.settings";
constexpr char kOutsideAction[] = "org.brontavia.vpn.outside";
constexpr int kLimitSeconds = 10;
// pkcheck's exit codes: 0 authorised; 1 not, 2 a challenge, 3 dismissed;
// anything else (127) an error on the way.
constexpr int kNotAuthorised = 1;
constexpr int kDismissed = 3;

} // namespace

// A command without a case of its own falls to the tunnel's action, so a new one that needs
// another permission must be listed here. The strings are constants, so the pointer stays valid.
const char *polkitAction(tunnel::Command command)
{
    switch (command) {
    case tunnel::Command::lockdownOn:
    case tunnel::Command::lockdownOff:
    case tunnel::Command::localNetworkOn:
    case tunnel::Command::localNetworkOff:
        return kSettingsAction;
    case tunnel::Command::outsideShow:
    case tunnel::Command::outsideSet:
    case tunnel::Command::outsideLaunch:
        return kOutsideAction;
    default:
        return kTunnelAction;
    }
}

PolkitVerdict polkitAllows(const PeerIdentity &caller, const char *action, std::string *why)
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
    // The form is pid,start time,uid, for example "4321,987654,1000". The start time keeps a later
    // process with the same pid from being taken for this one.
    const std::string process =
        std::to_string(caller.pid()) + ',' + std::to_string(caller.startTime()) + ',' + uid;
    const ProgramResult answer = runProgram({pkcheck, "--action-id", action, "--process", process}, {}, kLimitSeconds);
    if (!answer.ran) {
        *why = "polkit could not be asked: no answer within " + std::to_string(kLimitSeconds) + " s";
        return PolkitVerdict::unreachable;
    }
    // The range takes in 2, the challenge, as a refusal too; 127 lies outside it and becomes
    // unreachable below. The action is compared as a std::string, by its text and not by its
    // address.
    if (answer.exitCode >= kNotAuthorised && answer.exitCode <= kDismissed) {
        *why = "polkit does not allow uid " + uid
            + (action == std::string(kOutsideAction) ? " to choose apps outside the VPN" : " to change the tunnel");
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
