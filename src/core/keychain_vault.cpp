/*
 * Reads, writes and deletes credentials through QtKeychain jobs. Each operation creates a job,
 * sets its key and any text, and hands it to run(), which starts it, suspends the coroutine until
 * the job has finished and turns its error into a Result. From then on run() owns the job, so
 * callers must not touch it again.
 */
#include "core/keychain_vault.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {
using Result = CredentialVault::Result;
using Status = CredentialVault::Status;

Result resultOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Ok, {}, {}};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}, {}};
    default:
        return {Status::Unavailable, {}, job.errorString()};
    }
}

// Runs a job and waits for it; the job deletes itself afterwards.
template <typename JobT>
QCoro::Task<Result> run(JobT *job)
{
    // The error and the text are read after the finished signal, so the job must not delete itself
    // on it; deleteLater() below releases it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    Result r = resultOf(*job);
    // Only the read job has a result text to fetch.
    if constexpr (std::is_same_v<JobT, QKeychain::ReadPasswordJob>) {
        if (r.status == Status::Ok)
            r.value = job->textData();
    }
    // The coroutine may be resumed from within the job's own signal, where a direct delete would
    // destroy the sender.
    job->deleteLater();
    co_return r;
}
} // namespace

KeychainVault::KeychainVault(QString service) : m_service(std::move(service)) {}

QString KeychainVault::entryName(const QString &key) const
{
    return m_service + QLatin1Char('/') + key;
}

QCoro::Task<Result> KeychainVault::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(entryName(key));
    co_return co_await run(job);
}

QCoro::Task<Result> KeychainVault::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(entryName(key));
    job->setTextData(value);
    co_return co_await run(job);
}

QCoro::Task<Result> KeychainVault::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(entryName(key));
    Result r = co_await run(job);
    // Removing an absent entry counts as success, so a removal can be repeated.
    if (r.status == Status::NotFound)
        r.status = Status::Ok;
    co_return r;
}
