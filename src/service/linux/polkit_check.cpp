#include "service/linux/polkit_check.h"

#include "service/linux/system_command.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// The action the package's polkit file declares.
constexpr char kAction[] = "org.brontavia.vpn.tunnel";

} // namespace

std::optional<unsigned long long> processStartTime(const std::string &statText)
{
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so
    // the fields are counted from its last ')'. The start time is field 22,
    // the 20th after comm.
    const size_t close = statText.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(statText.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20; ++i) {
        if (!(fields >> field))
            return std::nullopt;
    }
    unsigned long long start = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return start;
}

bool polkitAllows(pid_t pid, uid_t uid, std::string *why)
{
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream text;
    text << statFile.rdbuf();
    const std::optional<unsigned long long> start = processStartTime(text.str());
    if (!start) {
        *why = "the caller's process is gone";
        return false;
    }
    const std::string pkcheck = systemProgram("pkcheck");
    if (pkcheck.empty()) {
        *why = "polkit (pkcheck) is not installed";
        return false;
    }
    const std::string process = std::to_string(pid) + ',' + std::to_string(*start) + ',' + std::to_string(uid);
    const ProgramResult answer = runProgram({pkcheck, "--action-id", kAction, "--process", process}, {}, 10);
    if (!answer.succeeded()) {
        *why = "polkit does not allow uid " + std::to_string(uid) + " to change the tunnel";
        return false;
    }
    return true;
}
