/*
 * Shows the current location, two tabs and a searchable list, while the search state, the
 * favourites and the locations themselves stay in the catalogue. User actions write to the
 * catalogue or the controller, whose change signals then run the refresh methods that redraw the
 * affected parts. The selected tab is the one piece of view state kept here, so its setter calls
 * the refreshes directly. All widgets have to exist before the first refresh, because the refresh
 * methods use them without checking.
 */
#include "ui/screens/server.h"

#include "ui/focus_frame.h"
#include "controller/vpn_controller.h"
#include "ui/models/server_list_model.h"
#include "ui/theme.h"
#include "ui/widgets/current_server_card.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/server_image.h"
#include "ui/widgets/server_item_delegate.h"
#include "ui/widgets/status_style.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The radius is half the fixed size (44 / 2 = 22), which makes the button a circle. The size, the
// focus frame radius and the style sheet radius have to change together. The icon has no text, so
// the accessible name is what a screen reader announces.
QPushButton *roundIconButton(const QString &icon, const QString &name)
{
    auto *button = new QPushButton;
    button->setIcon(theme::icon(icon, Qt::white));
    button->setIconSize({20, 20});
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::TabFocus);
    FocusFrame::setRadius(*button, 22);
    button->setStyleSheet(theme::styled(QStringLiteral("QPushButton { background: @surface; border: none; border-radius: 22px; }"))
                          + theme::disabledButtonRule(true));
    return button;
}

// The text and colours for one connection status; refreshCurrent also uses the text colour to
// decide how opaque the background is.
struct Badge {
    QString text;
    QColor color;
    QColor textColor;
};

// Black text on the yellow badge, white on the others.
Badge badgeFor(ConnectionStatus status)
{
    return {statusWord(status), statusColor(status),
            status == ConnectionStatus::connecting ? QColor(Qt::black) : QColor(Qt::white)};
}

} // namespace

// Builds the page from top to bottom, then subscribes to changes, then fills everything once.
// m_current and the two entries of m_tabs are set by the build methods called here, so no refresh
// may run before those calls.
Server::Server(Vpncontroller &vpn, QWidget *parent)
    : QWidget(parent), m_vpn(vpn), m_header(new QStackedWidget), m_searchField(new QLineEdit),
      m_listTitle(new QLabel), m_list(new QListView),
      m_noMatch(makeLabel(tr("No locations match"), theme::poppins(10), theme::styled(QStringLiteral("color: @muted;")),
                          QStringLiteral("noMatch"))),
      m_model(new ServerListModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 0);
    layout->setSpacing(14);
    layout->addWidget(buildHeader());
    layout->addWidget(buildCurrentCard());

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(10);
    tabs->addWidget(_buildTabButton(tr("All Servers"), 0));
    tabs->addWidget(_buildTabButton(tr("Favorites"), 1));
    layout->addLayout(tabs);

    m_listTitle->setObjectName(QStringLiteral("listTitle"));
    m_listTitle->setFont(theme::poppins(12, QFont::Bold));
    layout->addWidget(m_listTitle);

    setUpList();
    layout->addWidget(m_list, 1);
    // In the list's place while a search finds nothing.
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatch->hide();
    layout->addWidget(m_noMatch, 1);

    followController();

    // The change signals only report later changes, so the present state is loaded by hand,
    // starting with the favourites the model needs before its rows are shown.
    m_model->setFavorites(vpn.catalogue().favoriteServers());
    refreshHeader();
    refreshCurrent();
    refreshTabs();
    refreshList();
}

QWidget *Server::buildHeader()
{
    auto *titleRow = new QWidget;
    auto *row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(tr("Server Locations"));
    title->setFont(theme::poppins(16, QFont::Bold));
    auto *subtitle = new QLabel(tr("Choose your server"));
    subtitle->setStyleSheet(theme::styled(QStringLiteral("color: @muted;")));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    QPushButton *search = roundIconButton(QStringLiteral("search"), tr("Search servers"));
    search->setObjectName(QStringLiteral("searchButton"));
    // Only the catalogue's flag is set; the header changes when isSearchingChanged comes back
    // through followController.
    connect(search, &QPushButton::clicked, this, [this] { m_vpn.catalogue().setIsSearching(true); });
    row->addWidget(search);

    auto *searchRow = new QWidget;
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    m_searchField->setPlaceholderText(tr("Search servers..."));
    m_searchField->setAccessibleName(tr("Search servers"));
    m_searchField->setFixedHeight(46);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 23px; }"));
    FocusFrame::setRadius(*m_searchField, 23);
    m_searchField->addAction(theme::icon(QStringLiteral("search"), QColor(255, 255, 255, 138)),
                             QLineEdit::LeadingPosition);
    // Restores a search that was already in the catalogue when this page was built.
    m_searchField->setText(m_vpn.catalogue().searchInput());
    // textEdited fires for the user's typing but not for setText, so text copied from the
    // catalogue into the field is not written back as a new search.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_vpn.catalogue().setSearchInput(text);
        m_vpn.catalogue().setIsSearching(true);
        m_vpn.catalogue().setSearchText(text);
    });
    searchLayout->addWidget(m_searchField, 1);
    QPushButton *close = roundIconButton(QStringLiteral("close"), tr("Close search"));
    close->setObjectName(QStringLiteral("closeSearchButton"));
    connect(close, &QPushButton::clicked, this, [this] { m_vpn.catalogue().closeSearch(); });
    searchLayout->addWidget(close);

    // The order matters: refreshHeader selects page 0 for the title and page 1 for the search
    // field.
    m_header->addWidget(titleRow);
    m_header->addWidget(searchRow);
    // One height for both pages keeps the content below from moving when search opens; it has to
    // hold the 46-pixel field and the 44-pixel buttons.
    m_header->setFixedHeight(54);
    return m_header;
}

