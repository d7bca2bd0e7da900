#pragma once

#include <QString>

// The developer log: one free-text line per event, no levels, no time stamps.
// Every line goes to stderr and to a size-bounded file beside the store; a
// line over 64 KiB is cut.
// Every line passes through the redactor first, so a password, a token, a
// WireGuard private key or the agent token never reaches either sink.
namespace devlog {

void write(const QString &line);

// Opens (appending) the log file; when it grows past maxBytes it is rotated
// to "<file>.1". Without a file the log goes to stderr only.
void setFile(const QString &path, qint64 maxBytes = 1 << 20);
QString filePath();

// When false, lines are not echoed to stderr (benchmarks, noisy tests).
void setEchoToStderr(bool echo);

// Known secret values (the stored password and token, the agent token).
// Any occurrence of them in a line is replaced before the line is written.
void addSecret(const QString &value);

} // namespace devlog
