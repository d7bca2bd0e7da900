#pragma once

#include "engines/linux/privileged_command.h"
#include "core/result.h"
#include "engines/tunnel_status.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// How the client reaches its privileged half, brontavia-tunnel.
struct TunnelHelperLaunch {
    QString helper;      // the helper's absolute path
    QString pkexec;      // polkit's pkexec when the client is not root
    bool asRoot = false; // the client is root: the helper runs directly
    QString unfit;       // why the helper may not run as root, when it may not

    // The installed helper (or, in a build tree, the one beside the client,
    // when root owns it and nobody else may change it), directly as root,
    // through pkexec otherwise.
    static TunnelHelperLaunch forThisSystem();
};

// The helper's commands as tasks. Each privileged command is one pkexec
// call, so one authorisation (kept a while by polkit) covers a connect and
// the disconnect after it.
class TunnelHelperClient
{
public:
    explicit TunnelHelperClient(TunnelHelperLaunch launch);

    const TunnelHelperLaunch &launch() const { return m_launch; }
    bool installed() const;

    QCoro::Task<Result<>> up(QString name, QByteArray config, bool killSwitch);
    QCoro::Task<Result<>> down(QString name);
    // nextAgent: "ADDRESS:PORT", the one place the rules let out meanwhile.
    QCoro::Task<Result<>> change(QString name, QString nextAgent);
    QCoro::Task<Result<>> setKillSwitch(QString name, bool on);
    QCoro::Task<std::optional<TunnelStatus>> status(QString name);
    // The status with the handshake's age, which only root may read: from
    // the helper run as root, through pkexec when polkit allows that without
    // asking the user (a password dialog every few seconds would be worse
    // than no answer); nothing otherwise.
    QCoro::Task<std::optional<TunnelStatus>> statusWithHandshake(QString name);

private:
    QCoro::Task<Result<>> privileged(QString what, QStringList arguments, QByteArray input);

    QCoro::Task<bool> allowedWithoutAsking();

    TunnelHelperLaunch m_launch;
};
