/*
 * Builds the logout, account deletion and language dialogs of the settings screen and opens them
 * over an anchor widget. Each show function assembles a card or dialog widget, hands it to
 * ModalOverlay::open, wires the buttons to the overlay and returns that overlay to its caller.
 * Logout and deletion are started as detached tasks on the AuthController, while a language choice
 * goes straight to the store. The order of closing and acting matters and differs: logout leaves
 * the overlay open, whereas deletion and language choice close it before they act.
 */
#include "ui/screens/settings_dialogs.h"

#include "ui/focus_frame.h"
#include "core/detached.h"
#include "controller/auth_controller.h"
#include "ui/language.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The quiet button used for Cancel. Tab focus keeps it reachable from the keyboard, while a mouse
// click does not move focus to it. The focus frame is given its own radius, separately from the
// style sheet.
QPushButton *textButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    FocusFrame::setRadius(*button, 10);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: rgba(255,255,255,200); padding: 8px 16px; }")
                          + theme::disabledButtonRule(false));
    return button;
}

// Resolved once during static initialisation and shared by the logout and delete buttons. The
// :disabled rule matters for the delete button, which starts disabled; without it, the button
// would keep its accent colour while it cannot be pressed.
const QString redButtonStyle = theme::styled(QStringLiteral("QPushButton { background: @accent; color: white; border: none; border-radius: 10px; padding: 8px 16px; }"
    "QPushButton:disabled { background: rgba(255,255,255,30); color: rgba(255,255,255,90); }"));

} // namespace

// Cancel dismisses the overlay; Logout starts the controller's task and leaves the overlay alone.
// The returned overlay is already open.
ModalOverlay *showLogoutDialog(QWidget *anchor, AuthController &auth)
{
    QFrame *dialog = makeCard(QStringLiteral("logoutDialog"), theme::styled(QStringLiteral("@surface")), 18);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(12);
    layout->addWidget(makeLabel(QObject::tr("Log Out"), theme::poppins(15, QFont::Bold)));
    layout->addWidget(makeWrappedLabel(QObject::tr("Are you sure you want to log out? By logging out your VPN will be disconnected"),
                              theme::poppins(10), theme::styled(QStringLiteral("color: @softText;"))));
    auto *buttons = new QHBoxLayout;
    // The stretch comes first in the row and pushes both buttons to the trailing edge.
    buttons->addStretch();
    QPushButton *cancel = textButton(QObject::tr("Cancel"));
    auto *logout = new QPushButton(QObject::tr("Logout"));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setAccessibleName(logout->text());
    logout->setStyleSheet(redButtonStyle);
    logout->setFont(theme::poppins(10, QFont::DemiBold));
    logout->setFocusPolicy(Qt::TabFocus);
    FocusFrame::setRadius(*logout, 10);
    logout->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(logout);
    layout->addLayout(buttons);
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::Centre, true);
    // The overlay is the receiver here and the context object of the logout handler, so both
    // connections end when it is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, overlay, &ModalOverlay::dismiss);
    // Not closed first: logout replaces every screen, and the dialog goes
    // with the screen that opened it.
    QObject::connect(logout, &QPushButton::clicked, overlay, [&auth] { detached(&auth, &AuthController::logout); });
    return overlay;
}

