#include "support/look_check.h"

#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QProxyStyle>
#include <QStyle>
#include <QWidget>

namespace lookcheck {

namespace {

// Poppins and Inter, and their weights' own families ("Poppins SemiBold").
const QStringList kThemeFaces = {QStringLiteral("Poppins"), QStringLiteral("Inter")};

QString describe(const QWidget &widget, const QString &text)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                 : widget.objectName();
    return QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

// A big-endian 16-bit number in a font table; 0 past its end.
quint16 word(const QByteArray &table, qsizetype at)
{
    return at >= 0 && at + 2 <= table.size() ? quint16((quint8(table[at]) << 8) | quint8(table[at + 1])) : 0;
}

struct DrawnFace {
    QString family;
    int weight = 0; // 0: not told
    QRawFont raw;
};

// The face the platform really draws a font with, read from that face's
// own tables (its family from "name", its weight from "OS/2"): Windows'
// font mapper quietly substitutes another face for one it cannot find, or
// the nearest weight for a missing one, and QFontInfo then still names
// what was asked for.
DrawnFace drawnFace(const QFont &font)
{
    static QHash<QString, DrawnFace> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray names = raw.fontTable("name");
    // Windows Unicode names; the typographic family (16) before the legacy
    // one (1).
    QString family, legacy;
    const int count = word(names, 2);
    const int strings = word(names, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * i;
        const quint16 platform = word(names, record), id = word(names, record + 6);
        const quint16 length = word(names, record + 8);
        const qsizetype offset = strings + word(names, record + 10);
        if (platform != 3 || (id != 1 && id != 16) || offset + length > names.size())
            continue;
        QString text;
        for (int at = 0; at + 1 < length; at += 2)
            text += QChar(word(names, offset + at));
        (id == 16 ? family : legacy) = text;
    }
    DrawnFace face;
    face.family = !family.isEmpty() ? family : !legacy.isEmpty() ? legacy : QFontInfo(font).family();
    face.weight = word(raw.fontTable("OS/2"), 4);
    face.raw = raw;
    return known[key] = face;
}

// Whether the face has no glyph for some printed letter of text, which the
// platform then takes from another face.
bool lacksGlyphs(const QRawFont &face, const QString &text)
{
    QString printed;
    for (const QChar c : text) {
        if (c.isPrint() && !c.isSpace())
            printed += c;
    }
    return face.isValid() && face.glyphIndexesForString(printed).contains(0u);
}

QString shownText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    return {};
}

// A label whose text needs more room than it was given; a button whose
// text and icon are wider than the button.
bool clipped(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height();
        const QSize needed = label->minimumSizeHint();
        return needed.width() > label->width() || needed.height() > label->height();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->fontMetrics().horizontalAdvance(button->text()) + icon > button->width();
    }
    return false;
}

// A picture with fewer pixels than the screen has under it, which the
// screen then stretches and blurs.
bool blurred(const QWidget &widget, qreal screenScale)
{
    qreal pictureScale = screenScale;
    if (const auto *label = qobject_cast<const QLabel *>(&widget); label && !label->pixmap().isNull())
        pictureScale = label->pixmap().devicePixelRatio();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget); button && !button->icon().isNull())
        pictureScale = button->icon().pixmap(button->iconSize(), screenScale).devicePixelRatio();
    return pictureScale + 0.01 < screenScale;
}

bool shown(const QWidget &widget, const QWidget &window)
{
    return widget.isVisibleTo(&window) && !widget.visibleRegion().isEmpty();
}

// A scrolling area whose content is longer, in a direction it does not
// scroll, than the room it has: the rest is cut off.
QString cutContent(const QAbstractScrollArea &area)
{
    const auto *scroll = qobject_cast<const QScrollArea *>(&area);
    const QWidget *content = scroll ? scroll->widget() : nullptr;
    if (!content)
        return {};
    const QSize room = area.viewport()->size();
    if (area.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && content->height() > room.height())
        return QStringLiteral("is cut: %1 of %2 pixels in height show").arg(room.height()).arg(content->height());
    if (area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && content->width() > room.width())
        return QStringLiteral("is cut: %1 of %2 pixels in width show").arg(room.width()).arg(content->width());
    return {};
}

// A scroll bar the style sheet did not reach draws in the widget style's
// own look: a wide, light box on the dark screen.
bool unthemedScrollBar(const QScrollBar &bar)
{
    const int thickness = bar.orientation() == Qt::Vertical ? bar.width() : bar.height();
    return thickness != theme::scrollBarThickness;
}

} // namespace

QString widgetStyleName()
{
    const QStyle *style = QApplication::style();
    // Under the style sheet's wrapper, and any proxy that changes a detail.
    while (style) {
        if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
            style = proxy->baseStyle();
        else if (const auto *wrapped = style->findChild<QStyle *>(QString(), Qt::FindDirectChildrenOnly))
            style = wrapped;
        else
            break;
    }
    return style ? style->name() : QString();
}

QStringList faults(const QWidget &window)
{
    QStringList found;
    if (widgetStyleName() != QLatin1String("fusion"))
        found << QStringLiteral("widgets are drawn in the \"%1\" style").arg(widgetStyleName());
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!shown(*widget, window))
            continue;
        if (blurred(*widget, window.devicePixelRatioF()))
            found << describe(*widget, QString()) + QStringLiteral(" shows a picture with too few pixels");
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
            if (const QString cut = cutContent(*area); !cut.isEmpty())
                found << describe(*widget, QString()) + QLatin1Char(' ') + cut;
        }
        if (const auto *bar = qobject_cast<const QScrollBar *>(widget); bar && unthemedScrollBar(*bar))
            found << describe(*widget, QString())
                         + QStringLiteral(" is a scroll bar %1 pixels thick, not the theme's %2")
                               .arg(qMin(bar->width(), bar->height()))
                               .arg(theme::scrollBarThickness);
        const QString text = shownText(*widget).trimmed();
        if (text.isEmpty())
            continue;
        const DrawnFace face = drawnFace(widget->font());
        if (!kThemeFaces.contains(face.family.section(QLatin1Char(' '), 0, 0)))
            found << describe(*widget, text) + QStringLiteral(" is drawn in %1").arg(face.family);
        else if (lacksGlyphs(face.raw, text))
            found << describe(*widget, text) + QStringLiteral(" has letters %1 cannot draw").arg(face.family);
        else if (face.weight != 0 && face.weight != widget->font().weight())
            found << describe(*widget, text)
                         + QStringLiteral(" is drawn at weight %1, not %2").arg(face.weight).arg(widget->font().weight());
        if (clipped(*widget))
            found << describe(*widget, text)
                         + QStringLiteral(" is clipped: %1 x %2").arg(widget->width()).arg(widget->height());
    }
    return found;
}

QString layout(const QWidget &window)
{
    QString lines;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!shown(*widget, window))
            continue;
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        lines += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                     .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height());
    }
    return lines;
}

} // namespace lookcheck
