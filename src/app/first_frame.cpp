#include "app/first_frame.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Tells when the window it watches paints.
class PaintWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            emit painted();
        return false;
    }

signals:
    void painted();
};

} // namespace

QCoro::Task<void> firstFrame(QWidget *window, std::chrono::milliseconds patience)
{
    // The watch is the window's child: if the window goes while this
    // waits, the time-out still ends the wait.
    QPointer<PaintWatch> watch = new PaintWatch(window);
    window->installEventFilter(watch);
    co_await qCoro(watch.get(), &PaintWatch::painted, patience);
    delete watch.get();
}

#include "first_frame.moc"
