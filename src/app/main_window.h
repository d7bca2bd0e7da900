#pragma once

#include <QWidget>

class QStackedWidget;

// The one fixed 480 × 750 window, titled "Brontavia", centred on its screen.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 750;

    explicit MainWindow(QWidget *parent = nullptr);

    // Shows the window, then gives it keyboard focus.
    void showAndFocus();
    QStackedWidget *pages() const { return m_pages; }

private:
    void centreOnScreen();
    QStackedWidget *m_pages;
};
