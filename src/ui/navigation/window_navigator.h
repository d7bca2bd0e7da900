#pragma once

#include "core/navigation.h"
#include "ui/navigation/message_views.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>

#include <functional>

class QStackedWidget;
class QWidget;

// The window's navigation service: a stack of screens made by name, the
// notification queue and the plain message. Controllers reach it through
// navigator() without a view of their own.
class WindowNavigator : public QObject, public Navigator
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(const QString &name)>;

    WindowNavigator(QWidget *window, QStackedWidget *pages, ScreenFactory factory, QObject *parent = nullptr);
    ~WindowNavigator() override;

    void push(const QString &screen) override;
    void replace(const QString &screen) override;
    void replaceAll(const QString &screen) override;
    void back() override;
    void pop() override;
    void showPlainMessage(const PlainMessage &message) override;

    // Screens from the bottom of the stack to the one on display.
    QList<QWidget *> screens() const;
    QWidget *currentScreen() const;
    SnackBarView *currentSnackBar() const { return m_snack; }
    int queuedSnackBars() const { return int(m_snackQueue.size()); }
    PlainMessageView *currentPlainMessage() const { return m_plain; }

signals:
    void currentScreenChanged(QWidget *screen);

protected:
    // A new language draws every screen of the stack again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SnackRequest {
        MessageKind kind;
        QString title, message;
    };
    void onSnackBarRequested(MessageKind kind, const QString &title, const QString &message);
    void showNextSnackBar();
    void show(QWidget *screen);
    // Takes a screen off the stack; it counts as gone at once.
    void drop(QWidget *screen);
    QWidget *make(const QString &name);
    // Makes each screen of the stack anew, by name, in the same order.
    void rebuild();

    QWidget *m_window;
    QStackedWidget *m_pages;
    ScreenFactory m_factory;
    QList<QPointer<QWidget>> m_stack;
    QQueue<SnackRequest> m_snackQueue;
    QPointer<SnackBarView> m_snack;
    QPointer<PlainMessageView> m_plain;
    bool m_rebuildPending = false;
};
