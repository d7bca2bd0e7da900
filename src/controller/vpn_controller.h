#pragma once

#include "api/http_client.h"
#include "api/service_api.h"
#include "models/protocol_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

class Store;

// The controller of the server catalogue and of the VPN connection. One
// instance lives for the whole process; logout resets its state.
class Vpncontroller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(int selectedServerIndex READ selectedServerIndex WRITE setSelectedServerIndex NOTIFY selectedServerIndexChanged)
    Q_PROPERTY(int selectedSubServerIndex READ selectedSubServerIndex WRITE setSelectedSubServerIndex NOTIFY selectedSubServerIndexChanged)
public:
    explicit Vpncontroller(Store &store, QObject *parent = nullptr);

    // Runs when the controller is registered.
    void onInit();

    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    int selectedServerIndex() const { return m_selectedServerIndex; }
    void setSelectedServerIndex(int index);
    int selectedSubServerIndex() const { return m_selectedSubServerIndex; }
    void setSelectedSubServerIndex(int index);

    // Restores the saved location choice.
    QCoro::Task<void> loadserverFromStorage();

    Store &store() { return m_store; }
    ServiceApi &api() { return m_api; }

signals:
    void tabIndexChanged();
    void selectedServerIndexChanged();
    void selectedSubServerIndexChanged();

private:
    Store &m_store;
    HttpClient m_http;
    ServiceApi m_api;

    int m_tabIndex = 0;
    int m_selectedServerIndex = 0;
    int m_selectedSubServerIndex = 0;
};
