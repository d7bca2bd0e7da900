/*
 * Draws coloured runs as a single text line through a cached QTextLayout. Both sizeHint() and
 * paintEvent() call layOut() first, since either may come first, and it returns at once while the
 * cached width still fits.
 */
#include "ui/widgets/wordmark.h"

#include <QEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

Wordmark::Wordmark(QList<Run> runs, QWidget *parent) : QWidget(parent), m_runs(std::move(runs))
{
    setAccessibleName(text());
}

QString Wordmark::text() const
{
    QString all;
    for (const Run &run : m_runs)
        all += run.text;
    return all;
}

void Wordmark::layOut() const
{
    if (m_laidWidth == width())
        return;
    m_layout.clearLayout();
    m_layout.setText(text());
    m_layout.setFont(font());
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    for (const Run &run : m_runs) {
        QTextLayout::FormatRange range;
        // Ranges count from the start of the joined text, so they must follow the order of text():
        // runs of 2 and 3 characters start at 0 and 2.
        range.start = start;
        range.length = int(run.text.size());
        range.format.setForeground(run.colour);
        formats.append(range);
        start += range.length;
    }
    m_layout.setFormats(formats);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::ManualWrap);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    // A line's height counts its leading, as in a text document; a line
    // wider than the widget starts at its left edge.
    line.setLeadingIncluded(true);
    line.setLineWidth(width());
    if (line.naturalTextWidth() > width())
        line.setLineWidth(line.naturalTextWidth());
    m_layout.endLayout();
    m_laidWidth = width();
}

QSize Wordmark::sizeHint() const
{
    layOut();
    const QTextLine line = m_layout.lineAt(0);
    return QSize(int(std::ceil(line.naturalTextWidth())), int(std::ceil(line.height())));
}

void Wordmark::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // No widget width equals -1, so the next layOut() starts over; updateGeometry() makes the
        // parent layout ask for the new size.
        m_laidWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void Wordmark::paintEvent(QPaintEvent *)
{
    layOut();
    QPainter painter(this);
    // A 30 px line in a 50 px widget starts at 10; a line taller than the widget starts at 0.
    const qreal top = std::floor(qMax((height() - m_layout.lineAt(0).height()) / 2, qreal(0)));
    m_layout.draw(&painter, QPointF(0, top));
}
