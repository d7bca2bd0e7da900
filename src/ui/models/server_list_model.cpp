/*
 * Serves a flat list of locations to a view, with the favourites kept beside it as a set of ids.
 * The two are set independently: the ids survive a change of list, so data() can tell a favourite
 * in whichever list is shown. Rows are announced as changed when their picture arrives or the set
 * of favourites differs.
 */
#include "ui/models/server_list_model.h"

#include "ui/widgets/image_loader.h"

ServerListModel::ServerListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, [this](const QString &url) {
        // Goes through the whole list without stopping at a match, since several locations may
        // share one picture.
        for (int row = 0; row < m_locations.size(); ++row) {
            if (m_locations.at(row)->image == url) {
                const QModelIndex changed = index(row);
                emit dataChanged(changed, changed, {ImageRole});
            }
        }
    });
}

QString ServerListModel::noPlaceText()
{
    return tr("No Location");
}

void ServerListModel::setLocations(const MainServerList &locations)
{
    beginResetModel();
    m_locations = locations;
    endResetModel();
}

void ServerListModel::setFavorites(const MainServerList &favorites)
{
    QSet<qint64> ids;
    for (const MainServerPtr &favorite : favorites)
        ids.insert(favorite->id);
    // Sets are compared, so the same favourites in another order, or listed twice, repaint
    // nothing.
    if (ids == m_favoriteIds)
        return;
    m_favoriteIds = std::move(ids);
    // An empty list has no first or last row to name in the signal.
    if (!m_locations.isEmpty())
        emit dataChanged(index(0), index(int(m_locations.size()) - 1), {FavoriteRole, Qt::AccessibleDescriptionRole});
}

MainServerPtr ServerListModel::location(int row) const
{
    return row >= 0 && row < m_locations.size() ? m_locations.at(row) : nullptr;
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_locations.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which location() answers null, and the view gets an empty
    // value.
    const MainServerPtr server = location(index.row());
    if (!server)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
        return server->name;
    case PlaceRole:
        return server->subServers.empty() ? noPlaceText() : server->subServers.front().displayName();
    case ImageRole:
        return server->image;
    case FavoriteRole:
        return m_favoriteIds.contains(server->id);
    case Qt::AccessibleDescriptionRole: // the filled star, for a screen reader
        return m_favoriteIds.contains(server->id) ? tr("Favorite") : QString();
    case LocationRole:
        return QVariant::fromValue(server);
    default:
        return {};
    }
}
