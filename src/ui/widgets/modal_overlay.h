#pragma once

#include <QWidget>

// A modal layer over the whole window: a dimming barrier and one content
// widget (a centred dialog or a sheet along the bottom). Escape closes it;
// a press on the barrier closes it only when it is dismissible. Deleted
// when closed.
class ModalOverlay : public QWidget
{
    Q_OBJECT
public:
    enum class Placement { Centre, BottomSheet };

    ModalOverlay(QWidget *window, QWidget *content, Placement placement, bool dismissible);

    // Shows the overlay over the window that holds anchor.
    static ModalOverlay *open(QWidget *anchor, QWidget *content, Placement placement, bool dismissible);

    QWidget *content() const { return m_content; }
    void dismiss();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab goes round the content alone.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_content;
    Placement m_placement;
    bool m_dismissible;
};
