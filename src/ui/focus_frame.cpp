/*
 * Keeps one ring drawn round the control last passed to frame(), as a child widget laid over that
 * control's window. Following a control means watching it and its ancestors; their events and a
 * list's signals lead to place(), at once or queued, which works out geometry, ring and clip for
 * paintEvent to draw. The file-level pointer to the active frame ties the static calls together. A
 * window left behind keeps its hidden frame, which is found and used again when the focus returns
 * there.
 */
#include "ui/focus_frame.h"

#include "ui/theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Names of dynamic properties set on the control itself, so a shape can be given before any frame
// exists and goes away with its control.
constexpr char kRadius[] = "focusRadius";
constexpr char kRowHeight[] = "focusRowHeight";
constexpr char kInset[] = "focusInset";

// The viewport of a scrolling area cuts what it shows.
QWidget *scrolledViewport(QWidget &widget)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(widget.parentWidget());
    return area && area->viewport() == &widget ? &widget : nullptr;
}

// One frame at a time, in the window of the control it frames.
FocusFrame *shown = nullptr;

} // namespace

void FocusFrame::frame(QWidget *control)
{
    QWidget *window = control ? control->window() : nullptr;
    if (shown && shown->parentWidget() != window) {
        // Following nothing drops the event filters and connections and hides the ring; the frame
        // object stays with its window.
        shown->follow(nullptr);
        shown = nullptr;
    }
    if (!window)
        return;
    if (!shown) {
        shown = window->findChild<FocusFrame *>(QString(), Qt::FindDirectChildrenOnly);
        if (!shown)
            shown = new FocusFrame(window);
    }
    shown->follow(control);
}

FocusFrame *FocusFrame::current()
{
    // Still set while the ring is hidden because its control is out of sight; null after
    // frame(nullptr).
    return shown;
}

// Like the two setters below, this only stores the value. Nothing moves until the next place()
// reads it.
void FocusFrame::setRadius(QWidget &control, qreal radius)
{
    control.setProperty(kRadius, radius);
}

void FocusFrame::setInset(QWidget &control, int pixels)
{
    control.setProperty(kInset, pixels);
}

void FocusFrame::setRowHeight(QAbstractItemView &list, int height)
{
    list.setProperty(kRowHeight, height);
}

// Gone with its window: the window's last focus changes, sent while it is
// taken apart, find no frame.
FocusFrame::~FocusFrame()
{
    // A window may go while the active frame belongs to another one, which must stay known.
    if (shown == this)
        shown = nullptr;
}

FocusFrame::FocusFrame(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the frame from appearing along with its window; only place() shows
    // it.
    hide();
}

QRect FocusFrame::framedRect(const QWidget &target)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(&target)) {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return target.rect();
        // visualRect answers in the viewport's coordinates, so the row is shifted by the
        // viewport's place in the list. With the viewport at (1, 1), a row at (0, 40) sized 300x56
        // and a card height of 48, the result is (1, 41) sized 300x48.
        QRect row = view->visualRect(current);
        if (const int height = view->property(kRowHeight).toInt(); height > 0)
            row.setHeight(qMin(height, row.height()));
        return row.translated(view->viewport()->mapTo(&target, QPoint(0, 0)));
    }
    // An unset property reads as 0 and leaves the control's whole box. An inset of 6 turns 100x40
    // into 88x28 at (6, 6).
    const int inset = target.property(kInset).toInt();
    return target.rect().adjusted(inset, inset, -inset, -inset);
}

void FocusFrame::follow(QWidget *target)
{
    if (target != m_target) {
        // Watched widgets can be deleted in the meantime, which leaves null entries here.
        for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
            if (watched)
                watched->removeEventFilter(this);
        }
        m_watched.clear();
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_target = target;
        if (target)
            watch(target);
    }
    place();
}

