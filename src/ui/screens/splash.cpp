/*
 * Shows the brand and a progress bar while the start-up work runs, then hands over to the next
 * screen. The constructor starts two things that run side by side: a timer that fills the bar, and
 * a coroutine that waits for the work and then navigates. Neither waits for the other, so the bar
 * is no measure of the work done. The store is read only at the end, when the next screen is
 * chosen.
 */
#include "ui/screens/splash.h"

#include "core/startup_trace.h"
#include "controller/startup_sequence.h"
#include "core/detached.h"
#include "controller/vpn_controller.h"
#include "core/navigation.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "ui/theme.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/percentage_progress_bar.h"
#include "ui/widgets/wordmark.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
QLabel *centred(const QString &text, const QFont &font, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}
} // namespace

Splash::Splash(Vpncontroller &vpn, QWidget *parent) : QWidget(parent), m_vpn(vpn), m_bar(new PercentageProgressBar)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *logo = new QLabel(this);
    logo->setPixmap(theme::picture(QStringLiteral(":/assets/brontavia_logo.png"), QSize(150, 150)));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(tr("Brontavia logo"));
    layout->addWidget(logo);
    startuptrace::mark("splash logo drawn");
    auto *wordmark = new Wordmark({{QStringLiteral("Brontavia"), theme::accent}, {QStringLiteral(" VPN"), Qt::white}}, this);
    wordmark->setFont(theme::poppins(30, QFont::ExtraBold));
    layout->addWidget(wordmark);
    layout->addWidget(centred(tr("Secure. Fast. Unlimited."), theme::poppins(16), QStringLiteral("#D1D5DB"), this));
    layout->addStretch(1);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    layout->addWidget(centred(tr("Initializing secure connection..."), theme::poppins(13), theme::styled(QStringLiteral("@muted")), this));
    layout->addStretch(1);

    // The main frame opens on Home.
    m_vpn.setTabIndex(0);
    detached(this, &Splash::runSequence);
    startuptrace::mark("start-up sequence started");

    // 0.02 every 50 ms: full after 2.5 s whatever the sequence is doing.
    m_progressTimer.setInterval(50);
    m_progressTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        m_progress += 0.02;
        // Fifty additions of 0.02 can miss 1 by a rounding error; the tolerance still stops the
        // timer at the fiftieth tick, and the value is then set to exactly 1.
        if (m_progress >= 1 - 1e-9) {
            m_progress = 1;
            m_progressTimer.stop();
        }
        m_bar->setValue(m_progress);
    });
    m_progressTimer.start();
}

// Consent is tested before the token, so a signed-in user without it still gets the consent
// screen. Only the boolean true counts, not the string "true". After that a non-empty string token
// leads to Bottomnav, and everything else to Login.
QString Splash::nextScreen(const Store &store)
{
    const Json consent = store.read(QString(keys::userConsent));
    if (!(consent.is_boolean() && consent.get<bool>()))
        return QStringLiteral("UserConsentScreen");
    const Json token = store.read(QString(keys::token));
    const bool signedIn = token.is_string() && !token.get<std::string>().empty();
    return signedIn ? QStringLiteral("Bottomnav") : QStringLiteral("Login");
}

QCoro::Task<void> Splash::runSequence()
{
    // The splash may be destroyed during either wait; the pointer then turns null, and the check
    // below ends the coroutine before it navigates.
    QPointer<Splash> self(this);
    Vpncontroller &vpn = m_vpn;
    co_await runStartupSequence(vpn);
    // The pause begins when the sequence ends: if that took 1 s, the splash would go after about
    // 1.8 s, with the bar near 0.72.
    co_await QCoro::sleepFor(800ms);
    if (!stillPlaced(self))
        co_return;
    navigator().replace(nextScreen(vpn.store()));
}
