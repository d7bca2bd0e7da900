#include "ui/keyboard_focus.h"

#include "ui/focus_frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace keyboardfocus {

namespace {

class Watch : public QObject
{
public:
    explicit Watch(QApplication &app) : QObject(&app)
    {
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this, &Watch::frame);
    }

    bool keyboard() const { return m_keyboard; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports Shift+Tab as Key_Backtab.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                useKeyboard(true);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            useKeyboard(false);
            break;
        default:
            break;
        }
        // False lets the event travel on to its receiver.
        return false;
    }

private:
    void useKeyboard(bool on)
    {
        if (m_keyboard == on)
            return;
        m_keyboard = on;
        frame();
    }

    // The frame goes round the focused control while the keyboard is in
    // use, and only round one that Tab stops at: a screen that holds the
    // focus itself, or a popup list with its own highlight, has none.
    void frame()
    {
        QWidget *focus = QApplication::focusWidget();
        const bool framed = m_keyboard && focus && (focus->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && focus->window()->windowType() != Qt::Popup;
        FocusFrame::frame(framed ? focus : nullptr);
    }

    bool m_keyboard = false;
};

QPointer<Watch> watching;

} // namespace

void watch(QApplication &app)
{
    if (!watching)
        watching = new Watch(app);
}

bool hasKeyboardFocus(const QWidget &widget)
{
    return widget.hasFocus() && watching && watching->keyboard();
}

} // namespace keyboardfocus
