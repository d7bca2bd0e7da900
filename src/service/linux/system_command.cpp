/*
 * Runs one child process with pipes on its standard streams, feeds it, gathers its output and
 * reaps it within a time limit. The parent forks, then hands both pipe ends to a poll loop that
 * ends on the child's exit or the deadline. A child still running then is killed and waited for. A
 * separate lookup finds the absolute paths that the runner insists on.
 */
#include "service/linux/system_command.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// A descriptor that becomes readable when the child exits (Linux 5.3 and
// later), or -1.
int exitDescriptor(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Feeds the child its input and collects what it writes until it exits or
// the deadline passes. A daemon the child leaves behind (wireguard-go) may
// keep the pipe open, so the child's exit ends the exchange, not the pipe's
// end; the exit wakes the wait at once, where the kernel can tell it.
bool exchange(pid_t pid, int inFd, int outFd, const std::string &input, std::string &output, int &status,
              std::chrono::steady_clock::time_point deadline)
{
    const int exitFd = exitDescriptor(pid);
    // With an exit descriptor the tick only bounds how late the deadline is noticed. Without one,
    // waitpid has to be asked every 10 ms.
    const int tick = exitFd >= 0 ? 1000 : 10;
    size_t written = 0;
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    ::fcntl(outFd, F_SETFL, ::fcntl(outFd, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    auto drain = [&] {
        ssize_t n;
        while ((n = ::read(outFd, buffer, sizeof buffer)) > 0) {
            // Reading goes on past the cap so that the child never blocks on a full pipe; the
            // excess is dropped. The size is tested before appending, so 65535 bytes held plus a
            // full buffer of 4096 can leave 69631.
            if (output.size() < 64 * 1024)
                output.append(buffer, size_t(n));
        }
        return n == 0; // the pipe's end
    };
    bool exited = false;
    bool pipeOpen = true;
    while (!exited) {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // poll skips negative descriptors, so a closed input, an ended output or a missing exit
        // descriptor simply drops out of the wait.
        pollfd fds[3] = {{pipeOpen ? outFd : -1, POLLIN, 0}, {inFd, POLLOUT, 0}, {exitFd, POLLIN, 0}};
        ::poll(fds, 3, tick);
        if (inFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += size_t(n);
            // Closing after the last byte gives the child its end of input. A write error such as
            // EPIPE also ends the feeding, while output is still collected.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
        if (pipeOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            pipeOpen = !drain();
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    // What the child wrote just before exiting may still sit in the pipe.
    if (exited)
        drain();
    closeQuietly(exitFd);
    closeQuietly(inFd);
    closeQuietly(outFd);
    return exited;
}

} // namespace

ProgramResult runProgram(const std::vector<std::string> &argv, const std::string &input, int limitSeconds)
{
    ProgramResult result;
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/')
        return result;
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the spare pipe ends out of the program; dup2 clears the flag on the
    // three copies it needs. If the child kept toChild[1], it would never see its input end.
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return result;
    }
    // Built before the fork, so the child allocates nothing before execve. The pointers borrow
    // from argv, which outlives their use.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::dup2(fromChild[1], STDERR_FILENO);
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (pid < 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return result;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    const bool inTime = exchange(pid, toChild[1], fromChild[0], input, result.output, status, deadline);
    if (!inTime) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A child killed at the limit has ran false and exitCode -1. A failed execve still counts as
    // run, with exitCode 127.
    result.ran = inTime && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string systemProgram(const std::string &name)
{
    // The first match wins. stat follows links, so owner and mode are those of the target.
    for (const char *folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(folder) + '/' + name;
        struct stat info {};
        // Only programs root owns and nobody else may change.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0
            && !(info.st_mode & (S_IWGRP | S_IWOTH)) && (info.st_mode & S_IXUSR))
            return path;
    }
    return {};
}
