#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

// The operating system's protected per-user credential storage, behind one
// small interface: Secret Service on Linux, Credential Manager on Windows
// (both through QtKeychain), and an in-memory double for tests.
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

// Keeps entries in memory; `available` false makes every call answer
// Unavailable, as a machine without a Secret Service does.
class MemoryVault : public CredentialVault
{
public:
    explicit MemoryVault(bool available = true) : m_available(available) {}

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    QHash<QString, QString> entries;

private:
    bool m_available;
};
