#include "controller/vpn_controller.h"

#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"

Vpncontroller::Vpncontroller(Store &store, QObject *parent)
    : QObject(parent), m_store(store), m_http(this), m_api(store, m_http)
{
}

void Vpncontroller::onInit()
{
    loadserverFromStorage();
}

void Vpncontroller::setTabIndex(int index)
{
    if (m_tabIndex == index)
        return;
    m_tabIndex = index;
    emit tabIndexChanged();
}

void Vpncontroller::setSelectedServerIndex(int index)
{
    if (m_selectedServerIndex == index)
        return;
    m_selectedServerIndex = index;
    emit selectedServerIndexChanged();
}

void Vpncontroller::setSelectedSubServerIndex(int index)
{
    if (m_selectedSubServerIndex == index)
        return;
    m_selectedSubServerIndex = index;
    emit selectedSubServerIndexChanged();
}

QCoro::Task<void> Vpncontroller::loadserverFromStorage()
{
    co_await m_store.open();
    // A stored index that is not an integer stops the restore at that value.
    const Json server = m_store.read(QString(keys::selectedServer));
    if (!server.is_null() && !server.is_number_integer()) {
        devlog::write(QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedServerIndex(server.is_null() ? 0 : server.get<int>());
    const Json sub = m_store.read(QString(keys::selectedSubServer));
    if (!sub.is_null() && !sub.is_number_integer()) {
        devlog::write(QStringLiteral("Error loading selected server: not an integer"));
        co_return;
    }
    setSelectedSubServerIndex(sub.is_null() ? 0 : sub.get<int>());
}
