/*
 * Keeps the stack of screens and the messages shown over them. Screens are made by name through
 * the factory, live in the stacked widget and are tracked in m_stack, whose last entry is on
 * display; show() ends each change of screen. Snack bars wait in a queue and appear one at a time,
 * while a new plain message replaces the one before it. A change of language makes the whole stack
 * again.
 */
#include "ui/navigation/window_navigator.h"

#include "core/devlog.h"
#include "core/notifications.h"
#include "ui/navigation/message_views.h"
#include "ui/widgets/discard.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>

WindowNavigator::WindowNavigator(QWidget *window, QStackedWidget *pages, ScreenFactory factory, QObject *parent)
    : QObject(parent), m_window(window), m_pages(pages), m_factory(std::move(factory))
{
    connect(&Notifications::instance(), &Notifications::snackBarRequested, this,
            &WindowNavigator::onSnackBarRequested);
    installNavigator(this);
    m_window->installEventFilter(this);
}

WindowNavigator::~WindowNavigator()
{
    // Takes back the registration made in the constructor, so that it does not point to a
    // destroyed navigator.
    installNavigator(nullptr);
}

QWidget *WindowNavigator::make(const QString &name)
{
    QWidget *screen = m_factory(name);
    if (!screen) {
        devlog::write(lcUi(), QStringLiteral("No screen named ") + name);
        return nullptr;
    }
    // rebuild() makes the screen again from this name, so a screen must not rename itself later.
    screen->setObjectName(name);
    m_pages->addWidget(screen);
    return screen;
}

// The stacked widget only lets go of the screen; discardWidget() gets it from there.
void WindowNavigator::drop(QWidget *screen)
{
    if (!screen)
        return;
    m_pages->removeWidget(screen);
    discardWidget(screen);
}

void WindowNavigator::show(QWidget *screen)
{
    m_pages->setCurrentWidget(screen);
    screen->setFocus(Qt::OtherFocusReason);
    emit currentScreenChanged(screen);
}

void WindowNavigator::push(const QString &name)
{
    if (QWidget *screen = make(name)) {
        m_stack.append(screen);
        show(screen);
    }
}

void WindowNavigator::replace(const QString &name)
{
    // Made before the old screen goes, so an unknown name leaves the stack untouched.
    QWidget *screen = make(name);
    if (!screen)
        return;
    if (!m_stack.isEmpty()) {
        drop(m_stack.takeLast());
    }
    m_stack.append(screen);
    show(screen);
}

void WindowNavigator::replaceAll(const QString &name)
{
    QWidget *screen = make(name);
    if (!screen)
        return;
    for (const QPointer<QWidget> &old : std::as_const(m_stack))
        drop(old);
    m_stack = {screen};
    show(screen);
}

bool WindowNavigator::eventFilter(QObject *watched, QEvent *event)
{
    // A change of language comes as one event per translator removed or
    // installed: the screens are made once, after the last.
    if (watched == m_window && event->type() == QEvent::LanguageChange && !m_rebuildPending) {
        m_rebuildPending = true;
        // A zero timer runs once control is back in the event loop. The flag makes the further
        // events of the same change join this one rebuild.
        QTimer::singleShot(0, this, [this] {
            m_rebuildPending = false;
            rebuild();
        });
    }
    return QObject::eventFilter(watched, event);
}

void WindowNavigator::rebuild()
{
    const QList<QWidget *> old = screens();
    if (old.isEmpty())
        return;
    QList<QPointer<QWidget>> made;
    for (QWidget *screen : old) {
        // A name the factory no longer answers is left out, and the others keep their order.
        if (QWidget *again = make(screen->objectName()))
            made.append(again);
    }
    for (QWidget *screen : old)
        drop(screen);
    m_stack = made;
    if (QWidget *screen = currentScreen())
        show(screen);
}

void WindowNavigator::back()
{
    // A showing message goes first; the next step leaves the screen.
    if (m_snack && !m_snack->isClosing()) {
        m_snack->close();
        return;
    }
    if (m_plain) {
        m_plain->close();
        // close() only schedules the deletion, so the pointer would stay set for a while and a
        // second step back would be spent on a message already hidden.
        m_plain = nullptr;
        return;
    }
    pop();
}

void WindowNavigator::pop()
{
    // The bottom screen stays, so the window is not left empty.
    if (m_stack.size() <= 1)
        return;
    drop(m_stack.takeLast());
    if (QWidget *screen = currentScreen())
        show(screen);
}

QList<QWidget *> WindowNavigator::screens() const
{
    QList<QWidget *> alive;
    for (const QPointer<QWidget> &screen : m_stack) {
        // A screen deleted elsewhere leaves a null entry behind, which is skipped.
        if (screen)
            alive.append(screen);
    }
    return alive;
}

QWidget *WindowNavigator::currentScreen() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().data();
}

void WindowNavigator::showPlainMessage(const PlainMessage &message)
{
    if (m_plain)
        m_plain->close();
    m_plain = new PlainMessageView(message, m_window);
    m_plain->show();
    m_plain->raise();
}

void WindowNavigator::onSnackBarRequested(MessageKind kind, const QString &title, const QString &message)
{
    // Shown after the current frame, in the order requested.
    QTimer::singleShot(0, this, [this, request = SnackRequest{kind, title, message}] {
        // Checked when the timer fires, not at the request, so a screen pushed in between still
        // gets the message.
        if (!currentScreen()) {
            devlog::write(lcUi(), QStringLiteral("Notification dropped, no view context: ") + request.title +
                          QStringLiteral(" - ") + request.message);
            return;
        }
        m_snackQueue.enqueue(request);
        if (!m_snack)
            showNextSnackBar();
    });
}

void WindowNavigator::showNextSnackBar()
{
    if (m_snackQueue.isEmpty())
        return;
    const SnackRequest next = m_snackQueue.dequeue();
    m_snack = new SnackBarView(next.kind, next.title, next.message, m_window);
    connect(m_snack, &SnackBarView::closed, this, [this] {
        // The closed view lives on until its deferred deletion. Were the pointer still set, a
        // request arriving meanwhile would be queued with nothing left to show it. Three requests
        // at once run in turn, each taking 500 + 2000 + 500 ms, so the third starts about 6 s
        // after the first.
        m_snack = nullptr;
        showNextSnackBar();
    });
    m_snack->present();
}
