/*
 * Runs the server end of the tunnel by writing a configuration file and calling the wg-quick and
 * wg tools as child processes. A successful start sets m_running, which the other methods check
 * first, so before start or after stop they launch nothing.
 */
#include "dev_tunnel_peer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Blocks the caller until the program ends, for at most 30 seconds. Only a normal exit with code 0
// counts as success; output receives stdout and stderr together, which start passes on as its
// error text.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!QFileInfo::exists(QStringLiteral("/sys/module/wireguard")))
        env.insert(QStringLiteral("WG_QUICK_USERSPACE_IMPLEMENTATION"), QStringLiteral("wireguard-go"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return ok;
}

} // namespace

DevTunnelPeer::~DevTunnelPeer()
{
    stop();
}

bool DevTunnelPeer::start(const QString &workDir, const QString &privateKey, quint16 listenPort, QString *error)
{
    QDir().mkpath(workDir);
    // wg-quick names the interface after the file, so the base name must stay kInterface, the name
    // the wg calls use.
    m_configPath = workDir + u'/' + QLatin1String(kInterface) + QStringLiteral(".conf");
    // NewOnly refuses an existing file, so a leftover has to go first. Creating it anew also means
    // the owner-only permissions apply before the private key is written.
    QFile::remove(m_configPath);
    QFile file(m_configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return false;
    }
    file.write(QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2/24\nListenPort = %3\n")
                   .arg(privateKey, QLatin1String(kAddress))
                   .arg(listenPort)
                   .toUtf8());
    // Closing flushes the text to disk before wg-quick reads it.
    file.close();
    QString output;
    m_running = run(QStringLiteral("wg-quick"), {QStringLiteral("up"), m_configPath}, &output);
    if (!m_running)
        *error = output;
    return m_running;
}

void DevTunnelPeer::stop()
{
    if (!m_running)
        return;
    // wg-quick needs the configuration to take the interface down, so the file is deleted only
    // afterwards.
    run(QStringLiteral("wg-quick"), {QStringLiteral("down"), m_configPath});
    QFile::remove(m_configPath);
    m_running = false;
}

bool DevTunnelPeer::addPeer(const QString &publicKey, const QString &address)
{
    return m_running
        && run(QStringLiteral("wg"), {QStringLiteral("set"), QLatin1String(kInterface), QStringLiteral("peer"), publicKey,
                                      QStringLiteral("allowed-ips"), address + QStringLiteral("/32")});
}

void DevTunnelPeer::removePeer(const QString &publicKey)
{
    if (m_running)
        run(QStringLiteral("wg"), {QStringLiteral("set"), QLatin1String(kInterface), QStringLiteral("peer"), publicKey,
                                   QStringLiteral("remove")});
}
