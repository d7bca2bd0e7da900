/*
 * Draws a round location picture according to the state ImageLoader holds for its address.
 * ServerImage keeps only the address and asks the shared loader again whenever it needs the state,
 * so the finished signal just has to trigger follow(). Widgets and list rows both paint through
 * paintServerImage; the widget adds a Spinner child on top while loading.
 */
#include "ui/widgets/server_image.h"

#include "ui/theme.h"
#include "ui/widgets/image_loader.h"
#include "ui/widgets/spinner.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor placeholderGrey(0x42, 0x42, 0x42);

void paintCovered(QPainter &painter, const QRect &box, const QPixmap &picture)
{
    QPainterPath circle;
    circle.addEllipse(box);
    // Keeps the clip and the hints from leaking into what the caller draws next, such as the text
    // of a list row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(circle);
    // Scaled for the screen's device pixels, so the picture stays sharp
    // at 125 % to 200 %.
    const qreal scale = painter.device()->devicePixelRatioF();
    const QSize pixels = box.size() * scale;
    const QPixmap scaled = picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 36 px box at 150 % needs 54 × 54 pixels: a 300 × 200 picture is scaled to 81 × 54, and the
    // offset of 13 crops it to the middle.
    const QPoint offset((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2);
    painter.drawPixmap(QRectF(box), scaled, QRectF(QPointF(offset), QSizeF(pixels)));
    painter.restore();
}
} // namespace

ServerImage::ServerImage(const QString &url, int diameter, QWidget *parent)
    : QWidget(parent), m_url(url), m_spinner(new Spinner(qMax(12, diameter / 2), Qt::white, this))
{
    setFixedSize(diameter, diameter);
    m_spinner->move((diameter - m_spinner->width()) / 2, (diameter - m_spinner->height()) / 2);
    // The loader is shared and announces other addresses too, hence the comparison. Passing this
    // as the context ends the connection when the widget is destroyed.
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, [this](const QString &done) {
        if (done == m_url)
            follow();
    });
    // The address may already be loaded or failed, so the first state is read without waiting for
    // a signal.
    follow();
}

bool ServerImage::isLoading() const
{
    return ImageLoader::instance().state(m_url) == ImageLoader::State::Loading;
}

bool ServerImage::showsGlobe() const
{
    return ImageLoader::instance().state(m_url) == ImageLoader::State::Failed;
}

void ServerImage::follow()
{
    // Hiding the spinner also stops its timer.
    m_spinner->setVisible(isLoading());
    update();
}

void ServerImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ImageUtils::paintServerImage(painter, rect(), m_url);
}

namespace ImageUtils {

ServerImage *serverImageWidget(const QString &url, int diameter, QWidget *parent)
{
    return new ServerImage(url, diameter, parent);
}

void paintGlobe(QPainter &painter, const QRect &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(placeholderGrey);
    painter.drawEllipse(box);
    // A 36 px circle gets a 20 px globe.
    const int side = box.width() * 5 / 9;
    const QRect globe(box.center() - QPoint(side / 2, side / 2), QSize(side, side));
    // Rendered from its SVG once per size, not on every paint of every row.
    static QHash<int, QPixmap> rendered;
    // The side is a sufficient key because the icon and its colour are fixed.
    auto it = rendered.find(side);
    if (it == rendered.end())
        it = rendered.insert(side, theme::iconPixmap(QStringLiteral("public"), Qt::white, side));
    painter.drawPixmap(globe, *it);
    painter.restore();
}

void paintServerImage(QPainter &painter, const QRect &box, const QString &url)
{
    ImageLoader &loader = ImageLoader::instance();
    switch (loader.state(url)) {
    case ImageLoader::State::Ready:
        paintCovered(painter, box, loader.pixmap(url));
        return;
    case ImageLoader::State::Failed:
        paintGlobe(painter, box);
        return;
    case ImageLoader::State::Loading:
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(placeholderGrey);
        painter.drawEllipse(box);
        painter.restore();
        return;
    }
}

} // namespace ImageUtils
