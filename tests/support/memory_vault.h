#pragma once

#include "core/credential_vault.h"

#include <QHash>

// A credential vault in memory, for tests, benchmarks and the screenshot
// tool; `available` false makes every call answer Unavailable, as a machine
// without a Secret Service does.
class MemoryVault : public CredentialVault
{
public:
    explicit MemoryVault(bool available = true) : m_available(available) {}

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    QHash<QString, QString> entries;
    int reads = 0; // every read asked, found or not
    // While set, a write waits (at most ten seconds) before it lands, as a
    // keychain that is slow to answer.
    bool holdWrites = false;

private:
    bool m_available;
};
