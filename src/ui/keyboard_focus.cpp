/*
 * Remembers whether Tab or a mouse press came last and marks the focused widget to match. One
 * Watch filters the application's events and follows its focus changes; both paths end in mark(),
 * and hasKeyboardFocus() reads what mark() left on the widget.
 */
#include "ui/keyboard_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace keyboardfocus {

namespace {

constexpr char kProperty[] = "keyboardFocus";

class Watch : public QObject
{
public:
    explicit Watch(QApplication &app) : QObject(&app)
    {
        app.installEventFilter(this);
        // Either widget is null when the focus comes from, or goes to, nowhere in the application;
        // mark() skips null.
        connect(&app, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            mark(old, false);
            mark(now, m_keyboard);
        });
    }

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
        // The widget already holding the focus gets no focusChanged, so it is marked here.
        m_keyboard = on;
        mark(QApplication::focusWidget(), on);
    }

    // Style sheets read the property when the widget is polished.
    static void mark(QWidget *widget, bool on)
    {
        // A property never set reads as false, so clearing an unmarked widget costs no restyling.
        if (!widget || widget->property(kProperty).toBool() == on)
            return;
        widget->setProperty(kProperty, on);
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }

    bool m_keyboard = false;
};

} // namespace

void watch(QApplication &app)
{
    // The application owns the Watch. When it deletes it the pointer turns null, so a later
    // QApplication gets its own.
    static QPointer<Watch> watching;
    if (!watching)
        watching = new Watch(app);
}

bool hasKeyboardFocus(const QWidget &widget)
{
    return widget.hasFocus() && widget.property(kProperty).toBool();
}

} // namespace keyboardfocus
