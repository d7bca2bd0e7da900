// brontavia-tunnel: the client's privileged half on Linux. It raises and
// takes down the WireGuard tunnel and its kill switch, and nothing else.
// pkexec starts it as root for a user, so it trusts nothing it is given:
// the environment is replaced, the interface name must be a plain name, the
// configuration is checked again here, and the only files it reads are the
// root-only copies it wrote itself.
#include "tunnel_helper/tunnel_commands.h"

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t kMaxConfig = 64 * 1024;

int usage()
{
    std::cerr << "usage: brontavia-tunnel up NAME [--kill-switch] < config\n"
                 "       brontavia-tunnel down|status|cleanup NAME\n"
                 "       brontavia-tunnel killswitch on|off NAME\n";
    return 2;
}

bool plainInterfaceName(const std::string &name)
{
    static const std::regex allowed("[a-zA-Z0-9_=+.-]{1,15}");
    return std::regex_match(name, allowed) && name != "." && name != "..";
}

} // namespace

int main(int argc, char **argv)
{
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::setenv("LC_ALL", "C", 1);
    ::umask(077);

    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string &command = args[0];
    const std::string &name = args.back();
    if (!plainInterfaceName(name))
        return usage();

    if (command == "up" && (args.size() == 2 || (args.size() == 3 && args[1] == "--kill-switch"))) {
        std::string config;
        config.resize(kMaxConfig + 1);
        std::cin.read(config.data(), std::streamsize(config.size()));
        config.resize(size_t(std::cin.gcount()));
        if (config.size() > kMaxConfig) {
            std::cerr << "refused WireGuard configuration: longer than 64 KiB" << std::endl;
            return 2;
        }
        return tunnel::up(name, config, args.size() == 3);
    }
    if (args.size() == 2 && command == "down")
        return tunnel::down(name);
    if (args.size() == 2 && command == "status")
        return tunnel::status(name);
    if (args.size() == 2 && command == "cleanup")
        return tunnel::cleanup(name);
    if (args.size() == 3 && command == "killswitch" && (args[1] == "on" || args[1] == "off"))
        return tunnel::killSwitch(name, args[1] == "on");
    return usage();
}
