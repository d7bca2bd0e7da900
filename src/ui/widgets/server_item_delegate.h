#pragma once

#include <QStyledItemDelegate>

#include <utility>

// Paints one location card of a list: the round picture, the name over the
// first sub-location's name, and (when asked) the favourite toggle at the
// right. A press on the toggle is reported as favoriteToggled; the view
// still reports the row as clicked, so the click handler asks
// takeToggleClick() first.
class ServerItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ServerItemDelegate(int imageSize, bool withFavoriteToggle, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the favourite toggle sits inside a row's rectangle.
    static QRect toggleRect(const QRect &row);
    // Whether the click being reported was the toggle's (and forgets it).
    bool takeToggleClick() { return std::exchange(m_toggleClicked, false); }

signals:
    void favoriteToggled(const QModelIndex &index);

private:
    int m_imageSize;
    bool m_withToggle;
    bool m_toggleClicked = false;
};
