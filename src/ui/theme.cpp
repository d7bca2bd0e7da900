#include "ui/theme.h"

#include "core/startup_trace.h"
#include "ui/keyboard_focus.h"
#include "ui/widget_style.h"

#include <QApplication>
#include <utility>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QStyle>
#include <QStyleOption>
#include <QPainter>
#include <QPalette>
#include <QResource>
#include <QSvgRenderer>

// The pictures, typefaces and icons are compiled into the app library;
// naming the resources here keeps the linker from dropping them. Inter is
// drawn only by the bottom navigation bar, from the home screen on: its
// faces, half of the program's data, are a resource of their own, so that
// a start on the consent or sign-in screen does not map them among the
// pictures and faces it draws.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(inter);
}

namespace theme {

namespace {

// A bundled typeface: the family of its regular and bold faces, the weights
// it ships, and the family drawn instead where a face cannot be loaded.
// A face goes into the font database the first time it is asked for, so the
// first screen pays only for the faces it draws; `eager` are those asked for
// by the family's name alone (the application's font, a style sheet's bold),
// which no call here would register in time.
struct Typeface {
    QString family;
    QString fileStem;
    QString fallback;
    QList<int> weights;
    QList<int> eager;
    QHash<int, bool> loaded; // weight -> whether its file went in
};

Typeface poppinsFace{QStringLiteral("Poppins"), QStringLiteral("poppins"), QStringLiteral("Sans Serif"),
                     {300, 400, 500, 600, 700, 800}, {400, 700}, {}};
Typeface interFace{QStringLiteral("Inter"), QStringLiteral("inter"), QStringLiteral("Poppins"), {400, 500, 600}, {}, {}};

bool load(Typeface &typeface, int weight)
{
    const auto known = typeface.loaded.constFind(weight);
    if (known != typeface.loaded.constEnd())
        return *known;
    const QResource file(QStringLiteral(":/fonts/%1-latin-%2-normal.ttf").arg(typeface.fileStem).arg(weight));
    // The faces are stored uncompressed (they hardly shrink): handed over in
    // place, the font database reads them from the program's own pages
    // instead of a copy on the heap.
    const QByteArray bytes = file.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), file.size())
        : file.uncompressedData();
    const bool loaded = QFontDatabase::addApplicationFontFromData(bytes) >= 0;
    typeface.loaded.insert(weight, loaded);
    return loaded;
}

QString styleName(int weight)
{
    switch (weight) {
    case 300:
        return QStringLiteral("Light");
    case 500:
        return QStringLiteral("Medium");
    case 600:
        return QStringLiteral("SemiBold");
    case 800:
        return QStringLiteral("ExtraBold");
    default:
        return {};
    }
}

// The nearest weight the typeface ships. Windows' GDI keeps only a regular
// and a bold face in a family (asked for 600 in "Poppins" it draws Bold),
// so every other weight is asked for by the family of its own that the
// font names it with ("Poppins SemiBold"); fontconfig knows those names too.
QFont faceOf(Typeface &typeface, qreal pointSize, int weight)
{
    int shipped = typeface.weights.first();
    for (const int candidate : typeface.weights) {
        if (qAbs(candidate - weight) < qAbs(shipped - weight))
            shipped = candidate;
    }
    QFont font(typeface.fallback);
    if (load(typeface, shipped)) {
        const QString style = styleName(shipped);
        font = QFont(style.isEmpty() ? typeface.family : typeface.family + QLatin1Char(' ') + style);
    }
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Weight(shipped));
    return font;
}

QString styleSheet()
{
    return QStringLiteral(R"(
        QWidget { color: white; }
        QLineEdit, QTextEdit, QPlainTextEdit {
            background: %1; border: 1px solid %2; border-radius: 12px; padding: 0 12px;
            color: white; selection-background-color: %3;
        }
        QLineEdit { lineedit-password-character: 8226; }
        QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid %3; }
        QPushButton[raised="true"] {
            background: %3; color: white; font-weight: bold; border: none; border-radius: 12px; min-height: 45px;
        }
        QPushButton[flat="true"] { background: transparent; border: none; color: %3; }
        QPushButton:disabled { color: %4; }
        QPushButton[raised="true"]:disabled { background: %5; color: %4; }
        QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
        QScrollBar:vertical { width: %6px; background: transparent; }
        QScrollBar:horizontal { height: %6px; background: transparent; }
        QScrollBar::handle { background: rgba(255,255,255,60); border-radius: %7px; }
        QScrollBar::handle:vertical { min-height: 24px; }
        QScrollBar::handle:horizontal { min-width: 24px; }
        QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
        QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
    )")
        .arg(inputFill.name(), surface.name(), accent.name(), css(disabledText), disabledFill.name())
        .arg(scrollBarThickness)
        .arg(scrollBarThickness / 2);
}

