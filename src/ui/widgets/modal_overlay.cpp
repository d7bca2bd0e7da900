/*
 * Covers a window with a dimmed child widget that holds one content widget. open creates the
 * layer, shows it and hands the keyboard to the content; place fits both to the window and runs
 * again, through the event filter, when the window resizes or its layout changes. Escape, a press
 * outside the content and the end of the anchor all close it through dismiss.
 */
#include "ui/widgets/modal_overlay.h"

#include "ui/focus_order.h"

#include <QKeyEvent>
#include <QPainter>

ModalOverlay::ModalOverlay(QWidget *window, QWidget *content, Placement placement, bool dismissible)
    : QWidget(window), m_content(content), m_placement(placement), m_dismissible(dismissible)
{
    setObjectName(QStringLiteral("modalOverlay"));
    // The content becomes a child here, so it is deleted along with the overlay.
    m_content->setParent(this);
    // It holds the keys (Escape) while no control has them, but is no stop.
    setFocusPolicy(Qt::ClickFocus);
    focusorder::holdTab(*this);
    window->installEventFilter(this);
    place();
}

ModalOverlay *ModalOverlay::open(QWidget *anchor, QWidget *content, Placement placement, bool dismissible)
{
    auto *overlay = new ModalOverlay(anchor->window(), content, placement, dismissible);
    // The overlay lives on the window but belongs to the screen that opened it.
    connect(anchor, &QObject::destroyed, overlay, &ModalOverlay::dismiss);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::PopupFocusReason);
    // The first control of the content takes the keyboard.
    if (const QList<QWidget *> stops = focusorder::stops(*content); !stops.isEmpty())
        stops.first()->setFocus(Qt::TabFocusReason);
    return overlay;
}

void ModalOverlay::place()
{
    setGeometry(parentWidget()->rect());
    if (m_placement == Placement::BottomSheet) {
        // In a window 600 high the sheet is 420 high and starts at y = 180.
        const int sheetHeight = height() * 7 / 10;
        m_content->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
    } else {
        const int dialogWidth = width() - 48;
        m_content->setFixedWidth(dialogWidth);
        // The width is fixed first, so that the height found here suits wrapped text at that
        // width; centring then needs that height.
        m_content->adjustSize();
        m_content->move((width() - dialogWidth) / 2, (height() - m_content->height()) / 2);
    }
}

void ModalOverlay::dismiss()
{
    if (!isVisible())
        return;
    // Hidden before the signal, so a handler that calls dismiss again is stopped by the check
    // above. Deletion waits for the event loop because the call may come from the overlay's own
    // key or mouse handler.
    hide();
    emit dismissed();
    deleteLater();
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    if (m_dismissible && !m_content->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the overlay even when it is not dismissible by a press.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    return focusorder::moveFocus(*this, next);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == parentWidget() && event->type() == QEvent::LayoutRequest)
        place();
    // The window still has to handle these events itself.
    return false;
}
