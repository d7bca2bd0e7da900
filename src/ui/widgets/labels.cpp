/*
 * Makes labels and cards in layers: the label makers all go through plainLabel, so the plain-text
 * setting holds for each of them. The widgets are returned without a parent and belong to the
 * caller until a layout or parent takes them.
 */
#include "ui/widgets/labels.h"

#include "ui/theme.h"

#include <QFrame>
#include <QLabel>

QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel;
    // The format is set before the text, so the text is never examined for markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel *makeLabel(const QString &text, const QFont &font, const QString &style, const QString &name)
{
    auto *label = plainLabel(text);
    label->setFont(font);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *makeWrappedLabel(const QString &text, const QFont &font, const QString &style)
{
    QLabel *label = makeLabel(text, font, style);
    label->setWordWrap(true);
    return label;
}

QLabel *makeCaption(const QString &text)
{
    return makeLabel(text, theme::poppins(10, QFont::DemiBold));
}

QFrame *makeCard(const QString &name, const QString &background, int radius)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    // With the name "box", the background "#111" and the radius 12 this gives "#box { background:
    // #111; border-radius: 12px; }"; naming the card keeps the fill off its children.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(name, background).arg(radius));
    return card;
}
