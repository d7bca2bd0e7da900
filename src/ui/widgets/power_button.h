#pragma once

#include "connection/shown_state.h"

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

class ConnectionTimer;
class QLabel;
class Store;

// The Home screen's power button: a 200 px ring around a 150 px filled
// circle with the power icon, the label and the connection time. Ring, fill
// and glows follow the status, each change animated over 400 ms.
class PowerButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PowerButton(Store &store, QWidget *parent = nullptr);

    void setState(ShownState state);
    QString label() const;
    // The time shown: the running timer when connected, else "00:00:00".
    QString timeText() const;
    QColor targetRingColor() const { return m_ringTarget; }
    ConnectionTimer *timer() const { return m_timer; }

    QSize sizeHint() const override { return {240, 240}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void animate(QVariantAnimation &animation, QColor &target, const QColor &to);
    void placeTime();
    QFont labelFont() const;

    Store &m_store;
    ShownState m_state = ShownState::disconnected;
    QColor m_ringTarget;
    QColor m_outerGlowTarget;
    QColor m_innerGlowTarget;
    QVariantAnimation m_ring;
    QVariantAnimation m_outerGlow;
    QVariantAnimation m_innerGlow;
    QLabel *m_fixedTime;
    ConnectionTimer *m_timer = nullptr;
};
