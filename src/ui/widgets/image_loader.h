#pragma once

#include <QCache>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>

class QNetworkDiskCache;

// Downloads location pictures once, keeps them in a disk cache (the HTTP
// cache rules decide freshness; 50 MiB at most) and, decoded at the size
// they are drawn at (pictures::decode), in a memory cache bounded by bytes;
// tells every waiting view when a picture is ready or has failed. A failed
// address is not asked again during the run; a picture the memory cache let
// go is read again from the disk cache when it is next drawn.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Ready, Failed };

    static ImageLoader &instance();
    // Where the disk cache lives; set before the first picture is asked for.
    static void setCacheDirectory(const QString &path);

    // Starts the download when the address is new.
    State state(const QString &url);
    QPixmap pixmap(const QString &url) const;

    // The memory cache's bound and what it holds, in bytes.
    void setMemoryBudget(qint64 bytes) { m_pictures.setMaxCost(bytes); }
    qint64 memoryInUse() const { return m_pictures.totalCost(); }

signals:
    void finished(const QString &url);

private:
    ImageLoader();
    void start(const QString &url);

    QNetworkAccessManager m_network;
    QNetworkDiskCache *m_cache;
    QHash<QString, State> m_states;
    QCache<QString, QPixmap> m_pictures;
};
