// draw_assets: paints the client's own pictures (the logo and the tab and
// favourite icons) into assets/, and the logo in the sizes desktops ask for
// into packaging/linux/icons/. Run once when a picture changes:
//   build/tools/draw_assets/draw_assets assets packaging/linux/icons
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "ui/shield_path.h"

#include <cstdio>

namespace {

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill whatever a picture leaves
    // unpainted would show garbage instead of being transparent.
    image.fill(Qt::transparent);
    return image;
}

// A shield in accent red with a white lightning bolt.
QImage logo()
{
    QImage image = canvas(512);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shield = shieldPath(512);
    // The gradient runs in the same 512-pixel coordinates as the shield. Above y 24 and below y
    // 488 the end colours simply continue.
    QLinearGradient fill(0, 24, 0, 488);
    fill.setColorAt(0, QColor(0xFF, 0x5A, 0x4F));
    fill.setColorAt(1, QColor(0xC6, 0x1E, 0x14));
    p.fillPath(shield, fill);
    // The stroke is centred on the outline, so 5 of its 10 pixels fall inside the shield and
    // lighten the red already painted there. The fill therefore has to come first.
    p.setPen(QPen(QColor(255, 255, 255, 60), 10));
    p.drawPath(shield);
    QPainterPath bolt;
    bolt.moveTo(290, 110);
    bolt.lineTo(170, 280);
    bolt.lineTo(250, 280);
    bolt.lineTo(222, 410);
    bolt.lineTo(344, 228);
    bolt.lineTo(262, 228);
    bolt.closeSubpath();
    p.fillPath(bolt, Qt::white);
    return image;
}

QImage house()
{
    QImage image = canvas(96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(12, 46);
    path.lineTo(48, 14);
    path.lineTo(84, 46);
    // Starts a separate subpath, so no line joins the roof to the walls. At x = 22 the roof line
    // is at y of about 37, so a wall starting at 38 is covered by the 8-pixel stroke.
    path.moveTo(22, 38);
    path.lineTo(22, 84);
    path.lineTo(74, 84);
    path.lineTo(74, 38);
    p.drawPath(path);
    p.drawRoundedRect(QRectF(40, 58, 16, 26), 3, 3);
    return image;
}

QImage servers()
{
    QImage image = canvas(96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 7));
    for (int i = 0; i < 3; ++i) {
        // The tops fall at 10, 37 and 64, and the last box ends at 85, inside the 96-pixel canvas.
        const QRectF box(12, 10 + i * 27, 72, 21);
        p.drawRoundedRect(box, 5, 5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(26, box.center().y()), 3, 3);
        // The brush is only for the dot. Left on, it would fill the next box white and hide that
        // box's own dot.
        p.setBrush(Qt::NoBrush);
    }
    return image;
}

QImage gear()
{
    QImage image = canvas(96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    const QPointF c(48, 48);
    const int teeth = 8;
    // Even steps are teeth at radius 40, odd steps the gaps at radius 31, each π/8 (about 0.39)
    // from the next. Each step adds two points, 0.13 either side of its angle, which gives flat
    // tops and sloping flanks. An offset of half a step or more would make neighbouring points
    // meet or cross.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = M_PI * i / teeth;
        const qreal r = (i % 2 == 0) ? 40 : 31;
        for (int k = 0; k < 2; ++k) {
            const qreal a = angle + (k == 0 ? -0.13 : 0.13);
            const QPointF point(c.x() + r * qCos(a), c.y() + r * qSin(a));
            if (i == 0 && k == 0)
                outline.moveTo(point);
            else
                outline.lineTo(point);
        }
    }
    outline.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 13, 13);
    // Subtracting the circle leaves the middle transparent rather than painted.
    p.fillPath(outline.subtracted(hole), Qt::white);
    return image;
}

QImage star()
{
    QImage image = canvas(80);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // y grows downwards, so starting at -π/2 puts the first tip at the top, at (40, 4). Outer
        // and inner points then alternate every 36 degrees. The lowest tips reach only y of about
        // 73, hence a centre at 42 rather than 40.
        const qreal angle = -M_PI / 2 + M_PI * i / 5;
        const qreal r = (i % 2 == 0) ? 38 : 16;
        const QPointF point(40 + r * qCos(angle), 42 + r * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.fillPath(path, Qt::white);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object is built, because that is when Qt picks its
    // platform plugin. With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets"));
    const struct {
        const char *file;
        QImage image;
    } pictures[] = {
        {"brontavia_logo.png", logo()},
        {"home.png", house()},
        {"SVGRepo_iconCarrier (36).png", servers()},
        {"SVGRepo_iconCarrier (38).png", gear()},
        {"Vector (28).png", star()},
    };
    const auto save = [](const QImage &image, const QString &path) {
        // The format follows from the file extension. Missing folders are not created, so saving
        // into one fails and ends the run with exit code 1, leaving the files already written in
        // place.
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };
    for (const auto &picture : pictures) {
        if (!save(picture.image, out.filePath(QString::fromLatin1(picture.file))))
            return 1;
    }
    if (argc > 2) {
        // The application icon for the hicolor theme, one file per size.
        const QDir icons(QString::fromLocal8Bit(argv[2]));
        const QImage full = logo();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            // Each size is scaled from the 512-pixel original, not from the previous icon, so blur
            // does not build up.
            const QImage icon = full.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (!save(icon, icons.filePath(QStringLiteral("brontavia-%1.png").arg(size))))
                return 1;
        }
    }
    return 0;
}
