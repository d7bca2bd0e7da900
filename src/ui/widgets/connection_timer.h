#pragma once

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTimer>

class Store;

// How long the tunnel has been up, counted from the stored connect time and
// advanced one second per tick: "HH:MM:SS", hours growing past two digits.
class ConnectionTimer : public QLabel
{
    Q_OBJECT
public:
    explicit ConnectionTimer(Store &store, QWidget *parent = nullptr);

    qint64 elapsedSeconds() const { return m_elapsed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> _loadStoredTime();
    void _startTimer();
    void redraw();

    Store &m_store;
    QTimer _timer;
    qint64 m_elapsed = 0;
    bool m_started = false;
};
