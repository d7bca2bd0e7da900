#pragma once

#include "core/navigation.h"

#include <QFrame>

class QPropertyAnimation;

// The notification: the white icon, the title over the message, on the
// colour of its kind. It slides in from below, stays 2 s and slides out (half a
// second each way); a sideways swipe closes it early.
class SnackBarView : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 2000;
    static constexpr int kSlideMs = 500;

    SnackBarView(MessageKind kind, const QString &title, const QString &message, QWidget *window);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // Starts the slide in; closed() follows when it has gone.
    void present();
    // Slides out (sideways when swiped) and then deletes itself.
    void close(int sideways = 0);
    bool isClosing() const { return m_closing; }

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint restingPosition() const;

    QString m_title;
    QString m_message;
    bool m_closing = false;
    int m_pressX = -1;
    QPoint m_pressPos;
};

// The navigation service's plain message: title (16 px, weight 800) over the
// message (14 px, weight 300) on the colour of its kind; 3 s; along the top
// of the window (10 px from the sides) or as a card 16 px above the bottom.
class PlainMessageView : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 3000;

    PlainMessageView(const PlainMessage &message, QWidget *window);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    bool atBottom() const { return m_atBottom; }

signals:
    void closed();

public slots:
    void close();

private:
    QString m_title;
    QString m_message;
    bool m_atBottom;
    bool m_closed = false;
};