// The dialog knows nothing of the overlay around it: it emits closeRequested and leaves the
// closing to whoever shows it. Both the delete button and Return in the text field lead to
// onDelete(), which checks the confirmation itself.
_DeleteAccountDialog::_DeleteAccountDialog(AuthController &auth, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_confirmText(new QLineEdit), m_delete(new QPushButton(tr("Delete Account")))
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the surface colour and the rounded corners would be missing. The #deleteAccountDialog
    // selector keeps that background off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::styled(QStringLiteral("#deleteAccountDialog { background: @surface; border-radius: 18px; }")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(12);
    layout->addWidget(makeLabel(tr("Delete Account"), theme::poppins(15, QFont::Bold)));
    layout->addWidget(makeWrappedLabel(tr("Are you sure you want to permanently delete your account? This action cannot be undone."),
                              theme::poppins(10), theme::styled(QStringLiteral("color: @softText;"))));
    const QString caption = tr("Type \"DELETE\" to confirm:");
    layout->addWidget(makeWrappedLabel(caption, theme::poppins(9.5, QFont::DemiBold)));
    m_confirmText->setPlaceholderText(tr("Type \"DELETE\""));
    m_confirmText->setAccessibleName(caption);
    m_confirmText->setFixedHeight(44);
    layout->addWidget(m_confirmText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = textButton(tr("Cancel"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setAccessibleName(m_delete->text());
    m_delete->setStyleSheet(redButtonStyle);
    m_delete->setFont(theme::poppins(10, QFont::DemiBold));
    m_delete->setFocusPolicy(Qt::TabFocus);
    FocusFrame::setRadius(*m_delete, 10);
    // textChanged does not fire for a field that simply starts empty, so the button has to be
    // disabled by hand until the first edit.
    m_delete->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    // Checked again on every edit, so removing a letter after a full match disables the button
    // again.
    connect(m_confirmText, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_isConfirmed = confirms(text);
        m_delete->setEnabled(m_isConfirmed);
    });
    connect(m_confirmText, &QLineEdit::returnPressed, this, &_DeleteAccountDialog::onDelete);
    connect(cancel, &QPushButton::clicked, this, &_DeleteAccountDialog::closeRequested);
    connect(m_delete, &QPushButton::clicked, this, &_DeleteAccountDialog::onDelete);
}

// Surrounding spaces are ignored but case is not: " DELETE " passes, while "delete" and "DELETE
// it" fail. The word is compared untranslated, so a translated caption must still tell the user to
// type DELETE.
bool _DeleteAccountDialog::confirms(const QString &text)
{
    return text.trimmed() == QLatin1String("DELETE");
}

void _DeleteAccountDialog::onDelete()
{
    // Needed because Return in the text field arrives here even while the delete button is
    // disabled.
    if (!m_isConfirmed)
        return;
    // The text and the controller reference are copied into locals before the signal, because
    // closing may take the dialog and its members away. After the emit, nothing here touches a
    // member. The text is trimmed as in confirms(), so the request carries exactly DELETE.
    const QString confirmation = m_confirmText->text().trimmed();
    AuthController &auth = m_auth;
    emit closeRequested(); // the dialog goes first; the request runs after it
    detached(&auth, &AuthController::deleteUser, confirmation);
}

// Cancel and a confirmed deletion both emit closeRequested, so this one connection closes the
// overlay in either case.
ModalOverlay *showDeleteAccountDialog(QWidget *anchor, AuthController &auth)
{
    auto *dialog = new _DeleteAccountDialog(auth);
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::Centre, false);
    QObject::connect(dialog, &_DeleteAccountDialog::closeRequested, overlay, &ModalOverlay::dismiss);
    return overlay;
}

// Shows one row per language and marks the stored one. A click applies the language at once; there
// is no separate confirm button.
ModalOverlay *showLanguageDialog(QWidget *anchor, Store &store)
{
    QFrame *dialog = makeCard(QStringLiteral("languageDialog"), theme::styled(QStringLiteral("@surface")), 18);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(4);
    layout->addWidget(makeLabel(QObject::tr("Language"), theme::poppins(15, QFont::Bold)));
    layout->addSpacing(8);
    const QString stored = language::storedChoice(store);
    // Pairs are collected first because the click handlers need the overlay, which does not exist
    // until the finished card has been opened.
    QList<QPair<QPushButton *, QString>> options;
    for (const language::Choice &choice : language::choices()) {
        auto *option = new QPushButton(choice.name);
        // An empty code would leave a bare "language_" as the name, so that row is called
        // "language_system"; a code such as "de" gives "language_de".
        option->setObjectName(QStringLiteral("language_") + (choice.code.isEmpty() ? QStringLiteral("system") : choice.code));
        option->setAccessibleName(choice.name);
        option->setCheckable(true);
        // Compared with the stored choice, not with the language now in use. With nothing stored,
        // the row with the empty code is marked, even though some actual language is being
        // displayed.
        option->setChecked(choice.code == stored);
        option->setFocusPolicy(Qt::TabFocus);
        option->setCursor(Qt::PointingHandCursor);
        option->setFont(theme::poppins(10.5, choice.code == stored ? QFont::DemiBold : QFont::Normal));
        // The tick's place is kept on every row, so the names line up.
        option->setIcon(theme::icon(QStringLiteral("check_circle"), choice.code == stored ? theme::accent : Qt::transparent));
        option->setStyleSheet(theme::styled(QStringLiteral(
            "QPushButton { background: transparent; border: none; border-radius: 10px; color: white;"
            " padding: 10px 12px; text-align: left; }"
            "QPushButton:hover { background: rgba(255,255,255,12); }")));
        FocusFrame::setRadius(*option, 10);
        layout->addWidget(option);
        options.append({option, choice.code});
    }
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::Centre, true);
    for (const auto &[option, code] : options) {
        // The code is copied into the handler because the options list is local and gone by the
        // time of a click. The store is held by reference and must outlive the overlay.
        QObject::connect(option, &QPushButton::clicked, overlay, [overlay, &store, code = code] {
            // Closed first: the new language draws every screen anew.
            overlay->dismiss();
            language::choose(store, code);
        });
    }
    return overlay;
}