// The control and everything around it that can move it, hide it or cut
// it; in a list, also the current row and the scroll.
void FocusFrame::watch(QWidget *target)
{
    // A widget gets no Move event when an ancestor moves, so each one up to the window is watched.
    // The window itself is left out, as positions are measured from it.
    for (QWidget *widget = target; widget && widget != parentWidget(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
    auto *view = qobject_cast<QAbstractItemView *>(target);
    if (!view)
        return;
    // Queued, so that the list can finish its own handling of the change before its row is
    // measured.
    const auto later = [this] { placeLater(); };
    for (QScrollBar *bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        m_connections.append(connect(bar, &QScrollBar::valueChanged, this, later));
    if (view->selectionModel())
        m_connections.append(connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, later));
    if (QAbstractItemModel *model = view->model()) {
        m_connections.append(connect(model, &QAbstractItemModel::modelReset, this, later));
        m_connections.append(connect(model, &QAbstractItemModel::layoutChanged, this, later));
    }
    // The viewport is the list's child, so the walk up from the list does not meet it, yet its
    // size decides where the ring is cut.
    view->viewport()->installEventFilter(this);
    m_watched.append(view->viewport());
}

bool FocusFrame::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    // Also sent while a screen is taken apart: looked at once it is gone.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        placeLater();
        break;
    default:
        break;
    }
    // Only observes: the event goes on to its receiver.
    return false;
}

// A burst of changes leads to one queued call, as m_placing stays set until it runs. With the
// frame as context, the call is dropped if the frame is destroyed first.
void FocusFrame::placeLater()
{
    if (m_placing)
        return;
    m_placing = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared first, so that a change during place() can queue another round.
        m_placing = false;
        place();
    }, Qt::QueuedConnection);
}

void FocusFrame::place()
{
    QWidget *window = parentWidget();
    // A control that has moved to another window is not framed here, since mapTo needs the window
    // to be its ancestor.
    if (!m_target || !window || m_target->window() != window || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect control(m_target->mapTo(window, framedRect(*m_target).topLeft()), framedRect(*m_target).size());
    // Nothing past a scrolling page's edge but the ring's own width.
    QRect clip = window->rect();
    const auto cutBy = [&](QWidget &viewport) {
        clip &= QRect(viewport.mapTo(window, QPoint(0, 0)), viewport.size()).adjusted(-kReach - 1, -kReach - 1, kReach + 1, kReach + 1);
    };
    for (QWidget *widget = m_target; widget && widget != window; widget = widget->parentWidget()) {
        if (QWidget *viewport = scrolledViewport(*widget))
            cutBy(*viewport);
    }
    // The loop above starts at the list and goes outwards; the list's own viewport lies inside it
    // and is added here.
    if (auto *view = qobject_cast<QAbstractItemView *>(m_target.data()))
        cutBy(*view->viewport());
    // The ring's reach of 4 plus one spare pixel for smoothed edges. A control at (100, 50) sized
    // 80x30 gives an area at (95, 45) sized 90x40.
    const QRect area = control.adjusted(-kReach - 1, -kReach - 1, kReach + 1, kReach + 1);
    if ((area & clip).isEmpty()) {
        hide();
        return;
    }
    setGeometry(area);
    // To the middle of the pen's line: 2 + 2 / 2 = 3. In the example above the ring becomes (2, 2)
    // sized 86x36, its inner edge 2 pixels from the control and its outer edge 4.
    const qreal offset = kGap + kWidth / 2.0;
    m_ring = QRectF(control.translated(-area.topLeft())).adjusted(-offset, -offset, offset, offset);
    // A control as wide as the window (a document) is framed just inside
    // the window's edge.
    const QRectF inside = QRectF(window->rect().translated(-area.topLeft())).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
    m_ring = m_ring.intersected(inside);
    m_clip = clip.translated(-area.topLeft());
    const QVariant radius = m_target->property(kRadius);
    // Adding the offset keeps the ring's corners parallel to the control's: a circle 40 wide has
    // radius 20, its ring is 46 wide and gets 23.
    m_radius = (radius.isValid() ? radius.toReal() : theme::cornerRadius) + offset;
    show();
    // Siblings created after the frame would otherwise cover it.
    raise();
    // Ring, clip or radius can change while the geometry stays the same, which alone would cause
    // no repaint.
    update();
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(m_clip);
    painter.setPen(QPen(theme::focusFrame, kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(m_ring, m_radius, m_radius);
}
