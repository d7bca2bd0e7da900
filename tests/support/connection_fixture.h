#pragma once

#include "controller/vpn_controller.h"
#include "core/devlog.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "dev_agent.h"
#include "support/await.h"
#include "support/fake_engines.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include "support/memory_vault.h"

// A store in a temporary folder, the developer log in a file there, a demo
// VPS agent on port 5000 of a loopback address of the test's own, and a
// Vpncontroller with recording backends.
namespace testing_support {

class ConnectionFixture
{
public:
    // agentAddress: a 127.x.y.z address no other test program uses.
    explicit ConnectionFixture(const QString &agentAddress) : m_agentAddress(agentAddress) {}

    bool startAgent()
    {
        agent = std::make_unique<DevAgent>();
        return agent->listen(QHostAddress(m_agentAddress), 5000);
    }

    void reset()
    {
        vpn.reset();
        store.reset();
        dir = std::make_unique<QTemporaryDir>();
        devlog::setFile(dir->filePath("log.txt"));
        vault = std::make_shared<MemoryVault>();
        store = std::make_unique<Store>(dir->filePath("store.json"), vault);
        await(store->open());
        probe = TunnelProbe();
        vpn = std::make_unique<Vpncontroller>(*store, fakeEngines(probe));
        if (agent)
            agent->reset();
    }

    void finish()
    {
        settle(50); // lets fire-and-forget work (latency runs) end first
        vpn.reset();
        store.reset();
        dir.reset();
    }

    // Absent values stay out of the store.
    void setCredentials(const std::optional<QString> &name, const std::optional<QString> &password)
    {
        if (name)
            await(store->write(QString(keys::name), toStd(*name)));
        if (password)
            await(store->write(QString(keys::password), toStd(*password)));
    }

    QString baseUrl() const { return QStringLiteral("http://") + m_agentAddress + QStringLiteral(":5000"); }
    QString agentAddress() const { return m_agentAddress; }

    QString log() const { return readLogFile(dir->filePath("log.txt")); }

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<MemoryVault> vault;
    std::unique_ptr<Store> store;
    TunnelProbe probe;
    std::unique_ptr<Vpncontroller> vpn;
    std::unique_ptr<DevAgent> agent;

private:
    QString m_agentAddress;
};

} // namespace testing_support
