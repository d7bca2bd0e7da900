#pragma once

#include <QWidget>

class QPushButton;

// The bar of pushed screens: a circular back button (one back step with the
// navigation service) and the screen's title.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(const QString &title, QWidget *parent = nullptr);

    QPushButton *backButton() const { return m_back; }

private:
    QPushButton *m_back;
};
