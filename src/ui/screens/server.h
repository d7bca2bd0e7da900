#pragma once

#include <QWidget>

class CurrentServerCard;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ServerListModel;
class Vpncontroller;

// The second tab: the current location and status, all locations or the
// favourites, search by name or city, favourite toggles and the choice of location.
class Server : public QWidget
{
    Q_OBJECT
public:
    explicit Server(Vpncontroller &vpn, QWidget *parent = nullptr);

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QListView *list() const { return m_list; }
    ServerListModel *model() const { return m_model; }
    QLineEdit *searchField() const { return m_searchField; }

    // A tap on a card: the catalogue location with the same id, else the
    // server list itself.
    void selectLocation(int row);
    void toggleFavoriteAt(int row);

protected:
    // Space on a row toggles its favourite, as a tap on the star does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildCurrentCard();
    void setUpList();
    void followController();
    QWidget *_buildTabButton(const QString &label, int index);
    void refreshHeader();
    void refreshCurrent();
    void refreshTabs();
    void refreshList();

    Vpncontroller &m_vpn;
    int m_selectedTab = 0;
    QStackedWidget *m_header;
    QLineEdit *m_searchField;
    CurrentServerCard *m_current = nullptr;
    QPushButton *m_tabs[2];
    QLabel *m_listTitle;
    QListView *m_list;
    QLabel *m_noMatch;
    ServerListModel *m_model;
};
