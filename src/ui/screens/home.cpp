/*
 * Shows the connection's state, the server in use and, below them, either the favourites or the
 * details of the running connection. The header, power button and security line are built once;
 * the server card and the lower section are thrown away and built again by refresh. Signals from
 * the controller, its catalogue and its connection all lead there, so the builders read the
 * present state and keep none. Clicks go the other way: they call the controller or the catalogue,
 * and the screen follows when a signal comes back.
 */
#include "ui/screens/home.h"

#include "ui/focus_frame.h"
#include "controller/vpn_controller.h"
#include "ui/theme.h"
#include "core/detached.h"
#include "ui/widgets/current_server_card.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/favorite_card.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/scroll_page.h"
#include "ui/widgets/status_style.h"
#include "ui/widgets/power_button.h"
#include "ui/widgets/server_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace {

constexpr int kFavoritesRowHeight = 90;
// Stops the build when a taller card or a thicker scroll bar would no longer fit; raise the row's
// height together with them.
static_assert(FavoriteCard::kHeight + theme::scrollBarThickness <= kFavoritesRowHeight,
              "the favourites and their scroll bar share the row");

// The card of the status panel, drawn over a soft, blurred glow.
class StatusPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 24, 24);
        // Has to precede the fills: they all cover the full rectangle, and the clip is what gives
        // the panel its round corners.
        painter.setClipPath(card);
        painter.fillRect(rect(), QColor(0x11, 0x16, 0x22));
        // Each glow is a centre, given as parts of the width and height, and a colour that fades
        // to nothing at 60% of the width. In a panel of 300 × 420 the red one sits at (60, 63) and
        // reaches 180 px.
        for (const auto &[x, y, color] : {std::tuple{0.2, 0.15, QColor(255, 59, 48, 60)},
                                          std::tuple{0.85, 0.55, QColor(59, 130, 246, 45)},
                                          std::tuple{0.3, 0.9, QColor(76, 175, 80, 35)}}) {
            QRadialGradient blob(QPointF(width() * x, height() * y), width() * 0.6);
            blob.setColorAt(0, color);
            blob.setColorAt(1, Qt::transparent);
            painter.fillRect(rect(), blob);
        }
        // A thin white veil, about 4% opaque, over the glows and the ground alike.
        painter.fillRect(rect(), QColor(255, 255, 255, 10));
    }
};

} // namespace