// The list of locations, its delegate and what a tap on a row does.
void Server::setUpList()
{
    m_list->setObjectName(QStringLiteral("serverList"));
    m_list->setModel(m_model);
    // The view may measure one row and reuse that size for the others, so the delegate must give
    // every row the same size.
    m_list->setUniformItemSizes(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_list->setAccessibleName(tr("Server locations"));
    m_list->setAccessibleDescription(tr("Space marks or unmarks the location as a favorite"));
    auto *delegate = new ServerItemDelegate(40, true, m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &ServerItemDelegate::favoriteToggled, this,
            [this](const QModelIndex &index) { toggleFavoriteAt(index.row()); });
    // A tap on the favourite toggle does not also select the location.
    connect(m_list, &QListView::clicked, this, [this, delegate](const QModelIndex &index) {
        if (!delegate->takeToggleClick())
            selectLocation(index.row());
    });
    // Covers keyboard use: Enter on the current row selects that location without a mouse click.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { selectLocation(index.row()); });
    // The filter sits on the list itself, since that is the widget that holds the focus and
    // receives the key presses.
    m_list->installEventFilter(this);
}

bool Server::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Space with a current row is taken; Space with a modifier goes on to the
        // list. Returning true keeps the view from also applying its own Space handling, which
        // would act on the selection.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_list->currentIndex().isValid()) {
            toggleFavoriteAt(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The search field, the catalogue, the favourites and the current server
// follow the controller.
void Server::followController()
{
    // The flag decides both which header page is visible and which locations the list takes, so
    // both are refreshed.
    connect(&m_vpn.catalogue(), &ServerCatalogue::isSearchingChanged, this, [this] {
        refreshHeader();
        refreshList();
    });
    connect(&m_vpn.catalogue(), &ServerCatalogue::searchInputChanged, this, [this] {
        // Typing changes the catalogue, which signals back here with the same text. Skipping the
        // equal case matters because setText would move the cursor to the end while the user edits
        // in the middle.
        if (m_searchField->text() != m_vpn.catalogue().searchInput())
            m_searchField->setText(m_vpn.catalogue().searchInput());
    });
    connect(&m_vpn.catalogue(), &ServerCatalogue::filteredServersChanged, this, &Server::refreshList);
    // The selected index points into this list, so a new list can change the current card as well
    // as the rows.
    connect(&m_vpn.catalogue(), &ServerCatalogue::serverResponseChanged, this, [this] {
        refreshCurrent();
        refreshList();
    });
    connect(&m_vpn.catalogue(), &ServerCatalogue::favoriteServersChanged, this, [this] {
        // The model needs the new favourites on either tab, but the set of rows depends on them
        // only on the favourites tab.
        m_model->setFavorites(m_vpn.catalogue().favoriteServers());
        if (m_selectedTab == 1)
            refreshList();
    });
    // The braced list works only while both signals have the same member function type; a signal
    // with other parameters needs its own connect.
    for (auto signal : {&Vpncontroller::selectedServerIndexChanged, &Vpncontroller::selectedSubServerIndexChanged})
        connect(&m_vpn, signal, this, &Server::refreshCurrent);
    connect(&m_vpn.connection(), &Connection::connectionStatusChanged, this, &Server::refreshCurrent);
}

QWidget *Server::buildCurrentCard()
{
    m_current = new CurrentServerCard({.fill = theme::styled(QStringLiteral("@surface")),
                                       .imageSize = 40,
                                       .placePointSize = 10,
                                       .badgeName = QStringLiteral("statusBadge"),
                                       .nameName = QStringLiteral("currentName"),
                                       .placeName = QStringLiteral("currentPlace")});
    return m_current;
}

QWidget *Server::_buildTabButton(const QString &label, int index)
{
    auto *pill = new QPushButton(label);
    pill->setObjectName(index == 0 ? QStringLiteral("allServersTab") : QStringLiteral("favoritesTab"));
    pill->setAccessibleName(label);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setFocusPolicy(Qt::TabFocus);
    pill->setFixedHeight(40);
    FocusFrame::setRadius(*pill, 20);
    pill->setCheckable(true);
    // The selected tab decides which pill is checked. toggled, not clicked:
    // a screen reader's toggle action checks a pill without a click.
    connect(pill, &QPushButton::toggled, this, [this, index](bool checked) {
        // Also ends the recursion, as setChecked in refreshTabs emits toggled too. With tab 0
        // selected, pressing pill 1 calls setSelectedTab(1), which unchecks pill 0; its handler
        // sees false == (0 == 1) and returns. Pressing the selected pill again unchecks it, which
        // disagrees with m_selectedTab, so refreshTabs checks it again.
        if (checked == (index == m_selectedTab))
            return;
        if (checked)
            setSelectedTab(index);
        else
            refreshTabs(); // the selected tab stays selected
    });
    // The index is used unchecked and has to be 0 or 1, the size of m_tabs.
    m_tabs[index] = pill;
    return pill;
}

void Server::setSelectedTab(int tab)
{
    // Has to be set before refreshTabs, since the toggled handlers compare the pills with it.
    m_selectedTab = tab;
    refreshTabs();
    refreshList();
}

void Server::refreshHeader()
{
    m_header->setCurrentIndex(m_vpn.catalogue().isSearching() ? 1 : 0);
    // Focus is taken only on a visible page, so a search already active during construction does
    // not pull the focus here.
    if (m_vpn.catalogue().isSearching() && isVisible())
        m_searchField->setFocus();
}

void Server::refreshCurrent()
{
    const Badge badge = badgeFor(m_vpn.connection().connectionStatus());
    QColor tint = badge.color;
    // The badge with black text gets a solid background to stay readable; the others get a faint
    // one, 60 of 255 or about 24 %. The border below stays solid in both cases because name()
    // leaves out the alpha.
    tint.setAlpha(badge.textColor == Qt::black ? 255 : 60);
    m_current->setBadge(badge.text,
                        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px; padding: 2px 10px; color: %3;")
                            .arg(theme::css(tint), badge.color.name(), badge.textColor.name()));

    const MainServerList &servers = m_vpn.catalogue().serverResponse().servers;
    const int index = m_vpn.selectedServerIndex();
    // Covers no selection as well as an index left over from a longer list. With an empty list,
    // index 0 already fails, as 0 >= 0.
    if (index < 0 || index >= servers.size()) {
        m_current->setLocation(QString(), tr("Select Server"), tr("Select Server")); // the globe
        return;
    }
    const MainServer &location = *servers.at(index);
    // The sub-location is checked separately: index 2 in a location with two of them keeps the
    // location's name and image but shows the placeholder for the place. The test for a negative
    // value must come before the cast to size_t.
    const int sub = m_vpn.selectedSubServerIndex();
    m_current->setLocation(location.image, location.name,
                           sub >= 0 && sub < int(location.subServers.size())
                               ? location.subServers.at(size_t(sub)).displayName()
                               : ServerListModel::noPlaceText());
}

void Server::refreshTabs()
{
    for (int index = 0; index < 2; ++index) {
        const bool on = index == m_selectedTab;
        // Emits toggled when the state changes; the handler ignores it because the new state
        // already agrees with m_selectedTab.
        m_tabs[index]->setChecked(on);
        const QString look = on ? theme::styled(QStringLiteral("QPushButton { background: @accent; color: white; border: none; border-radius: 20px; }"))
                                : theme::styled(QStringLiteral("QPushButton { background: @surface; color: @muted; border: none; border-radius: 20px; }"));
        m_tabs[index]->setStyleSheet(look + theme::disabledButtonRule(true));
        m_tabs[index]->setFont(theme::poppins(10, on ? QFont::DemiBold : QFont::Normal));
    }
    m_listTitle->setText(m_selectedTab == 1 ? tr("Favorite Servers") : tr("All Servers"));
}

void Server::refreshList()
{
    // The favourites tab comes first, so a running search does not filter it; the search results
    // appear only under all servers.
    if (m_selectedTab == 1)
        m_model->setLocations(m_vpn.catalogue().favoriteServers());
    else if (m_vpn.catalogue().isSearching())
        m_model->setLocations(m_vpn.catalogue().filteredServers());
    else
        m_model->setLocations(m_vpn.catalogue().serverResponse().servers);
    // Has to follow setLocations, as it counts the new rows. Zero rows bring up the message only
    // for a search on tab 0; an empty favourites tab or an empty catalogue shows the empty list
    // instead.
    const bool nothingFound = m_selectedTab == 0 && m_vpn.catalogue().isSearching() && m_model->rowCount() == 0;
    m_list->setVisible(!nothingFound);
    m_noMatch->setVisible(nothingFound);
}

void Server::selectLocation(int row)
{
    // The row counts within the rows now shown, so it is turned into an id before it leaves this
    // page: row 0 of the favourites can be a different position in the full catalogue. A row
    // without a location does nothing.
    if (const MainServerPtr picked = m_model->location(row))
        m_vpn.chooseLocation(picked->id);
}

void Server::toggleFavoriteAt(int row)
{
    // Nothing is redrawn here; the change comes back through favoriteServersChanged, which on the
    // favourites tab also rebuilds the rows.
    if (const MainServerPtr location = m_model->location(row))
        m_vpn.catalogue().toggleFavorite(location);
}
