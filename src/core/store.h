#pragma once

#include "core/counter_waiters.h"
#include "core/credential_vault.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The persistent store: one JSON object in one file, loaded once and kept in
// memory. Reads answer from memory at once; writes change memory at once and
// are saved to the file in order (a burst of changes may share one save).
// Every save replaces the file atomically, written off the UI thread.
//
// Credential keys (the password, the token and the values that carry a
// WireGuard private key) never go to the file: they live in the credential
// vault and in memory. When the vault does not answer they stay in memory
// for this run only.
class Store : public QObject
{
    Q_OBJECT
public:
    Store(QString filePath, std::shared_ptr<CredentialVault> vault, QObject *parent = nullptr);
    ~Store() override;

    static const QStringList &credentialKeys();
    static bool isCredentialKey(const QString &key);

    // Loads the file and, where there is a file, the credential entries.
    // Opening an open store does nothing; concurrent callers all wait for
    // the one load.
    QCoro::Task<void> open();
    QCoro::Task<void> waitUntilOpen();
    bool isOpen() const { return m_state == State::Open; }

    // The value, or null when the key is absent.
    Json read(const QString &key) const;
    // The stored value in place (no copy), or null when the key is absent.
    const Json *find(const QString &key) const;
    bool contains(const QString &key) const;

    QCoro::Task<void> write(QString key, Json value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<void> erase();

    // Waits until everything changed so far is on disk and in the vault.
    QCoro::Task<void> flushed();

    QString filePath() const { return m_path; }
    // Keys held in the file (credential keys excluded).
    QStringList fileKeys() const;
    int saveCount() const { return m_saveCount; }
    // Why the latest save of the file failed; empty after a good save. A
    // write is acknowledged either way, so a caller that must know asks here.
    QString lastSaveError() const { return m_lastSaveError; }
    // Why the file is left as it is, when it exists but could not be read
    // (or could not be set aside): the store then works in memory and never
    // saves over it. Empty when the store saves normally.
    QString fileLeftAlone() const { return m_fileLeftAlone; }

signals:
    void opened();
    void saved(quint64 generation);
    void vaultStepDone(quint64 step);

private:
    enum class State { Closed, Opening, Open };

    // Whether there was a file, readable or not.
    bool loadFile();
    QCoro::Task<void> loadCredentials();
    void scheduleSave();
    void saveNow();
    QCoro::Task<void> finishSave(QFuture<std::shared_ptr<QString>> save);
    // Replaces the file with the document in one step; the error, or empty.
    static QString writeFile(const QString &path, const Json &doc);
    QCoro::Task<void> waitSaved(quint64 generation);
    QCoro::Task<void> vaultWrite(QString key, QString jsonText);
    QCoro::Task<void> vaultRemove(QString key);
    QCoro::Task<quint64> enterVaultQueue();
    void leaveVaultQueue(quint64 step);
    void noteVaultFailure(const CredentialVault::Result &result);

    QString m_path;
    std::shared_ptr<CredentialVault> m_vault;
    void leaveFileAlone(const QString &why);

    State m_state = State::Closed;
    Json m_doc = Json::object();
    QHash<QString, Json> m_secrets;

    quint64 m_generation = 0;      // bumped by every change of the file's document
    quint64 m_savedGeneration = 0; // last generation handled by a save
    bool m_saveScheduled = false;
    bool m_saving = false;                            // a save is under way
    QFuture<std::shared_ptr<QString>> m_pendingSave; // that save
    quint64 m_savingGeneration = 0;                   // the generation it writes
    int m_saveCount = 0;
    QString m_lastSaveError;
    QString m_fileLeftAlone;

    quint64 m_vaultStepsIssued = 0;
    quint64 m_vaultStepsDone = 0;
    quint64 m_openCount = 0;       // 1 once open
    CounterWaiters m_openWaiters;  // callers waiting for the store to open
    CounterWaiters m_saveWaiters;  // writes waiting for their save
    CounterWaiters m_vaultWaiters; // vault steps waiting for their turn
    bool m_vaultFailureLogged = false;
};
