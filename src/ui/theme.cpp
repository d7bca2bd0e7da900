#include "ui/theme.h"

#include <QApplication>
#include <utility>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

// The pictures, typefaces and icons are compiled into the app library;
// naming the resource here keeps the linker from dropping it.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace theme {

namespace {

QString poppinsFamily = QStringLiteral("Poppins");
QString interFamily = QStringLiteral("Inter");

QString loadFamily(const QStringList &files, const QString &fallback)
{
    QString family;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return family.isEmpty() ? fallback : family;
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
        QScrollBar:vertical { width: 6px; background: transparent; }
        QScrollBar::handle:vertical { background: rgba(255,255,255,60); border-radius: 3px; }
        QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
    )")
        .arg(inputFill.name(), surface.name(), accent.name(), css(disabledText), disabledFill.name());
}

} // namespace

void apply(QApplication &app)
{
    initAssets();
    // The regular weight first: it names the family the others join.
    poppinsFamily = loadFamily({QStringLiteral(":/fonts/poppins-latin-400-normal.woff"),
                                QStringLiteral(":/fonts/poppins-latin-300-normal.woff"),
                                QStringLiteral(":/fonts/poppins-latin-500-normal.woff"),
                                QStringLiteral(":/fonts/poppins-latin-600-normal.woff"),
                                QStringLiteral(":/fonts/poppins-latin-700-normal.woff"),
                                QStringLiteral(":/fonts/poppins-latin-800-normal.woff")},
                               QStringLiteral("Sans Serif"));
    interFamily = loadFamily({QStringLiteral(":/fonts/inter-latin-400-normal.woff"),
                              QStringLiteral(":/fonts/inter-latin-500-normal.woff"),
                              QStringLiteral(":/fonts/inter-latin-600-normal.woff")},
                             poppinsFamily);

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
    app.setFont(poppins(10));
    app.setStyleSheet(styleSheet());
}

QFont poppins(qreal pointSize, QFont::Weight weight)
{
    QFont font(poppinsFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont inter(qreal pointSize, QFont::Weight weight)
{
    QFont font(interFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QPixmap iconPixmap(const QString &name, const QColor &tint, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

QPixmap tinted(const QPixmap &source, const QColor &tint, int size)
{
    QPixmap out(size, size);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(out.rect(), source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), tint);
    return out;
}

QIcon icon(const QString &name, const QColor &tint, int size)
{
    return QIcon(iconPixmap(name, tint, size));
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
