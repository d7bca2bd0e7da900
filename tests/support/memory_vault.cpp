/*
 * Answers reads, writes and removals from the entries table, refusing each of them while the vault
 * is unavailable.
 */
#include "support/memory_vault.h"

#include <QCoroTimer>

using namespace std::chrono_literals;

namespace {
CredentialVault::Result unavailable()
{
    return {CredentialVault::Status::Unavailable, {}, QStringLiteral("credential storage unavailable")};
}
} // namespace

QCoro::Task<CredentialVault::Result> MemoryVault::read(QString key)
{
    // Counted before the availability check, so refused reads count too.
    ++reads;
    if (!m_available)
        co_return unavailable();
    auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return Result{Status::NotFound, {}, {}};
    co_return Result{Status::Ok, *it, {}};
}

QCoro::Task<CredentialVault::Result> MemoryVault::write(QString key, QString value)
{
    // Clearing holdWrites ends the wait at the next turn; otherwise 1000 turns of 10 ms pass and
    // the write goes on anyway.
    for (int turn = 0; holdWrites && turn < 1000; ++turn)
        co_await QCoro::sleepFor(10ms);
    if (!m_available)
        co_return unavailable();
    entries.insert(key, value);
    co_return Result{};
}

QCoro::Task<CredentialVault::Result> MemoryVault::remove(QString key)
{
    if (!m_available)
        co_return unavailable();
    entries.remove(key);
    co_return Result{};
}
