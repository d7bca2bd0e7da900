#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

// One row of the settings screen: a 40 × 40 soft square with the tinted
// icon, the title over the subtitle, and a forward arrow (or a switch put in
// its place). Pressing the card runs its action.
class SettingsTile : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsTile(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);

    // Replaces the arrow by a control of its own; the card then does nothing when pressed.
    void setTrailing(QWidget *control);
    // The line under the title, shown and told to screen readers.
    void setSubtitle(const QString &subtitle);

    QSize sizeHint() const override { return {400, 72}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_arrow;
    QLabel *m_subtitle = nullptr;
};
