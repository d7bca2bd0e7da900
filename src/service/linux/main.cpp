// brontavia-tunnel: the client's privileged half on Linux. It raises and
// takes down the WireGuard tunnel and its kill switch, and nothing else.
//
//   brontavia-tunnel serve [--socket PATH]   the tunnel service (systemd
//                                            starts it on its socket)
//   brontavia-tunnel boot                    early in boot: the kill switch's
//                                            rules back where the record that
//                                            outlived the reboot says they held
//   brontavia-tunnel COMMAND ...             one command, run by root's own
//                                            hand (tests, an administrator)
//
// The window never runs it: it asks the service on its socket.
#include "service/linux/linux_host.h"
#include "service/linux/socket_server.h"
#include "service/linux/state_folder.h"
#include "service/service_urls.h"
#include "service/tunnel_policy.h"
#include "tunnel_protocol/tunnel_request.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

int runOnce(const std::vector<std::string> &words, const std::optional<std::string> &state,
            const std::vector<std::string> &serviceUrls)
{
    const bool up = !words.empty() && words.front() == "up";
    const auto request = tunnel::readRequest(words, up ? readBody() : std::string());
    if (!request) {
        std::cerr << request.error() << std::endl;
        return tunnel::exitCode(tunnel::Outcome::refused);
    }
    if (::geteuid() != 0) {
        std::cerr << "brontavia-tunnel must run as root" << std::endl;
        return tunnel::exitCode(tunnel::Outcome::failed);
    }
    LinuxHost host(state);
    host.setServiceUrls(serviceUrls);
    service::TunnelPolicy policy(host);
    int code = tunnel::exitCode(tunnel::Outcome::failed);
    policy.run(*request, {service::Account::ofUid(::getuid()), ::getuid() == 0, false},
               [&code](const tunnel::Reply &reply) {
                   if (!reply.text.empty())
                       (reply.done() ? std::cout : std::cerr) << reply.text << std::endl;
                   code = tunnel::exitCode(reply.outcome);
               });
    return code;
}

// Early in boot, before any network is up: the kill switch's rules as the
// record that outlived the reboot says they held, when it says any did.
int atBoot(const std::optional<std::string> &state, const std::vector<std::string> &serviceUrls)
{
    if (::geteuid() != 0) {
        std::cerr << "brontavia-tunnel must run as root" << std::endl;
        return tunnel::exitCode(tunnel::Outcome::failed);
    }
    LinuxHost host(state);
    host.setServiceUrls(serviceUrls);
    service::TunnelPolicy policy(host);
    const auto restored = policy.keepKillSwitch(tunnel::kTunnelName);
    if (!restored)
        return 0;
    std::cerr << restored->line << std::endl;
    return restored->putBack ? 0 : tunnel::exitCode(tunnel::Outcome::failed);
}

// The socket systemd listens on for us (socket activation): the first one
// handed over, when it was handed to this process.
int inheritedSocket()
{
    const char *pid = std::getenv("LISTEN_PID");
    const char *fds = std::getenv("LISTEN_FDS");
    if (!pid || !fds || std::string(pid) != std::to_string(::getpid()) || std::string(fds) != "1")
        return -1;
    constexpr int kFirstHandedOver = 3;
    return kFirstHandedOver;
}

} // namespace

int main(int argc, char **argv)
{
    const int handedOver = inheritedSocket();
    // Where the record outlives a reboot: root's choice, for a test's own.
    const char *named = std::getenv("BRONTAVIA_TUNNEL_STATE");
    const std::optional<std::string> state = statefolder::chosen(named ? named : "");
    // Where apps outside the VPN are followed: root's choice, for a test's own cgroups.
    const char *cgroups = std::getenv("BRONTAVIA_TUNNEL_CGROUPS");
    const std::string cgroupBase = cgroups ? cgroups : "";
    // What "Always require VPN" lets the window reach: the build's service
    // API and IP lookup, or root's choice (a lab's own server), separated by
    // spaces.
    std::vector<std::string> serviceUrls = serviceurls::builtIn();
    if (const char *urls = std::getenv("BRONTAVIA_TUNNEL_SERVICE_URLS")) {
        serviceUrls.clear();
        std::istringstream items(urls);
        for (std::string url; items >> url;)
            serviceUrls.push_back(url);
    }
    // The system bus polkit answers on: root's choice when it started us.
    const char *bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string systemBus = bus ? bus : "";
    ::clearenv();
    if (!systemBus.empty())
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.c_str(), 1);
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    ::setenv("LC_ALL", "C", 1);
    ::umask(077);
    LinuxHost::chooseUserspaceWireguard();

    const std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words.front() == "serve") {
        if (words.size() == 1)
            return tunnelserver::serve({{}, handedOver, state, serviceUrls, cgroupBase});
        if (words.size() == 3 && words[1] == "--socket" && !words[2].empty() && words[2].front() == '/')
            return tunnelserver::serve({words[2], -1, state, serviceUrls, cgroupBase});
        std::cerr << "usage: brontavia-tunnel serve [--socket /PATH]" << std::endl;
        return tunnel::exitCode(tunnel::Outcome::refused);
    }
    if (words.size() == 1 && words.front() == "boot")
        return atBoot(state, serviceUrls);
    return runOnce(words, state, serviceUrls);
}
