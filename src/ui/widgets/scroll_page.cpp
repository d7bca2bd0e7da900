#include "ui/widgets/scroll_page.h"

#include "ui/widgets/title_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QVBoxLayout *fill(QVBoxLayout *outer, const QMargins &margins, int spacing)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // Pages scroll up and down only; what does not fit across wraps.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own: Tab goes to the page's controls, each scrolled
    // into view as it comes.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return column;
}

QVBoxLayout *outerLayout(QWidget *screen)
{
    // Becomes the screen's own layout, so the screen must not have one yet.
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    return outer;
}
} // namespace

QVBoxLayout *makeScrollColumn(QWidget *screen, const QMargins &margins, int spacing)
{
    return fill(outerLayout(screen), margins, spacing);
}

QVBoxLayout *makeScrollColumn(QWidget *screen, const QString &title, const QMargins &margins, int spacing)
{
    screen->setAutoFillBackground(true);
    QVBoxLayout *outer = outerLayout(screen);
    outer->addWidget(new TitleBar(title));
    return fill(outer, margins, spacing);
}
