#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// Wrapped lines of text, one under the other, each after a bullet. The
// list paints the bullets itself, in the list's own font, in the margin
// beside each line: a line is one label, not a bullet, a label and a row
// layout of its own.
class BulletList : public QWidget
{
    Q_OBJECT
public:
    struct Spacing {
        int margin = 0;      // around the whole list
        int betweenLines = 0;
        int afterBullet = 0; // from the bullet to its line
    };

    BulletList(const QStringList &lines, const QFont &lineFont, const QColor &bulletColour, Spacing spacing,
               QWidget *parent = nullptr);

    const QList<QLabel *> &lines() const { return m_lines; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    static constexpr int bulletFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;
    QSize bulletSize() const;
    void fitToBullet();

    QList<QLabel *> m_lines;
    QColor m_bulletColour;
    Spacing m_spacing;
    QVBoxLayout *m_rows;
};
