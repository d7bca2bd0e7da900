// brontavia-tunnel: the client's privileged half on Linux. It raises and
// takes down the WireGuard tunnel and its kill switch, and nothing else.
// pkexec starts it as root for a user of the active session without asking
// a password, so it trusts nothing it is given: the environment is replaced,
// the request is read by the same reader as the Windows service's, the
// configuration is checked again here, it touches only interfaces it raised
// itself, and the only files it reads are the root-only copies it wrote.
#include "tunnel_helper/tunnel_commands.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The configuration of an up, and one byte more to tell a text that is too long.
std::string readBody()
{
    std::string body;
    body.resize(tunnel::kMaxConfig + 1);
    std::cin.read(body.data(), std::streamsize(body.size()));
    body.resize(size_t(std::cin.gcount()));
    return body;
}

} // namespace

int main(int argc, char **argv)
{
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::setenv("LC_ALL", "C", 1);
    ::umask(077);

    const std::vector<std::string> words(argv + 1, argv + argc);
    const bool up = !words.empty() && words.front() == "up";
    const auto request = tunnel::readRequest(words, up ? readBody() : std::string());
    if (!request) {
        std::cerr << request.error() << std::endl;
        return tunnel::kRefused;
    }
    return tunnel::run(*request);
}
