/*
 * Shows the policy points in a scrolling box and lets the user go on only while the agreement box
 * is ticked. Ticking sets m_isAgreed, which drives the button; pressing the button starts a
 * coroutine that saves the consent and opens the login screen once the save has gone through. A
 * failed save leaves the screen in place and shows a message. The saved value is the one
 * Splash::nextScreen reads at the next start, so both must agree on its key and type.
 */
#include "ui/screens/user_consent_screen.h"

#include "ui/focus_frame.h"
#include "core/detached.h"
#include "core/navigation.h"
#include "core/notifications.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "ui/language.h"
#include "ui/theme.h"
#include "ui/widgets/bullet_list.h"
#include "ui/widgets/discard.h"
#include "ui/widgets/labels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Comes back without a parent: the layout it is added to gives it one. The scroll area in turn
// owns the list from setWidget() on.
QWidget *pointsBox(const QStringList &points)
{
    auto *list = new BulletList(points, theme::poppins(9.5), theme::accent,
                                {.margin = 16, .betweenLines = 14, .afterBullet = 10});
    // One sheet for the lines, parsed once instead of once for each label.
    list->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,210); }"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("consentPoints"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    // A stop of its own: the policy scrolls with the keys.
    FocusFrame::setRadius(*scroll, 14);
    // The selector by object name keeps the fill and border to the scroll area; a bare rule would
    // reach the labels inside as well. Alpha runs from 0 to 255, so 18 is a tint of about 7 %. The
    // radius of 14 matches the focus frame's above.
    scroll->setStyleSheet(QStringLiteral("#consentPoints { background: rgba(255,59,48,18); border: 1px solid rgba(255,59,48,60); border-radius: 14px; }"));
    return scroll;
}
} // namespace

const QStringList &UserConsentScreen::consentPoints()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The points do not go through tr(), unlike the other texts of the screen.
    static const QStringList points = {
        QStringLiteral("By using Brontavia VPN, you agree not to engage in any illegal activities."),
        QStringLiteral("Brontavia VPN follows a strict No-Log Policy. We do not track, store, or share your browsing history, personal data, or online activities."),
        QStringLiteral("Brontavia VPN collects limited non-personal data (such as device type, app version, and connection timestamps) to improve performance, ensure stability, and enhance user experience."),
        QStringLiteral("No personal or sensitive data is collected or shared. All data collected is anonymized and used only for app functionality improvements."),
        QStringLiteral("By continuing, you consent to the collection and use of this non-personal information as described."),
        QStringLiteral("You must be of legal age to use VPN services, as per the laws of your country."),
        QStringLiteral("Brontavia is provided \"as-is\" without warranties, and we are not liable for any damages arising from the use of the service."),
        QStringLiteral("Brontavia may suspend or terminate access for any misuse or violation of these terms."),
        QStringLiteral("By proceeding, you consent to the use of your Email ID – account & subscription management, User Name - display as profile name, and Subscription Plan - managing membership."),
    };
    return points;
}

UserConsentScreen::UserConsentScreen(Store &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_box(new QCheckBox), m_continue(new QPushButton(tr("Continue")))
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 24, 20, 20);
    layout->setSpacing(12);
    auto *logo = new QLabel;
    logo->setPixmap(theme::picture(QStringLiteral(":/assets/brontavia_logo.png"), QSize(90, 100)));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(tr("Brontavia logo"));
    layout->addWidget(logo);
    auto *title = makeWrappedLabel(tr("User Consent"), theme::poppins(18, QFont::Bold), QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *intro = makeWrappedLabel(tr("Please read and accept our User Consent Policy to continue."), theme::poppins(10),
                          theme::styled(QStringLiteral("color: @softText;")));
    intro->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);
    layout->addWidget(pointsBox(consentPoints()), 1);
    // The policy is the service's, in English only.
    if (!language::speaksEnglish()) {
        auto *english = makeWrappedLabel(tr("The policy is in English only."), theme::poppins(9),
                                         theme::styled(QStringLiteral("color: @softText;")));
        english->setObjectName(QStringLiteral("englishOnly"));
        layout->addWidget(english);
    }

    // Only the box toggles; the sentence beside it is text.
    auto *agreement = new QHBoxLayout;
    const QString sentence = tr("I agree to the User Consent Policy and acknowledge that I have read and understood it.");
    // The check box has no text, so a screen reader would have nothing to read out for it without
    // this name.
    m_box->setAccessibleName(sentence);
    FocusFrame::setRadius(*m_box, 4); // the box alone, with no text of its own
    agreement->addWidget(m_box, 0, Qt::AlignTop);
    agreement->addWidget(makeWrappedLabel(sentence, theme::poppins(9), QStringLiteral("color: rgba(255,255,255,200);")), 1);
    layout->addLayout(agreement);

    // The application's style sheet picks its filled button by this property. It is set before the
    // button is first shown, because a style sheet does not follow a later change of a property by
    // itself.
    m_continue->setProperty("raised", true);
    m_continue->setAccessibleName(tr("Continue"));
    m_continue->setEnabled(false);
    m_continue->setDefault(true);
    layout->addWidget(m_continue);

    // Clearing the box disables the button again, so the button is enabled exactly while
    // m_isAgreed is true.
    connect(m_box, &QCheckBox::toggled, this, [this](bool checked) {
        m_isAgreed = checked;
        m_continue->setEnabled(m_isAgreed);
    });
    connect(m_continue, &QPushButton::clicked, this, [this] { detached(this, &UserConsentScreen::onContinue); });

    // Consent given before: straight on to the login screen (after the
    // construction, so that the navigator is not re-entered).
    if (checkPreviousConsent()) {
        // With this screen as the timer's context, the call is dropped if the screen is destroyed
        // before the event loop gets to it.
        QTimer::singleShot(0, this, [] { navigator().replace(QStringLiteral("Login")); });
    }
}

// The same strict test as in Splash::nextScreen: a value of another type counts as no consent. If
// this one accepted more, the splash could send a user here only for the screen to move on by
// itself.
bool UserConsentScreen::checkPreviousConsent() const
{
    const Json consent = m_store.read(QString(keys::userConsent));
    return consent.is_boolean() && consent.get<bool>();
}

QCoro::Task<void> UserConsentScreen::onContinue()
{
    if (!m_isAgreed)
        co_return;
    // Taken before the save suspends the coroutine: the screen may be gone when it resumes, and
    // only a pointer kept in the coroutine's own frame can tell.
    QPointer<UserConsentScreen> self(this);
    Store &store = m_store;
    co_await store.write(QString(keys::userConsent), true);
    if (!stillPlaced(self))
        co_return;
    // An empty text means that the save succeeded. Otherwise the screen stays with its box still
    // ticked, so the user can press the button again after reading the message.
    const QString failure = store.lastSaveError();
    if (failure.isEmpty()) {
        navigator().replace(QStringLiteral("Login"));
        co_return;
    }
    PlainMessage message;
    message.title = tr("Error");
    message.message = tr("Failed to save consent: %1").arg(failure);
    message.kind = MessageKind::error;
    navigator().showPlainMessage(message);
}
