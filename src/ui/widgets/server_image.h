#pragma once

#include <QString>
#include <QWidget>

class QPainter;
class Spinner;

// The round picture of a location: the picture scaled to cover the circle
// and cropped to it; a grey circle with a spinner while it loads; the same
// circle with a white globe when it cannot be loaded.
class ServerImage : public QWidget
{
    Q_OBJECT
public:
    ServerImage(const QString &url, int diameter, QWidget *parent = nullptr);

    QString url() const { return m_url; }
    bool isLoading() const;
    bool showsGlobe() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void follow();

    QString m_url;
    Spinner *m_spinner;
};

namespace ImageUtils {
ServerImage *serverImageWidget(const QString &url, int diameter = 36, QWidget *parent = nullptr);

// For list delegates: draws the circle for the address in its current state
// (the loading circle is plain grey; the list repaints on completion).
void paintServerImage(QPainter &painter, const QRect &box, const QString &url);
// The grey circle with the globe.
void paintGlobe(QPainter &painter, const QRect &box);
} // namespace ImageUtils
