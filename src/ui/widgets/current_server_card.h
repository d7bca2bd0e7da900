#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The "Current Server" card, on Home and atop the server list: the caption
// and a status badge over the chosen location's picture, name and place.
// Each screen gives its look (Home draws it translucent over its glow) and
// the names its labels answer to.
class CurrentServerCard : public QFrame
{
    Q_OBJECT
public:
    struct Look {
        QString fill;            // a style-sheet colour
        int imageSize = 40;
        qreal placePointSize = 10;
        QString badgeName;       // object names of the three labels
        QString nameName;
        QString placeName;
    };

    explicit CurrentServerCard(const Look &look, QWidget *parent = nullptr);

    void setBadge(const QString &text, const QString &styleSheet);
    // image: the picture's address; "" draws the globe.
    void setLocation(const QString &image, const QString &name, const QString &place);

private:
    int m_imageSize;
    QLabel *m_badge;
    QWidget *m_imageHost;
    QLabel *m_name;
    QLabel *m_place;
};
