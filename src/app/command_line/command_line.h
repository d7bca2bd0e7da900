#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// `brontavia status | connect [LOCATION] | disconnect | locations | --help`:
// the client driven from a terminal. Each command goes to the user's
// running client over its one-instance socket and waits for the answer;
// with no client running, one is started in the tray and waited for. Every
// command ends within its limit.
namespace commandline {

// The exit codes, as the help and the manual page list them.
enum class Exit : int {
    done = 0,
    failed = 1,         // the connect or the disconnect did not succeed
    usage = 2,          // the command line is wrong
    noClient = 3,       // no client runs, and none could be started
    notSignedIn = 4,    // nobody is signed in to the client
    noSuchLocation = 5, // no location of that name or id
    timedOut = 6,       // no answer within the command's limit
};

struct Limits {
    std::chrono::milliseconds clientStart{30000}; // a started client listens
    std::chrono::milliseconds answer{45000};      // status, locations, disconnect
    std::chrono::milliseconds connect{90000};
};

// True when the arguments (without the program's name) ask for a command
// rather than the window: a first word, or --help.
bool isCommand(const QStringList &arguments);

// Runs the command and answers its exit code. clientProgram: what starts the
// window, in the tray, when no client runs.
int run(const QStringList &arguments, const QString &clientProgram, const Limits &limits = {});

} // namespace commandline
