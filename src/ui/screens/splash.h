#pragma once

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>

class PercentageProgressBar;
class Store;
class Vpncontroller;

// The first screen: the brand and a progress bar while the start-up
// sequence runs; then the consent screen, the login screen or the main
// frame takes its place, as the store says.
class Splash : public QWidget
{
    Q_OBJECT
public:
    explicit Splash(Vpncontroller &vpn, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    PercentageProgressBar *progressBar() const { return m_bar; }

    // Which screen follows the splash, from the stored consent and token.
    static QString nextScreen(const Store &store);

private:
    QCoro::Task<void> runSequence();

    Vpncontroller &m_vpn;
    PercentageProgressBar *m_bar;
    QTimer m_progressTimer;
    double m_progress = 0;
};
