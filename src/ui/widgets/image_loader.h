#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>

class QNetworkDiskCache;

// Downloads location pictures once, keeps them in a disk cache (the HTTP
// cache rules decide freshness; 50 MiB at most) and in memory, and tells
// every waiting view when a picture is ready or has failed. A failed address
// is not asked again during the run.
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
    QPixmap pixmap(const QString &url) const { return m_pictures.value(url); }

signals:
    void finished(const QString &url);

private:
    ImageLoader();
    void start(const QString &url);

    QNetworkAccessManager m_network;
    QNetworkDiskCache *m_cache;
    QHash<QString, State> m_states;
    QHash<QString, QPixmap> m_pictures;
};
