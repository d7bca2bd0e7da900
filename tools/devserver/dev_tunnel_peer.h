#pragma once

#include <QString>

// The server side of the demo tunnel: a WireGuard interface (wireguard-go
// where the kernel has none) holding 10.78.0.1/24, with one peer per agent
// client. Runs as root, meant for a network namespace of its own.
class DevTunnelPeer
{
public:
    ~DevTunnelPeer();

    bool start(const QString &workDir, const QString &privateKey, quint16 listenPort, QString *error);
    void stop();
    bool addPeer(const QString &publicKey, const QString &address);
    void removePeer(const QString &publicKey);

    static constexpr const char *kInterface = "brontavia-srv";
    static constexpr const char *kAddress = "10.78.0.1";

private:
    QString m_configPath;
    bool m_running = false;
};
