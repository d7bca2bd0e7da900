/*
 * Lays out one wrapped label per string and paints the bullets itself in the left margin kept free
 * for them. bulletSize gives the one measure that both the layout and the painting use, so the gap
 * and the mark agree. The constructor and a change of font renew the margins; painting then reads
 * each label's position.
 */
#include "ui/widgets/bullet_list.h"

#include "ui/widgets/labels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString bullet = QStringLiteral("•");
}

BulletList::BulletList(const QStringList &lines, const QFont &lineFont, const QColor &bulletColour, Spacing spacing,
                       QWidget *parent)
    : QWidget(parent), m_bulletColour(bulletColour), m_spacing(spacing), m_rows(new QVBoxLayout(this))
{
    m_rows->setSpacing(spacing.betweenLines);
    for (const QString &text : lines) {
        QLabel *line = makeWrappedLabel(text, lineFont);
        m_rows->addWidget(line);
        m_lines.append(line);
    }
    m_rows->addStretch();
    fitToBullet();
}

// The room a bullet takes, measured as a label showing it would measure
// itself.
QSize BulletList::bulletSize() const
{
    // The 2000 by 2000 box is only room to measure in; just the size of the result is kept.
    return fontMetrics().boundingRect(0, 0, 2000, 2000, bulletFlags & ~Qt::AlignVCenter, bullet).size();
}

// The lines start after the bullet, and a line is never shorter than its
// bullet.
void BulletList::fitToBullet()
{
    const QSize size = bulletSize();
    const int m = m_spacing.margin;
    // With a margin of 4, a bullet 6 wide and 8 after it, the labels start at x = 18.
    m_rows->setContentsMargins(m + size.width() + m_spacing.afterBullet, m, m, m);
    for (QLabel *line : std::as_const(m_lines))
        line->setMinimumHeight(size.height());
}

void BulletList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitToBullet();
    QWidget::changeEvent(event);
}

void BulletList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_bulletColour);
    const QSize size = bulletSize();
    for (const QLabel *line : std::as_const(m_lines)) {
        // The box is one bullet high from the label's top, so wrapped text has its bullet beside
        // its first row.
        const QRect box(m_spacing.margin, line->y(), size.width(), size.height());
        style()->drawItemText(&painter, box, bulletFlags, palette, isEnabled(), bullet, QPalette::WindowText);
    }
}
