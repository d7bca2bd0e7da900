#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fstream>
#include <signal.h>
#include <sstream>
#include <unistd.h>

// cgroups a test makes for itself, all under one parent of its own in the
// cgroup v2 hierarchy ("brontavia-lab-<pid>"), and removed with everything
// still running in them when the test ends. Root only.
namespace testing_support {

class TestCgroups
{
public:
    ~TestCgroups() { remove(); }

    // Where cgroup v2 is mounted as the hierarchy's root; empty when nowhere.
    static QString mount()
    {
        std::ifstream file("/proc/self/mountinfo");
        std::string line;
        while (std::getline(file, line)) {
            const size_t dash = line.find(" - cgroup2 ");
            if (dash == std::string::npos)
                continue;
            std::istringstream fields(line.substr(0, dash));
            std::string id, parent, device, root, point;
            if (fields >> id >> parent >> device >> root >> point && root == "/")
                return QString::fromStdString(point);
        }
        return {};
    }

    bool make()
    {
        const QString root = mount();
        if (root.isEmpty())
            return false;
        m_parent = root + QStringLiteral("/brontavia-lab-%1").arg(::getpid());
        return QDir().mkpath(m_parent);
    }

    QString parent() const { return m_parent; }

    // A folder below the parent, made with the folders above it; owner: the
    // uid the last one is given (as systemd gives a user's manager its tree).
    QString folder(const QString &relative, int owner = -1) const
    {
        const QString path = m_parent + u'/' + relative;
        QDir().mkpath(path);
        if (owner >= 0 && ::chown(qPrintable(path), uid_t(owner), gid_t(owner)) != 0)
            return {};
        return path;
    }

    // Ends whatever runs in the folder and below, then removes them.
    static void removeTree(const QString &path)
    {
        for (const QString &child : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            removeTree(path + u'/' + child);
        for (int round = 0; round < 50; ++round) {
            QFile procs(path + QStringLiteral("/cgroup.procs"));
            if (!procs.open(QIODevice::ReadOnly))
                break;
            const QList<QByteArray> pids = procs.readAll().split('\n');
            bool any = false;
            for (const QByteArray &pid : pids) {
                if (pid.trimmed().toInt() > 0) {
                    ::kill(pid.trimmed().toInt(), SIGKILL);
                    any = true;
                }
            }
            if (!any)
                break;
            ::usleep(20000);
        }
        ::rmdir(qPrintable(path));
    }

    void remove()
    {
        if (!m_parent.isEmpty())
            removeTree(m_parent);
        m_parent.clear();
    }

private:
    QString m_parent;
};

} // namespace testing_support
