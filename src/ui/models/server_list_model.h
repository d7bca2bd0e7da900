#pragma once

#include "models/server_model.h"

#include <QAbstractListModel>
#include <QSet>

// A list of locations for a list view: the catalogue, the search result or
// the favourites. Knows which ids are favourites so that rows can show the
// toggle, and repaints a row when its picture arrives.
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        LocationRole = Qt::UserRole + 1, // QVariant holding a MainServerPtr
        NameRole,
        PlaceRole, // displayName of the first sub-location
        ImageRole,
        FavoriteRole,
    };

    explicit ServerListModel(QObject *parent = nullptr);

    void setLocations(const MainServerList &locations);
    void setFavorites(const MainServerList &favorites);
    MainServerPtr location(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // What a row says under the name when the location has no sub-location.
    static QString noPlaceText();

private:
    MainServerList m_locations;
    QSet<qint64> m_favoriteIds;
};

Q_DECLARE_METATYPE(MainServerPtr)
