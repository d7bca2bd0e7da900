#pragma once

#include <QWidget>

#include <functional>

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

    // Asked when the user closes the window: true keeps the client running
    // with the window hidden (in the tray).
    void setKeepRunningOnClose(std::function<bool()> keepRunning) { m_keepRunning = std::move(keepRunning); }

protected:
    void closeEvent(QCloseEvent *event) override;
    // Tab in reading order, whatever order the screens were built in.
    bool focusNextPrevChild(bool next) override;

private:
    void centreOnScreen();
    QStackedWidget *m_pages;
    std::function<bool()> m_keepRunning;
};
