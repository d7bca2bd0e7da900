/*
 * Draws the cards of a list view and turns mouse releases on a card's favourite square into a
 * signal. Sizing, painting and hit testing all start from one card rectangle, so the square that
 * is drawn is also the square that reacts. Picture, texts and favourite state are read from the
 * model's roles at each paint and not kept here. The toggle flag is raised on release and lowered
 * by takeToggleClick().
 */
#include "ui/widgets/server_item_delegate.h"

#include "ui/focus_frame.h"
#include "ui/models/server_list_model.h"
#include "ui/theme.h"
#include "ui/widgets/server_image.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kRowHeight = 72;
constexpr int kGap = 10;

// The favourite picture in its two tints, made once rather than per row.
const QPixmap &starPicture(bool favorite)
{
    // Built on the first call rather than at file scope, because a QPixmap needs the GUI
    // application to exist.
    static const QPixmap source = QPixmap::fromImage(theme::bundledImage(QStringLiteral(":/assets/Vector (28).png")));
    static const QPixmap yellow = theme::tinted(source, theme::yellow, 20);
    static const QPixmap grey = theme::tinted(source, QColor(0x9C, 0xA3, 0xAF), 20);
    return favorite ? yellow : grey;
}
// The card spans the view's visible width, whatever width the item was given.
QRect cardRect(const QStyleOptionViewItem &option)
{
    // Without an item view in the option, the item's own width stands. The height is the card's
    // alone, so the gap under it is neither painted nor clickable.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width() - option.rect.left();
    return {option.rect.left(), option.rect.top(), width, kRowHeight};
}
} // namespace

ServerItemDelegate::ServerItemDelegate(int imageSize, bool withFavoriteToggle, QObject *parent)
    : QStyledItemDelegate(parent), m_imageSize(imageSize), m_withToggle(withFavoriteToggle)
{
    // A keyboard user's focus frame goes round the current row's card, not
    // the gap under it.
    if (auto *view = qobject_cast<QAbstractItemView *>(parent)) {
        FocusFrame::setRowHeight(*view, kRowHeight);
        FocusFrame::setRadius(*view, 14);
    }
}

QSize ServerItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Each row takes 72 + 10 = 82 px; the card fills the upper 72 and the rest separates it from
    // the next.
    return {cardRect(option).width(), kRowHeight + kGap};
}

QRect ServerItemDelegate::toggleRect(const QRect &row)
{
    // QRect::right() is the last pixel inside. For a card at 0,0 that is 400 wide, the square
    // starts at x = 399 - 14 - 32 = 353 and y = (72 - 32) / 2 = 20.
    const int side = 32;
    return {row.right() - 14 - side, row.top() + (kRowHeight - side) / 2, side, side};
}

void ServerItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its other rows with the same painter, so pen, brush, fonts and hints are put
    // back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = cardRect(option);
    QPainterPath card;
    card.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(card, hovered ? theme::surface.lighter(115) : theme::surface);

    const QRect image(row.left() + 14, row.top() + (kRowHeight - m_imageSize) / 2, m_imageSize, m_imageSize);
    ImageUtils::paintServerImage(*painter, image, index.data(ServerListModel::ImageRole).toString());

    const int textLeft = image.right() + 14;
    // The texts end 10 px before the toggle, or at the card's padding without one. With a 400 px
    // card, a 36 px image and the toggle, they run from 63 to 343.
    const int textRight = m_withToggle ? toggleRect(row).left() - 10 : row.right() - 14;
    const QRect nameBox(textLeft, row.top() + 14, textRight - textLeft, 24);
    const QRect placeBox(textLeft, row.top() + 38, textRight - textLeft, 20);
    painter->setPen(Qt::white);
    // The font is set before fontMetrics() is asked, so the name is shortened by the widths it is
    // drawn with.
    painter->setFont(theme::poppins(10.5, QFont::DemiBold));
    painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(ServerListModel::NameRole).toString(),
                                                        Qt::ElideRight, nameBox.width()));
    painter->setPen(QColor(0x9C, 0xA3, 0xAF));
    painter->setFont(theme::poppins(8.5));
    painter->drawText(placeBox, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(ServerListModel::PlaceRole).toString(),
                                                        Qt::ElideRight, placeBox.width()));

    if (m_withToggle) {
        const bool favorite = index.data(ServerListModel::FavoriteRole).toBool();
        const QColor tint = favorite ? theme::yellow : QColor(0x9C, 0xA3, 0xAF);
        QColor square = tint;
        square.setAlpha(38);
        const QRect toggle = toggleRect(row);
        painter->setPen(Qt::NoPen);
        painter->setBrush(square);
        painter->drawRoundedRect(toggle, 8, 8);
        const QRect star(toggle.center() - QPoint(10, 10), QSize(20, 20));
        painter->drawPixmap(star, starPicture(favorite));
    }
    painter->restore();
}

bool ServerItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (m_withToggle && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect row = cardRect(option);
        if (toggleRect(row).contains(mouse->position().toPoint())) {
            // The press is consumed without a signal; the release reports the toggle. The flag
            // goes up before the signal and before the view's own clicked(), whose handler reads
            // it.
            if (event->type() == QEvent::MouseButtonRelease) {
                m_toggleClicked = true;
                emit favoriteToggled(index);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
