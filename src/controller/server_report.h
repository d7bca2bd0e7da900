#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class ServiceApi;
class Store;

// The report a user files about a server: which location and host it is
// about (chosen on the report screen), and its sending. The user hears how
// it went.
class ServerReport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int reportServerId READ reportServerId WRITE setReportServerId NOTIFY reportServerIdChanged)
    Q_PROPERTY(int reportSubServerId READ reportSubServerId WRITE setReportSubServerId NOTIFY reportSubServerIdChanged)
    Q_PROPERTY(bool isSendingReport READ isSendingReport NOTIFY isSendingReportChanged)
public:
    ServerReport(Store &store, ServiceApi &api, QObject *parent = nullptr)
        : QObject(parent), m_store(store), m_api(api)
    {
    }

    int reportServerId() const { return m_reportServerId; }
    void setReportServerId(int id);
    int reportSubServerId() const { return m_reportSubServerId; }
    void setReportSubServerId(int id);
    bool isSendingReport() const { return m_isSendingReport; }
    // True when the service took the report.
    QCoro::Task<bool> sendServerReport(QString issue, QString note, int serverId, int subServerId);

signals:
    void reportServerIdChanged();
    void reportSubServerIdChanged();
    void isSendingReportChanged();

private:
    void setIsSendingReport(bool sending);

    Store &m_store;
    ServiceApi &m_api;
    int m_reportServerId = 0;
    int m_reportSubServerId = 0;
    bool m_isSendingReport = false;
};
