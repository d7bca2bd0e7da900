#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// Where the desktop shows no notifications of its own: a small window of
// ours at the top right of the screen, in the theme's colours (white on the
// surface grey), gone after a few seconds or at a click. It never takes the
// focus from the window the user is typing in.
class NotificationToast : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationToast(QWidget *parent = nullptr);

    void present(const QString &title, const QString &body, bool warning);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }

    static constexpr int kShownMs = 6000;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QTimer m_hide;
    bool m_warning = false;
};
