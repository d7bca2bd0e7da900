#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// The one focus frame of the client: a ring around the control that has
// the keyboard, kept a small gap outside it so that it shows on red
// buttons, fields and dark cards alike. It lies over the window rather
// than inside the control, so a control flush with its parent's edge is
// framed whole; it is cut only where a scrolling page cuts the control,
// and drawn just inside the window's edge for a control as wide as that.
// In a list, the ring goes round the current row, which is where the
// keyboard acts. Controls draw no focus marks of their own.
//
// A control that is not a rounded rectangle of the theme's corner radius
// says so with setRadius (a circle: half its height); one whose shape lies
// inside its box (a glow round it) with setInset. A list whose rows' cards
// are lower than the rows (a gap under each) gives the cards' height.
class FocusFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 2;   // between the control and the ring
    static constexpr int kWidth = 2; // of the ring
    static constexpr int kReach = kGap + kWidth;

    // The frame round control, over its window; none anywhere for nullptr.
    static void frame(QWidget *control);
    // The frame shown now, if any.
    static FocusFrame *current();

    // The shape of a control, as the frame follows it.
    static void setRadius(QWidget &control, qreal radius);
    static void setInset(QWidget &control, int pixels);
    static void setRowHeight(QAbstractItemView &list, int height);

    ~FocusFrame() override;

    QWidget *target() const { return m_target; }

    // What the frame goes round, in target's own coordinates: the control,
    // or a list's current row.
    static QRect framedRect(const QWidget &target);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusFrame(QWidget *window);
    void follow(QWidget *target);
    void watch(QWidget *target);
    void placeLater();
    void place();

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    QList<QMetaObject::Connection> m_connections;
    QRectF m_ring;  // in this widget's coordinates
    QRect m_clip;   // what may be drawn, likewise
    qreal m_radius = 0;
    bool m_placing = false;
};
