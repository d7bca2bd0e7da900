#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

// The operating system's protected per-user credential storage, behind one
// small interface: Secret Service on Linux, Credential Manager on Windows
// (both through QtKeychain).
class CredentialVault
{
public:
    enum class Status {
        Ok,
        NotFound,
        Unavailable, // no storage answered (no Secret Service, locked keyring, ...)
    };
    struct Result {
        Status status = Status::Ok;
        QString value;
        QString error;
    };

    virtual ~CredentialVault() = default;
    virtual QCoro::Task<Result> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    virtual QCoro::Task<Result> remove(QString key) = 0;
};
