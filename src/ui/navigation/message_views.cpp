/*
 * Draws the two kinds of message that float over the window as its direct children, outside any
 * layout, placed by their own arithmetic from the window's size. The snack bar slides in with
 * present(), then out by timer, swipe or call; the plain message starts its timer when it is built
 * and vanishes without a slide. Both let their end come only once, emit closed() and then delete
 * themselves through the event loop.
 */
#include "ui/navigation/message_views.h"

#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kSnackMargin = 20;
constexpr int kTopMessageSide = 10;
constexpr int kBottomMessageMargin = 16;

QColor fillOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success:
        return theme::successMessage;
    case MessageKind::error:
        return theme::errorMessage;
    case MessageKind::information:
        break;
    }
    // Reached by information and by any value outside the enum, so a colour always comes back.
    return theme::informationMessage;
}

QString iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success:
        return QStringLiteral("check_circle");
    case MessageKind::error:
        return QStringLiteral("error");
    case MessageKind::information:
        break;
    }
    return QStringLiteral("info");
}
// Pixels a drag must cover, either way, to close the snack bar.
constexpr int kSwipeDistance = 60;

QLabel *textLabel(const QString &text, const QFont &font, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // messages quote the service's own texts
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    // The mouse passes through the text to the frame below, where the snack bar handles its swipe.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

SnackBarView::SnackBarView(MessageKind kind, const QString &title, const QString &message, QWidget *window)
    : QFrame(window), m_title(title), m_message(message)
{
    setObjectName(QStringLiteral("snackBar"));
    setAccessibleName(title);
    setAccessibleDescription(message);
    setStyleSheet(QStringLiteral("#snackBar { background: %1; border-radius: 12px; }").arg(fillOf(kind).name()));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(theme::iconPixmap(iconOf(kind), Qt::white, 24));
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, theme::poppins(11, QFont::Bold), QStringLiteral("color: white;"), this));
    texts->addWidget(textLabel(message, theme::poppins(9.5), theme::styled(QStringLiteral("color: @softText;")), this));
    layout->addLayout(texts, 1);
    // The width is fixed before adjustSize(), so the height follows from the wrapped text. A
    // window 400 wide gives a bar of 360.
    setFixedWidth(window->width() - 2 * kSnackMargin);
    adjustSize();
}

QPoint SnackBarView::restingPosition() const
{
    // In a window 700 high, a bar 64 high rests at y = 700 - 64 - 20 = 616.
    return {kSnackMargin, parentWidget()->height() - height() - kSnackMargin};
}

void SnackBarView::present()
{
    // Starts just under the window's bottom edge, out of sight. The animation is given no start
    // value, so it sets out from this position.
    move(restingPosition().x(), parentWidget()->height());
    show();
    raise();
    auto *slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    slide->setEndValue(restingPosition());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    // Counted from the start of the slide in: 500 + 2000 = 2500 ms. The timer is bound to this
    // view and does nothing if it is gone by then.
    QTimer::singleShot(kSlideMs + kVisibleMs, this, [this] { close(); });
}

void SnackBarView::close(int sideways)
{
    // The timer still fires after a swipe or an early close; without this check a second slide
    // would start and closed() would be emitted twice.
    if (m_closing)
        return;
    m_closing = true;
    auto *slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(kSlideMs);
    // Zero leaves through the bottom. Otherwise the sign gives the side: in a window 400 wide, 1
    // ends at x = 400 and -1 at x = -400.
    const QPoint out = sideways == 0 ? QPoint(pos().x(), parentWidget()->height())
                                     : QPoint(sideways * parentWidget()->width(), pos().y());
    slide->setEndValue(out);
    slide->setEasingCurve(QEasingCurve::InCubic);
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        emit closed();
        // The animation that is emitting this signal is a child of the view, so the view must not
        // be deleted on the spot.
        deleteLater();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void SnackBarView::mousePressEvent(QMouseEvent *event)
{
    m_pressX = int(event->globalPosition().x());
    m_pressPos = pos();
}

void SnackBarView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressX < 0 || m_closing)
        return;
    // Measured in global coordinates, because the bar moves under the pointer and local ones would
    // shift with it. Only x follows the drag.
    move(m_pressPos.x() + int(event->globalPosition().x()) - m_pressX, m_pressPos.y());
}

void SnackBarView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressX < 0 || m_closing)
        return;
    const int moved = int(event->globalPosition().x()) - m_pressX;
    m_pressX = -1;
    // A drag of 75 to the right closes to the right, -60 closes to the left, and 59 puts the bar
    // back where it was pressed.
    if (qAbs(moved) >= kSwipeDistance)
        close(moved > 0 ? 1 : -1);
    else
        move(m_pressPos);
}

PlainMessageView::PlainMessageView(const PlainMessage &shown, QWidget *window)
    : QFrame(window), m_title(shown.title), m_message(shown.message), m_atBottom(shown.place == MessagePlace::bottom)
{
    setObjectName(QStringLiteral("plainMessage"));
    setAccessibleName(m_title);
    setAccessibleDescription(m_message);
    setStyleSheet(QStringLiteral("#plainMessage { background: %1; border-radius: 15px; }").arg(fillOf(shown.kind).name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    QFont titleFont = theme::poppins(12, QFont::ExtraBold);
    // A pixel size replaces the point size the font was made with.
    titleFont.setPixelSize(16);
    QFont messageFont = theme::poppins(10, QFont::Light);
    messageFont.setPixelSize(14);
    layout->addWidget(textLabel(m_title, titleFont, QStringLiteral("color: white;"), this));
    layout->addWidget(textLabel(m_message, messageFont, QStringLiteral("color: white;"), this));

    const int side = m_atBottom ? kBottomMessageMargin : kTopMessageSide;
    setFixedWidth(window->width() - 2 * side);
    adjustSize();
    // The side margin serves as the vertical one too: at the bottom of a window 700 high, a card
    // 80 high sits at y = 700 - 80 - 16 = 604; at the top y is 10.
    const int y = m_atBottom ? window->height() - height() - side : side;
    move(side, y);
    QTimer::singleShot(kVisibleMs, this, &PlainMessageView::close);
}

void PlainMessageView::close()
{
    // The timer and the navigator can both call this before the deletion has run.
    if (m_closed)
        return;
    m_closed = true;
    hide();
    emit closed();
    deleteLater();
}
