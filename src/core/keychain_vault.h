#pragma once

#include "core/credential_vault.h"

// QtKeychain-backed vault. Entries are named "<service>/<key>" because the
// Windows Credential Manager names an entry by its key alone. The insecure
// plain-file fallback of QtKeychain is never enabled.
class KeychainVault : public CredentialVault
{
public:
    explicit KeychainVault(QString service = QStringLiteral("Brontavia"));

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    QString entryName(const QString &key) const;
    QString m_service;
};
