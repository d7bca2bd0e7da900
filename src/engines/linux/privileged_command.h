#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

// How a helper program ended.
struct CommandOutcome {
    bool started = false;
    bool finished = false; // ended by itself within the time limit
    int exitCode = -1;
    QByteArray output; // stdout and stderr together

    bool succeeded() const { return started && finished && exitCode == 0; }
    // A short text for the developer log.
    QString describe(const QString &what) const;
};

// The absolute path of a program in the system's folders, or "".
QString findSystemProgram(const QString &name);

// Runs a program with an argument list (never through a shell), with extra
// environment entries ("NAME=value"), killed when it outlives the limit.
QCoro::Task<CommandOutcome> runCommand(QString program, QStringList arguments, QStringList environment,
                                       std::chrono::milliseconds limit);

// The same as root: directly when the client is root, through polkit's
// pkexec otherwise. A missing pkexec fails with started == false and a
// message in output.
QCoro::Task<CommandOutcome> runAsRoot(QString program, QStringList arguments, QStringList environment,
                                      std::chrono::milliseconds limit);
