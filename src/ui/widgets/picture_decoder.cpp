#include "ui/widgets/picture_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

namespace pictures {

namespace {

// A claimed size past these is refused unread: a 4 KB PNG can claim
// 5,700 × 5,700 pixels, 124 MB once decoded.
constexpr int kLargestSide = 4096;
constexpr qint64 kLargestArea = 2048 * 2048;
constexpr int kWidestRatio = 8; // a flag or a photo, not a strip
constexpr int kAllocationLimitMiB = 32;

QImage refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return {};
}

} // namespace

bool isSelfContainedSvg(const QByteArray &svg)
{
    static const QRegularExpression outside(
        QStringLiteral(R"re(<!ENTITY|<\?xml-stylesheet|@import|href\s*=\s*["']\s*(?!#)|url\(\s*["']?\s*(?!#))re"),
        QRegularExpression::CaseInsensitiveOption);
    return !outside.match(QString::fromUtf8(svg)).hasMatch();
}

QImage decode(const QByteArray &bytes, QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QByteArray format = reader.format().toLower();
    const bool svg = format == "svg";
    static const QList<QByteArray> raster{"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    if (!svg && !raster.contains(format))
        return refuse(why, QStringLiteral("not a picture format a catalogue uses"));
    if (svg && !isSelfContainedSvg(bytes))
        return refuse(why, QStringLiteral("an SVG that refers to something outside itself"));

    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty())
        return refuse(why, QStringLiteral("no size"));
    const int shorter = qMin(claimed.width(), claimed.height());
    const int longer = qMax(claimed.width(), claimed.height());
    if (longer > kWidestRatio * shorter)
        return refuse(why, QStringLiteral("too narrow"));
    if (!svg && (longer > kLargestSide || qint64(claimed.width()) * claimed.height() > kLargestArea))
        return refuse(why, QStringLiteral("too large"));

    // An SVG is drawn at the kept size; a raster picture is only ever made
    // smaller.
    if (svg || shorter > kKeptSide)
        reader.setScaledSize(claimed.scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return refuse(why, reader.errorString());
    return image;
}

} // namespace pictures
