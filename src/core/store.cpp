#include "core/store.h"

#include "core/data_worker.h"
#include "core/detached.h"
#include "core/owner_only.h"
#include "core/devlog.h"
#include "core/store_keys.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {
// The password and the token, and every value that carries the user's
// WireGuard private key.
const QStringList kCredentialKeys = {
    QString(keys::password),
    QString(keys::token),
    QString(keys::fallbackWireguardConfig),
    QString(keys::currentWireguardConfig),
    QString(keys::currentWireguardQr),
};

// Narrower than isCredentialKey: only these two values are handed whole to devlog, wherever they
// enter memory (loadFile, loadCredentials and write).
bool isLoggedSecretKey(const QString &key)
{
    return key == keys::password || key == keys::token;
}
} // namespace

Store::Store(QString filePath, std::shared_ptr<CredentialVault> vault, QObject *parent)
    : QObject(parent), m_path(std::move(filePath)), m_vault(std::move(vault))
{
}

Store::~Store()
{
    // A save under way ends first, so that nothing older lands over what
    // follows.
    if (m_saving) {
        m_pendingSave.waitForFinished();
        m_savedGeneration = m_savingGeneration;
    }
    // Whatever was acknowledged in memory still reaches the file, and any
    // caller still waiting for a save is released.
    if (m_generation != m_savedGeneration && m_fileLeftAlone.isEmpty()) {
        const QString error = writeFile(m_path, m_doc);
        if (!error.isEmpty())
            devlog::write(lcStore(), QStringLiteral("Store save failed: ") + error);
    }
    m_saveWaiters.resumeReached(m_generation);
}

const QStringList &Store::credentialKeys() { return kCredentialKeys; }

bool Store::isCredentialKey(const QString &key) { return kCredentialKeys.contains(key); }

QCoro::Task<void> Store::open()
{
    if (m_state == State::Open)
        co_return;
    if (m_state == State::Opening) {
        co_await waitUntilOpen();
        co_return;
    }
    m_state = State::Opening;
    // A profile without a settings file is a first run, or one after the
    // user removed the client's folder: nothing of ours is in the vault
    // that this run should pick up, and asking would open the system's
    // keyring (a password prompt where it is locked) on the consent screen.
    if (loadFile())
        co_await loadCredentials();
    m_state = State::Open;
    m_openCount = 1;
    emit opened();
    m_openWaiters.resumeReached(m_openCount);
}

QCoro::Task<void> Store::waitUntilOpen()
{
    co_await m_openWaiters.until(m_openCount, 1);
}

