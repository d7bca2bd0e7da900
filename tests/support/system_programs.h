#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

// How the Linux labs and the tunnel benchmark find and run the system's own
// programs (ip, wg-quick, nft, dnsmasq).

// The absolute path of a program in the system's folders, or "".
QString findSystemProgram(const QString &name);

// Runs a program with an argument list (never through a shell), with input
// on its standard input, killed when it outlives the limit. Answers what it
// printed (stdout and stderr together) when it ended by itself with exit
// code 0; otherwise a short text for the developer log that starts with
// `what` and ends with the tail of its output.
QCoro::Task<Result<QByteArray>> runCommand(QString what, QString program, QStringList arguments, QByteArray input,
                                           std::chrono::milliseconds limit);