Home::Home(Vpncontroller &vpn, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_power(new PowerButton(vpn.store())), m_panel(new StatusPanel),
      m_security(new QLabel)
{
    QVBoxLayout *column = makeScrollColumn(this, QMargins(20, 20, 20, 20), 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *logo = new QLabel;
    logo->setPixmap(theme::picture(QStringLiteral(":/assets/brontavia_logo.png"), QSize(45, 45)));
    logo->setAccessibleName(tr("Brontavia logo"));
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(makeLabel(tr("Brontavia VPN"), theme::poppins(15, QFont::Bold)));
    titles->addWidget(makeLabel(tr("Secure your connection"), theme::poppins(9), theme::styled(QStringLiteral("color: @muted;"))));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(18);

    // Kept as a member because refresh adds each new server card at its end, below the power
    // button and the security line.
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(18, 18, 18, 18);
    m_panelLayout->setSpacing(14);
    m_panelLayout->addWidget(m_power, 0, Qt::AlignHCenter);
    m_security->setObjectName(QStringLiteral("securityLine"));
    m_security->setFont(theme::poppins(11, QFont::DemiBold));
    m_security->setAlignment(Qt::AlignCenter);
    // "Blocked: connect to go online" and its translations may be wider
    // than the panel: the line wraps rather than widen the screen.
    m_security->setWordWrap(true);
    m_panelLayout->addWidget(m_security);
    column->addWidget(m_panel);

    // A host of its own keeps the lower section's place in the column, above the stretch, however
    // often refresh replaces it.
    auto *lowerHost = new QWidget;
    m_lowerLayout = new QVBoxLayout(lowerHost);
    m_lowerLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(lowerHost);
    column->addStretch();

    // The click changes nothing on the screen by itself: the button and the texts follow in
    // refresh, once the connection reports a new state.
    connect(m_power, &QAbstractButton::clicked, this, [this] { detached(&m_vpn, &Vpncontroller::toggleVpn); });
    // Signals can share a loop like this one only if they belong to one class and have the same
    // signature, since the list needs a single pointer type.
    for (auto signal : {&Vpncontroller::selectedServerIndexChanged, &Vpncontroller::selectedSubServerIndexChanged})
        connect(&vpn, signal, this, &Home::refresh);
    for (auto signal : {&ServerCatalogue::serverResponseChanged, &ServerCatalogue::favoriteServersChanged})
        connect(&vpn.catalogue(), signal, this, &Home::refresh);
    connect(&vpn.connection(), &Connection::shownStateChanged, this, &Home::refresh);
    connect(&vpn.connection(), &Connection::currentHostChanged, this, &Home::refresh);
    connect(&vpn.connection(), &Connection::protectionChanged, this, &Home::refresh);
    // No signal has told of the state so far, so the first cards are built by hand.
    refresh();
}

// Brings the whole screen in line with the controller. It takes no hint of what changed, so any of
// the connected signals may call it, in any order and more than once for one event; each call
// builds both replaceable parts anew. Pointers to widgets inside them must not be kept from one
// call to the next.
void Home::refresh()
{
    const ConnectionStatus status = m_vpn.connection().connectionStatus();
    const ShownState state = m_vpn.connection().shownState();
    const StateLook look = lookOf(state);
    m_power->setState(state);
    m_security->setText(look.securityLine);
    m_security->setStyleSheet(QStringLiteral("color: %1;").arg(look.securityColor.name()));
    // The panel is at least 420 px high when disconnected, 440 while connecting and 460 when
    // connected.
    m_panel->setMinimumHeight(status == ConnectionStatus::connected ? 460 : status == ConnectionStatus::connecting ? 440 : 420);

    // On the first call there is no card yet. Later the old one is discarded before the new one is
    // added, so the panel does not gather cards.
    if (m_serverCard)
        discardWidget(m_serverCard);
    m_serverCard = buildServerCard();
    m_panelLayout->addWidget(m_serverCard);

    if (m_lower)
        discardWidget(m_lower);
    m_lower = buildBottomSection();
    m_lowerLayout->addWidget(m_lower);
}

// Gives the card under the security line: a button that leads to the Server tab while
// disconnected, otherwise a card with the state's badge and the place. The caller puts it into a
// layout, which gives it its parent.
QWidget *Home::buildServerCard()
{
    const ConnectionStatus status = m_vpn.connection().connectionStatus();
    if (status == ConnectionStatus::disconnected) {
        auto *fastest = new QPushButton;
        fastest->setObjectName(QStringLiteral("fastestServerCard"));
        fastest->setAccessibleName(tr("Fastest Server"));
        fastest->setAccessibleDescription(tr("Automatic selection"));
        fastest->setCursor(Qt::PointingHandCursor);
        fastest->setFocusPolicy(Qt::TabFocus);
        fastest->setMinimumHeight(66);
        // The same radius as in the style sheet below, so that the focus frame follows the card's
        // corners; change the two together.
        FocusFrame::setRadius(*fastest, 16);
        // The selector names this one button, so the labels inside do not take on its background
        // and corners.
        fastest->setStyleSheet(theme::styled(QStringLiteral("#fastestServerCard { background: @glass; border-radius: 16px; border: none; }")));
        auto *row = new QHBoxLayout(fastest);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(ImageUtils::serverImageWidget(QString(), 36));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(makeLabel(tr("Fastest Server"), theme::poppins(11, QFont::DemiBold)));
        texts->addWidget(makeLabel(tr("Automatic selection"), theme::poppins(9), theme::styled(QStringLiteral("color: @muted;"))));
        row->addLayout(texts, 1);
        auto *arrow = new QLabel;
        arrow->setPixmap(theme::iconPixmap(QStringLiteral("arrow_forward_ios"), QColor(255, 255, 255, 150), 16));
        row->addWidget(arrow);
        // Labels lie over most of the button; letting the mouse through makes a click on a text or
        // the arrow count as the button's. This must come after the last label is added and after
        // addLayout, as the texts have the button for a parent only from then on.
        for (QLabel *label : fastest->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Tab 1 is the Server screen in Bottomnav. The switch discards this Home, so nothing may
        // follow the call here.
        connect(fastest, &QPushButton::clicked, this, [this] { m_vpn.setTabIndex(1); });
        return fastest;
    }

    auto *current = new CurrentServerCard({.fill = theme::styled(QStringLiteral("@glass")),
                                           .imageSize = 36,
                                           .placePointSize = 9,
                                           .badgeName = QStringLiteral("statusPill"),
                                           .nameName = QStringLiteral("serverName"),
                                           .placeName = QStringLiteral("subServerName")});
    const StateLook look = lookOf(m_vpn.connection().shownState());
    QColor tint = look.color;
    // 50 of 255 is about a fifth: the badge is filled with a faint tint of the colour its border
    // shows in full.
    tint.setAlpha(50);
    current->setBadge(look.word,
                      QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px; padding: 2px 10px; color: white;")
                          .arg(theme::css(tint), look.color.name()));

    // The place the tunnel goes to, as the tray names it.
    const MainServerList &servers = m_vpn.catalogue().serverResponse().servers;
    const Vpncontroller::Place place = m_vpn.shownPlace();
    const int index = place.location;
    // The index may be negative or lie past the end, for instance when the catalogue is empty.
    // With three locations only 0, 1 and 2 pass; -1 and 3 get the texts that ask for a choice.
    if (index < 0 || index >= servers.size()) {
        current->setLocation(QString(), tr("Tap to Select Server"), tr("Choose a location"));
        return current;
    }
    const MainServer &location = *servers.at(index);
    const int sub = place.subLocation;
    // The size is made an int so that a negative sub is compared as negative; against an unsigned
    // size, -1 would count as a huge number. The test also guards the size_t conversion below.
    const bool knownPlace = sub >= 0 && sub < int(location.subServers.size());
    current->setLocation(location.image, location.name,
                         knownPlace ? location.subServers.at(size_t(sub)).displayName() : tr("Choose a location"));
    return current;
}

// Builds what stands below the panel. Disconnected, it is the favourites' heading with one of
// three bodies; connected, it is the server details. While connecting neither branch is taken, and
// the section holds only its 25 px of space.
QWidget *Home::buildBottomSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const ConnectionStatus status = m_vpn.connection().connectionStatus();
    if (status != ConnectionStatus::connected)
        layout->addSpacing(25);

    if (status == ConnectionStatus::disconnected) {
        layout->addWidget(makeLabel(tr("Favorite Servers"), theme::poppins(13, QFont::Bold), QString(),
                               QStringLiteral("favoritesHeading")));
        // Asked before the favourites: with an empty catalogue the warning and its retry show even
        // if favourites are known.
        if (m_vpn.catalogue().serverResponse().servers.isEmpty()) {
            layout->addWidget(buildNoServersCard());
        } else if (m_vpn.catalogue().favoriteServers().isEmpty()) {
            layout->addWidget(makeLabel(tr("No favorite servers as of now"), theme::poppins(10),
                                   theme::styled(QStringLiteral("color: @muted;")), QStringLiteral("noFavorites")));
        } else {
            layout->addWidget(buildFavoritesRow());
        }
    } else if (status == ConnectionStatus::connected) {
        layout->addSpacing(16);
        layout->addWidget(makeLabel(tr("Server Details"), theme::poppins(13, QFont::Bold)));
        layout->addLayout(buildServerDetails());
    }
    return section;
}

// Instead of the favourites when the catalogue is empty: the warning and a
// retry.
QWidget *Home::buildNoServersCard()
{
    QFrame *error = makeCard(QStringLiteral("noServersCard"), theme::styled(QStringLiteral("@glass")), 16);
    auto *column = new QVBoxLayout(error);
    column->setContentsMargins(16, 16, 16, 16);
    auto *icon = new QLabel;
    icon->setPixmap(theme::iconPixmap(QStringLiteral("warning"), theme::yellow, 32));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel *title = makeLabel(tr("No servers available"), theme::poppins(11, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *hint = makeLabel(tr("Please check your internet connection or try again later."), theme::poppins(9),
                        theme::styled(QStringLiteral("color: @muted;")));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto *retry = new QPushButton(tr("Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("raised", true);
    // The button does not touch the card: when the catalogue reports a new response, refresh runs,
    // and this card stays away if there are servers by then.
    connect(retry, &QPushButton::clicked, this, [this] { detached(&m_vpn.catalogue(), &ServerCatalogue::getServers); });
    column->addWidget(retry);
    return error;
}

// Connected: where the tunnel goes, and the host's address: the host the
// connection went to, or for a tunnel found up at start the selection's.
QLayout *Home::buildServerDetails()
{
    const MainServerList &servers = m_vpn.catalogue().serverResponse().servers;
    const int index = m_vpn.selectedServerIndex();
    const ChosenHost &host = m_vpn.connection().currentHost();
    QString locationName = tr("Not available");
    QString address = tr("Not available");
    // A known host is used alone, even if one of its fields is empty: that field stays "Not
    // available" rather than being filled from the selection, which may be another place by now.
    if (!host.isEmpty()) {
        if (!host.locationName.isEmpty())
            locationName = host.locationName;
        if (!host.address.isEmpty())
            address = host.address;
    } else if (index >= 0 && index < servers.size()) {
        // The selection gives what it can. With a valid location but a sub-location of -1, or one
        // without hosts, the name is shown and the address stays "Not available"; otherwise the
        // address is that of the first host in the group.
        const MainServer &location = *servers.at(index);
        locationName = location.name;
        const int sub = m_vpn.selectedSubServerIndex();
        if (sub >= 0 && sub < int(location.subServers.size())) {
            const auto &hosts = location.subServers.at(size_t(sub)).vpsGroup.servers;
            if (!hosts.empty())
                address = hosts.front().ipAddress;
        }
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QWidget *where = _buildServerDetailCard(QColor(0x3B, 0x82, 0xF6), QStringLiteral("location_on"),
                                            tr("Server Location"), locationName);
    where->setObjectName(QStringLiteral("serverLocationCard"));
    QWidget *ip = _buildServerDetailCard(theme::green, QStringLiteral("public"), tr("Server IP"), address);
    ip->setObjectName(QStringLiteral("serverIpCard"));
    row->addWidget(where);
    row->addWidget(ip);
    return row;
}

// Makes one of the two detail cards: icon, title and value. The callers set the object name
// afterwards, so that the cards can be told apart.
QWidget *Home::_buildServerDetailCard(const QColor &accent, const QString &icon, const QString &title,
                                      const QString &value)
{
    auto *frame = new QFrame;
    // QLabel is a QFrame too, so this rule also reaches the labels inside the card.
    frame->setStyleSheet(theme::styled(QStringLiteral("QFrame { background: @surface; border-radius: 14px; }")));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(theme::iconPixmap(icon, accent, 22));
    layout->addWidget(iconLabel);
    layout->addWidget(makeLabel(title, theme::poppins(9), theme::styled(QStringLiteral("color: @muted;"))));
    // At most two lines, cut with an ellipsis.
    QLabel *valueLabel = makeLabel(QString(), theme::poppins(10.5, QFont::DemiBold), QString(), QStringLiteral("detailValue"));
    // Measured with the label's own font, so the font has to be set before this point, as
    // makeLabel does above.
    const QFontMetrics metrics(valueLabel->font());
    const int width = 160;
    QString first = value;
    QString second;
    if (metrics.horizontalAdvance(value) > width) {
        // Takes one character off at a time until the rest fits, so the break can fall inside a
        // word. If each character were 8 px wide, a value of 50 would need 400: the first line
        // gets 20 characters (160 px), and the other 30, needing 240, end in an ellipsis on the
        // second.
        int cut = value.size();
        while (cut > 0 && metrics.horizontalAdvance(value.left(cut)) > width)
            --cut;
        first = value.left(cut);
        second = metrics.elidedText(value.mid(cut), Qt::ElideRight, width);
    }
    valueLabel->setText(second.isEmpty() ? first : first + QLatin1Char('\n') + second);
    // The full value, since the text on display may be cut and has a line break in it.
    valueLabel->setAccessibleName(value);
    valueLabel->setToolTip(value.toHtmlEscaped()); // a tool tip guesses rich text too
    layout->addWidget(valueLabel);
    return frame;
}

// The favourites side by side, scrolled sideways when they do not fit: the
// cards above the thin bar, inside the row's 90 pixels.
QWidget *Home::buildFavoritesRow()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("favoritesRow"));
    scroll->setFixedHeight(kFavoritesRowHeight);
    // Lets the strip fill the row when the cards are few; when they need more width than there is,
    // the strip keeps that width and the row scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the cards are the stops
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (const MainServerPtr &favorite : m_vpn.catalogue().favoriteServers()) {
        auto *card = new FavoriteCard(*favorite);
        // The click keeps only the id, so it does not depend on this entry of the favourites still
        // being there.
        const qint64 id = favorite->id;
        connect(card, &QPushButton::clicked, this, [this, id] { openFavorite(id); });
        row->addWidget(card, 0, Qt::AlignTop);
    }
    // Takes up the spare width, so that a few cards stay together at the left.
    row->addStretch();
    // The strip has its layout and cards by now; a layout given to it only after this call would
    // leave it invisible.
    scroll->setWidget(strip);
    return scroll;
}

// Goes by id because a card's place in the row says nothing about the location's index in the
// catalogue: the second favourite may well be the tenth location.
void Home::openFavorite(qint64 id)
{
    m_vpn.chooseLocation(id);
}