bool Store::loadFile()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    owneronly::restrictFolder(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        // Never replaced by what this run saves: the user's settings may
        // all be in it.
        leaveFileAlone(QStringLiteral("the settings file could not be read (") + file.errorString() + u')');
        return true;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<Json> doc = parseJson(bytes);
    if (doc && doc->is_object()) {
        m_doc = std::move(*doc);
        for (const QString &key : kCredentialKeys) {
            auto found = m_doc.find(toStd(key));
            const Json legacy = found == m_doc.end() ? Json() : *found;
            if (isLoggedSecretKey(key) && legacy.is_string())
                devlog::addSecret(fromStd(legacy.get<std::string>()));
        }
        return true;
    }
    // An unreadable store must not keep the client from starting: keep the
    // file aside for inspection and begin with an empty store.
    const QString aside = m_path + QStringLiteral(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const bool moved = QFile::rename(m_path, aside);
    devlog::write(lcStore(), QStringLiteral("Store file is not a JSON object; ")
                  + (moved ? QStringLiteral("kept it as ") + aside : QStringLiteral("could not move it aside"))
                  + QStringLiteral(" and started with an empty store"));
    m_doc = Json::object();
    if (!moved)
        leaveFileAlone(QStringLiteral("the settings file is damaged and could not be set aside"));
    return true;
}

// The non-empty reason is itself the switch that saveNow tests. Nothing clears it, so it holds for
// the life of this object.
void Store::leaveFileAlone(const QString &why)
{
    m_fileLeftAlone = why;
    devlog::warn(lcStore(), QStringLiteral("Store file left as it is: ") + why
                                + QStringLiteral("; nothing is saved until it can be read"));
}

QCoro::Task<void> Store::loadCredentials()
{
    for (const QString &key : kCredentialKeys) {
        // One queue step per key rather than one for the whole load, so a write asked for
        // meanwhile gets its turn between two reads.
        const quint64 step = co_await enterVaultQueue();
        const CredentialVault::Result r = co_await m_vault->read(key);
        // Left before the answer is judged: the continue below would otherwise skip it and block
        // every later step.
        leaveVaultQueue(step);
        if (r.status == CredentialVault::Status::Ok) {
            std::optional<Json> value = parseJson(r.value);
            if (!value)
                continue;
            if (isLoggedSecretKey(key) && value->is_string())
                devlog::addSecret(fromStd(value->get<std::string>()));
            // A value written during the load wins over the stored one.
            if (!m_secrets.contains(key))
                m_secrets.insert(key, std::move(*value));
        } else if (r.status == CredentialVault::Status::Unavailable) {
            noteVaultFailure(r);
        }
    }
}

// m_secrets is asked first, so a protected value hides a plain entry of the same key. The pointer
// leads into the live containers; a later write, remove or erase may invalidate it, so do not hold
// it across a co_await.
const Json *Store::find(const QString &key) const
{
    auto secret = m_secrets.constFind(key);
    if (secret != m_secrets.constEnd())
        return &*secret;
    auto it = m_doc.find(toStd(key));
    return it == m_doc.end() ? nullptr : &*it;
}

Json Store::read(const QString &key) const
{
    const Json *value = find(key);
    return value ? *value : Json();
}

// A key stored with a JSON null counts as absent here, although find returns a pointer for it.
bool Store::contains(const QString &key) const
{
    const Json *value = find(key);
    return value && !value->is_null();
}

// Memory changes before the first suspension, so a read right after the call sees the new value.
// The task finishes when the save or vault step has been handled, even if that failed.
QCoro::Task<void> Store::write(QString key, Json value)
{
    if (isCredentialKey(key)) {
        if (isLoggedSecretKey(key) && value.is_string())
            devlog::addSecret(fromStd(value.get<std::string>()));
        m_secrets.insert(key, value);
        // A plain entry left by an older version goes as soon as the
        // protected one is written.
        quint64 generation = m_savedGeneration;
        // With no plain entry to drop, generation stays at a number already saved and waitSaved
        // returns at once.
        if (m_doc.erase(toStd(key)) > 0) {
            generation = ++m_generation;
            scheduleSave();
        }
        co_await vaultWrite(key, dumpJson(value));
        co_await waitSaved(generation);
        co_return;
    }
    m_doc[toStd(key)] = std::move(value);
    const quint64 generation = ++m_generation;
    scheduleSave();
    co_await waitSaved(generation);
}

QCoro::Task<void> Store::remove(QString key)
{
    quint64 generation = m_savedGeneration;
    if (m_doc.erase(toStd(key)) > 0) {
        generation = ++m_generation;
        scheduleSave();
    }
    if (isCredentialKey(key)) {
        m_secrets.remove(key);
        co_await vaultRemove(key);
    }
    co_await waitSaved(generation);
}

// Memory is emptied before the first wait; the vault entries then go one after another, each
// removal taking its own queue step.
QCoro::Task<void> Store::erase()
{
    m_doc = Json::object();
    m_secrets.clear();
    const quint64 generation = ++m_generation;
    scheduleSave();
    for (const QString &key : kCredentialKeys)
        co_await vaultRemove(key);
    co_await waitSaved(generation);
}

QCoro::Task<void> Store::flushed()
{
    // Taken before waiting, so changes made in the meantime do not prolong the flush. The empty
    // vault step below is a marker: its turn comes once every step issued earlier is done.
    const quint64 generation = m_generation;
    const quint64 step = co_await enterVaultQueue();
    leaveVaultQueue(step);
    co_await waitSaved(generation);
}

QStringList Store::fileKeys() const
{
    QStringList out;
    for (auto it = m_doc.begin(); it != m_doc.end(); ++it)
        out.append(fromStd(it.key()));
    return out;
}

void Store::scheduleSave()
{
    // A save under way schedules the next when it ends.
    if (m_saveScheduled || m_saving)
        return;
    m_saveScheduled = true;
    // Changes made before control returns to the event loop share one save.
    QTimer::singleShot(0, this, &Store::saveNow);
}

QString Store::writeFile(const QString &path, const Json &doc)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    owneronly::restrictFile(file);
    const std::string text = dumpJsonText(doc);
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        return file.errorString();
    return {};
}

