/*
 * Builds a button of fixed size from one location: picture on the left, name above place on the
 * right. Both texts are shortened to the room left at the widest card, and the card's width is
 * then worked out from the shortened labels. The full texts go to the accessible name, the
 * accessible description and the tool tip.
 */
#include "ui/widgets/favorite_card.h"

#include "ui/focus_frame.h"
#include "models/server_model.h"
#include "ui/models/server_list_model.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/server_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 12;
constexpr int kImage = 36;
constexpr int kSpacing = 10;
// 240 - 2 * 12 - 36 - 10 leaves 170 px for text.
constexpr int kTextRoom = FavoriteCard::kMaximumWidth - 2 * kPadding - kImage - kSpacing;

// The text as it fits the card's widest text line.
QLabel *fitted(const QString &text, const QFont &font, const QString &style)
{
    QLabel *label = makeLabel(QString(), font, style);
    // Measured with the label's own metrics, so the label has to exist, with its font, before its
    // text is cut.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, kTextRoom));
    return label;
}
} // namespace

FavoriteCard::FavoriteCard(const MainServer &location, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("favoriteCard"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    FocusFrame::setRadius(*this, 14);
    setStyleSheet(theme::styled(QStringLiteral("#favoriteCard { background: @surface; border-radius: 14px; border: none; }")));
    const QString place = location.subServers.empty() ? ServerListModel::noPlaceText() : location.subServers.front().displayName();
    setAccessibleName(location.name);
    setAccessibleDescription(place);
    // Written as rich text on purpose: a tool tip left to guess would take
    // a name with a tag in it for markup.
    setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(location.name.toHtmlEscaped(), place.toHtmlEscaped()));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, 8, kPadding, 8);
    layout->setSpacing(kSpacing);
    layout->addWidget(ImageUtils::serverImageWidget(location.image, kImage)); // an empty address: the globe
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *name = fitted(location.name, theme::poppins(10, QFont::DemiBold), QString());
    name->setObjectName(QStringLiteral("favoriteName"));
    QLabel *where = fitted(place, theme::poppins(8.5), theme::styled(QStringLiteral("color: @muted;")));
    where->setObjectName(QStringLiteral("favoritePlace"));
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(where);
    texts->addStretch();
    layout->addLayout(texts, 1);
    // Presses must reach the button, not the labels on top of it. This has to follow addLayout,
    // which makes the two texts children of the card; earlier, findChildren would miss them.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A text 80 wide gives 24 + 36 + 10 + 80 = 150, raised to 170; one 120 wide gives 190.
    const int text = qMax(name->sizeHint().width(), where->sizeHint().width());
    setFixedSize(qBound(kMinimumWidth, 2 * kPadding + kImage + kSpacing + text, kMaximumWidth), kHeight);
}
