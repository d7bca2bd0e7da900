#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class ServiceApi;
class Store;

// The service's documents (terms, privacy policy, about us): fetched, and
// cached in the store for the next start.
class ServiceDocuments : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString tosText READ tosText NOTIFY documentsChanged)
    Q_PROPERTY(QString privacyPolicyText READ privacyPolicyText NOTIFY documentsChanged)
    Q_PROPERTY(QString aboutUsText READ aboutUsText NOTIFY documentsChanged)
public:
    ServiceDocuments(Store &store, ServiceApi &api, QObject *parent = nullptr)
        : QObject(parent), m_store(store), m_api(api)
    {
    }

    QString tosText() const { return m_tosText; }
    QString privacyPolicyText() const { return m_privacyPolicyText; }
    QString aboutUsText() const { return m_aboutUsText; }
    QCoro::Task<void> getOptions();
    void loadOptionsFromCache();
    // Logout: none are shown until the next fetch.
    void forget();

signals:
    void documentsChanged();

private:
    Store &m_store;
    ServiceApi &m_api;
    QString m_tosText;
    QString m_privacyPolicyText;
    QString m_aboutUsText;
};
