#pragma once

#include <QLoggingCategory>
#include <QString>

// The developer log. Each subsystem writes in its own category, and every
// line carries the time and the level:
//
//     2026-12-15 18:04:05.123 info brontavia.catalogue: Loading servers from cache
//
// Lines go to stderr and to a size-bounded file beside the store; a line over
// 64 KiB is cut. Every line of ours passes through the redactor first (the
// one message handler for the brontavia.* categories), so a password, a
// token, a WireGuard private key or the agent token never reaches either
// sink. QT_LOGGING_RULES can silence a category ("brontavia.latency=false").
Q_DECLARE_LOGGING_CATEGORY(lcApp)        // brontavia.app: start-up, the window
Q_DECLARE_LOGGING_CATEGORY(lcStore)      // brontavia.store: the store and the vault
Q_DECLARE_LOGGING_CATEGORY(lcAccount)    // brontavia.account: login, sign-up, profile, feedback
Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)  // brontavia.catalogue: servers, documents, favourites, report
Q_DECLARE_LOGGING_CATEGORY(lcConnection) // brontavia.connection: the power button and location changes
Q_DECLARE_LOGGING_CATEGORY(lcAgent)      // brontavia.agent: provisioning on a host's VPS agent
Q_DECLARE_LOGGING_CATEGORY(lcTunnel)     // brontavia.tunnel: the WireGuard, IKEv2 and OpenVPN roads
Q_DECLARE_LOGGING_CATEGORY(lcLatency)    // brontavia.latency: echo probes
Q_DECLARE_LOGGING_CATEGORY(lcUi)         // brontavia.ui: screens and navigation

namespace devlog {

// An event as it happened (level info).
void write(const QLoggingCategory &category, const QString &line);
// Something failed (level warning).
void warn(const QLoggingCategory &category, const QString &line);
// In brontavia.app.
void write(const QString &line);

// Opens (appending) the log file; when it grows past maxBytes it is rotated
// to "<file>.1". Without a file the log goes to stderr only.
void setFile(const QString &path, qint64 maxBytes = 1 << 20);
QString filePath();

// When false, lines are not echoed to stderr (benchmarks, noisy tests).
void setEchoToStderr(bool echo);

// A peer's body for a line of its own: whole up to keepBytes of UTF-8,
// else its first keepBytes (back to a whole character) and its size, as
// "<first bytes>… (17301234 bytes in all)". Secrets are taken out of the
// whole body before the cut, so none is left half behind.
QString excerpt(const QByteArray &body, qsizetype keepBytes = 4096);

// Known secret values (the stored password and token, the agent token).
// Any occurrence of them in a line is replaced before the line is written.
void addSecret(const QString &value);

} // namespace devlog