// A transparent pixmap of logical × logical pixels with a pixel for every
// device pixel of the sharpest screen. Its ratio is set so that the logical
// size comes out exact, and layouts do not move by a pixel.
QPixmap canvas(QSize logical)
{
    const qreal scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize pixels(qMax(1, qRound(logical.width() * scale)), qMax(1, qRound(logical.height() * scale)));
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(logical.width() > 0 ? qreal(pixels.width()) / logical.width() : scale);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The icon's vector drawn into box, every visible pixel in tint.
void paintIcon(QPainter &painter, const QRect &box, const QString &name, const QColor &tint)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    renderer.render(&painter, box);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(box, tint);
}

// Draws a tinted icon at the size (in device pixels) a button asks for;
// greyed as the style greys any icon when the button is disabled.
class TintedIconEngine : public QIconEngine
{
public:
    TintedIconEngine(QString name, QColor tint) : m_name(std::move(name)), m_tint(std::move(tint)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * scale, mode, state);
        drawn.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paintIcon(painter, pixmap.rect(), m_name, m_tint);
        }
        if (mode == QIcon::Normal || mode == QIcon::Active || !qApp)
            return pixmap;
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(m_name, m_tint); }

private:
    QString m_name;
    QColor m_tint;
};

} // namespace

void applyFrame(QApplication &app)
{
    initAssets();
    // One widget style everywhere: the native Windows style would draw its
    // own white check boxes and hatched scroll bars under the style sheet.
    app.setStyle(makeWidgetStyle());
    keyboardfocus::watch(app);
    QPalette palette;
    palette.setColor(QPalette::Window, screenBackground);
    palette.setColor(QPalette::Base, inputFill);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, QColor(255, 255, 255, 178));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 97));
    app.setPalette(palette);
    startuptrace::mark("style and palette set");
}

void applyText(QApplication &app)
{
    // TrueType, which every platform loads (Windows reads no WOFF). The
    // first face starts the font database, the dearest step of all.
    for (const int weight : poppinsFace.eager)
        load(poppinsFace, weight);
    startuptrace::mark("faces registered");
    app.setFont(poppins(10));
    app.setStyleSheet(styleSheet());
    startuptrace::mark("font and style sheet set");
}

void apply(QApplication &app)
{
    applyFrame(app);
    applyText(app);
}

QFont poppins(qreal pointSize, QFont::Weight weight)
{
    return faceOf(poppinsFace, pointSize, weight);
}

QFont inter(qreal pointSize, QFont::Weight weight)
{
    return faceOf(interFace, pointSize, weight);
}

QPixmap iconPixmap(const QString &name, const QColor &tint, int size)
{
    QPixmap pixmap = canvas(QSize(size, size));
    QPainter painter(&pixmap);
    paintIcon(painter, QRect(0, 0, size, size), name, tint);
    return pixmap;
}

QPixmap tinted(const QPixmap &source, const QColor &tint, int size)
{
    QPixmap out = canvas(QSize(size, size));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box(0, 0, size, size);
    painter.drawPixmap(box, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(box, tint);
    return out;
}

QIcon icon(const QString &name, const QColor &tint)
{
    return QIcon(new TintedIconEngine(name, tint));
}

QPixmap picture(const QString &path, QSize box)
{
    // Read as an image and scaled as a pixmap would be: a pixmap read from
    // a file would stay in the pixmap cache at full size (the 512 px logo,
    // a mebibyte) for as long as the client runs.
    const QImage source = bundledImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize logical = source.size().scaled(box, Qt::KeepAspectRatio);
    const QPixmap sized = canvas(logical);
    QPixmap scaled = QPixmap::fromImage(source.scaled(sized.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(sized.devicePixelRatio());
    return scaled;
}

QImage bundledImage(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QString disabledButtonRule(bool filled)
{
    return filled ? QStringLiteral("QPushButton:disabled { background: %1; color: %2; }").arg(disabledFill.name(), css(disabledText))
                  : QStringLiteral("QPushButton:disabled { color: %1; }").arg(css(disabledText));
}

QString styled(QString sheet)
{
    static const std::pair<QLatin1StringView, QString> names[] = {
        {QLatin1StringView("@accent"), accent.name().toUpper()},
        {QLatin1StringView("@muted"), mutedText.name().toUpper()},
        {QLatin1StringView("@surface"), surface.name().toUpper()},
        {QLatin1StringView("@glass"), css(glassSurface)},
        {QLatin1StringView("@field"), inputFill.name().toUpper()},
        {QLatin1StringView("@softText"), css(softText)},
    };
    for (const auto &[name, colour] : names)
        sheet.replace(name, colour);
    return sheet;
}

QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace theme
