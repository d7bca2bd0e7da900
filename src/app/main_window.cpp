/*
 * Wraps a page stack in a fixed-size window placed mid-screen at construction. Closing it consults
 * a callback that may turn the close into hiding, and Tab moves are handed to focusorder.
 */
#include "app/main_window.h"

#include "ui/focus_order.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brontavia"));
    setFixedSize(kWidth, kHeight); // minimum = maximum = initial size
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    centreOnScreen();
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // On a free area of 1920 × 1040 at the origin, the centre (959, 519) gives a top left corner
    // of (719, 144).
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void MainWindow::showAndFocus()
{
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_keepRunning && m_keepRunning()) {
        // An ignored close leaves the window showing, so hide() must follow.
        event->ignore();
        hide();
        return;
    }
    QWidget::closeEvent(event);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    return focusorder::moveFocus(*this, next);
}
