#include "support/look_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QRawFont>
#include <QStyle>
#include <QWidget>

namespace lookcheck {

namespace {

const QStringList kThemeFaces = {QStringLiteral("Poppins"), QStringLiteral("Inter")};

QString describe(const QWidget &widget, const QString &text)
{
    QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                 : widget.objectName();
    return QStringLiteral("%1 \"%2\"").arg(name, text.left(40));
}

// The family of the face the platform really draws a font with, read from
// that face's own name table: Windows' font mapper quietly substitutes
// another face for one it cannot find, and QFontInfo then still names the
// family that was asked for.
QString drawnFamily(const QFont &font)
{
    static QHash<QString, QString> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const QByteArray table = QRawFont::fromFont(font).fontTable("name");
    const auto word = [&](qsizetype at) -> quint16 {
        return at + 2 <= table.size() ? quint16((quint8(table[at]) << 8) | quint8(table[at + 1])) : 0;
    };
    // Windows Unicode names; the typographic family (16) before the legacy
    // one (1).
    QString family, legacy;
    const int count = word(2);
    const int strings = word(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * i;
        const quint16 platform = word(record), id = word(record + 6), length = word(record + 8);
        const qsizetype offset = strings + word(record + 10);
        if (platform != 3 || (id != 1 && id != 16) || offset + length > table.size())
            continue;
        QString text;
        for (int at = 0; at + 1 < length; at += 2)
            text += QChar(word(offset + at));
        (id == 16 ? family : legacy) = text;
    }
    if (family.isEmpty())
        family = legacy;
    // No name table to read (some engines do not hand theirs out): the
    // family the font database matched.
    return known[key] = family.isEmpty() ? QFontInfo(font).family() : family;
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

} // namespace

QString widgetStyleName()
{
    const QStyle *style = QApplication::style();
    if (const auto *wrapped = style->findChild<QStyle *>())
        style = wrapped;
    return style->name();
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
        const QString text = shownText(*widget).trimmed();
        if (text.isEmpty())
            continue;
        const QString face = drawnFamily(widget->font());
        if (!kThemeFaces.contains(face))
            found << describe(*widget, text) + QStringLiteral(" is drawn in %1").arg(face);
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
