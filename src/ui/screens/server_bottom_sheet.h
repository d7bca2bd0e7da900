#pragma once

#include "models/server_model.h"

#include <QWidget>

class ModalOverlay;
class QListView;
class ServerListModel;

// The report's location sheet: 70 % of the window from the bottom, a drag
// handle, "Select Server", a close button and every catalogue location.
class ServerBottomSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ServerBottomSheet(const MainServerList &locations, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    ServerListModel *model() const { return m_model; }

signals:
    void picked(const MainServerPtr &location);
    void closeRequested();

private:
    QListView *m_list;
    ServerListModel *m_model;
};