void Store::saveNow()
{
    m_saveScheduled = false;
    const quint64 generation = m_generation;
    if (generation == m_savedGeneration)
        return;
    if (!m_fileLeftAlone.isEmpty()) {
        m_lastSaveError = m_fileLeftAlone;
        m_savedGeneration = generation;
        emit saved(generation);
        m_saveWaiters.resumeReached(generation);
        return;
    }
    // The document as it is now, written out by the data worker: with the
    // catalogue's cache in it, turning it into text and writing it takes
    // longer than a frame. What changes meanwhile goes in the next save.
    m_saving = true;
    m_savingGeneration = generation;
    m_pendingSave = dataworker::start([path = m_path, doc = m_doc] { return writeFile(path, doc); });
    detached(this, &Store::finishSave, m_pendingSave);
}

QCoro::Task<void> Store::finishSave(QFuture<std::shared_ptr<QString>> save)
{
    QPointer self(this);
    const std::shared_ptr<QString> error = co_await save;
    // A store destroyed meanwhile waited for this save itself.
    if (!self)
        co_return;
    m_saving = false;
    m_pendingSave = {};
    m_lastSaveError = *error;
    if (m_lastSaveError.isEmpty())
        ++m_saveCount;
    else
        devlog::write(lcStore(), QStringLiteral("Store save failed: ") + m_lastSaveError);
    m_savedGeneration = m_savingGeneration;
    emit saved(m_savedGeneration);
    m_saveWaiters.resumeReached(m_savedGeneration);
    if (m_generation != m_savedGeneration)
        scheduleSave();
}

QCoro::Task<void> Store::waitSaved(quint64 generation)
{
    co_await m_saveWaiters.until(m_savedGeneration, generation);
}

// Hands out a ticket and waits for the one before it: step 1 needs 0 done and starts at once, step
// 2 waits until step 1 has left. Each caller must pass its step to leaveVaultQueue, or all later
// ones hang.
QCoro::Task<quint64> Store::enterVaultQueue()
{
    const quint64 step = ++m_vaultStepsIssued;
    co_await m_vaultWaiters.until(m_vaultStepsDone, step - 1);
    co_return step;
}

void Store::leaveVaultQueue(quint64 step)
{
    m_vaultStepsDone = step;
    emit vaultStepDone(step);
    m_vaultWaiters.resumeReached(step);
}

QCoro::Task<void> Store::vaultWrite(QString key, QString jsonText)
{
    const quint64 step = co_await enterVaultQueue();
    const CredentialVault::Result r = co_await m_vault->write(key, jsonText);
    leaveVaultQueue(step);
    if (r.status != CredentialVault::Status::Ok)
        noteVaultFailure(r);
}

QCoro::Task<void> Store::vaultRemove(QString key)
{
    const quint64 step = co_await enterVaultQueue();
    const CredentialVault::Result r = co_await m_vault->remove(key);
    leaveVaultQueue(step);
    // Narrower than the test in vaultWrite: a removal reports only an unavailable vault, and any
    // other status passes silently.
    if (r.status == CredentialVault::Status::Unavailable)
        noteVaultFailure(r);
}

// Logs only the first failure of this object, since one unreachable vault would otherwise repeat
// the message for each key.
void Store::noteVaultFailure(const CredentialVault::Result &result)
{
    if (m_vaultFailureLogged)
        return;
    m_vaultFailureLogged = true;
    devlog::write(lcStore(), QStringLiteral("Credential storage is not available (") + result.error
                  + QStringLiteral("); the password, the token and the WireGuard configuration are kept "
                                   "in memory for this run only and are not written to disk"));
}
