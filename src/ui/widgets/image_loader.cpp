/*
 * Fetches pictures by address and answers from memory where it can. A caller asks state(), which
 * starts a download if needed; finished then names the address, and pixmap() hands out the
 * picture. m_states remembers how each address fared, while m_pictures holds the pictures and may
 * drop them at any insertion, so Ready counts only together with a held picture.
 */
#include "ui/widgets/image_loader.h"

#include "ui/widgets/picture_decoder.h"

#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrl>

namespace {
QString g_cacheDirectory;
constexpr int kTransferTimeoutMs = 15000;
constexpr qint64 kLargestPicture = 8 * 1024 * 1024;
constexpr qint64 kMemoryBudget = 8 * 1024 * 1024;
} // namespace

ImageLoader &ImageLoader::instance()
{
    // The loader is made at the first call and reads the cache directory only then; a directory
    // set later has no effect.
    static ImageLoader loader;
    return loader;
}

void ImageLoader::setCacheDirectory(const QString &path)
{
    g_cacheDirectory = path;
}

ImageLoader::ImageLoader() : m_cache(new QNetworkDiskCache(this)), m_pictures(kMemoryBudget)
{
    const QString directory = g_cacheDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images")
        : g_cacheDirectory;
    m_cache->setCacheDirectory(directory);
    m_cache->setMaximumCacheSize(50 * 1024 * 1024);
    m_network.setCache(m_cache);
}

QPixmap ImageLoader::pixmap(const QString &url) const
{
    const QPixmap *picture = m_pictures.object(url);
    // The copy shares its pixels with the cached one and stays valid after the cache drops the
    // entry. A picture not held gives a null pixmap.
    return picture ? *picture : QPixmap();
}

ImageLoader::State ImageLoader::state(const QString &url)
{
    if (m_pictures.contains(url))
        return State::Ready;
    // Ready but no longer held: asked again below, from the disk cache.
    auto it = m_states.find(url);
    // Loading is returned as it is, so several views asking for one address share a single
    // download.
    if (it != m_states.end() && *it != State::Ready)
        return *it;
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // The network manager would open other schemes too, such as local files. A refusal here comes
    // only as the return value; finished is not emitted for it.
    if (url.isEmpty() || !address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_states.insert(url, State::Failed);
        return State::Failed;
    }
    m_states.insert(url, State::Loading);
    start(url);
    return State::Loading;
}

void ImageLoader::start(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // The bytes that have really arrived are counted, so the limit does not depend on an
        // announced length. Aborting ends in finished with an error, which marks the address as
        // failed.
        if (received > kLargestPicture)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        QImage picture;
        if (reply->error() == QNetworkReply::NoError)
            picture = pictures::decode(reply->readAll());
        // QCache drops an object that costs more than its whole budget as it is inserted, and the
        // address would then be downloaded again at every request. With 8 MiB and 4 bytes a pixel,
        // 1000 x 1000 fits (4,000,000 bytes) and 1500 x 1500 (9,000,000) fails.
        if (picture.isNull() || picture.sizeInBytes() > m_pictures.maxCost()) {
            m_states.insert(url, State::Failed);
        } else {
            // The size is read first because the picture is moved away on the next line.
            const qint64 bytes = picture.sizeInBytes();
            m_pictures.insert(url, new QPixmap(QPixmap::fromImage(std::move(picture))), bytes);
            m_states.insert(url, State::Ready);
        }
        emit finished(url);
    });
}
