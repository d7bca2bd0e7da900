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

// Runs a program with an argument list (never through a shell), with input
// on its standard input, killed when it outlives the limit.
QCoro::Task<CommandOutcome> runCommand(QString program, QStringList arguments, QByteArray input,
                                       std::chrono::milliseconds limit);
