/*
 * Lays out the feedback form and ties its three inputs to AuthController. bindText gets the
 * getter, setter and change signal of each text, so sendFeedback needs no arguments. The button
 * and Return in either one-line field start the same action.
 */
#include "ui/screens/feedback_screen.h"

#include "core/detached.h"
#include "controller/auth_controller.h"
#include "ui/theme.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/text_binding.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/scroll_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Declarations without a selector, so that each field type can wrap them in its own rule and add a
// :focus rule beside it.
const QString plainField = theme::styled(QStringLiteral("background: @field; border: none; border-radius: 12px; padding: 10px 12px;"));


QLineEdit *singleLine(const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setFixedHeight(48);
    // Here %1 is filled in after styled has run on the outer text; plainField has already been
    // through styled on its own.
    edit->setStyleSheet(theme::styled(QStringLiteral("QLineEdit { %1 } QLineEdit:focus { border: 1px solid @accent; }")).arg(plainField));
    return edit;
}
} // namespace

FeedbackScreen::FeedbackScreen(AuthController &auth, QWidget *parent)
    : QWidget(parent), m_email(singleLine(tr("Email"))), m_subject(singleLine(tr("Subject"))),
      m_message(new QPlainTextEdit), m_submit(new CustomButton1(auth))
{
    // CustomButton1's 15 px side margins are the column's own.
    QVBoxLayout *column = makeScrollColumn(this, tr("Feedback"), QMargins(15, 12, 15, 20), 10);

    bindText(m_email, &auth, &AuthController::emailText, &AuthController::setEmailText, &AuthController::emailTextChanged);
    bindText(m_subject, &auth, &AuthController::subjectText, &AuthController::setSubjectText,
             &AuthController::subjectTextChanged);
    m_message->setPlaceholderText(tr("Message"));
    m_message->setAccessibleName(tr("Message"));
    // Tab would otherwise type a tab character instead of moving on to the button.
    m_message->setTabChangesFocus(true);
    m_message->setStyleSheet(theme::styled(QStringLiteral("QPlainTextEdit { %1 } QPlainTextEdit:focus { border: 1px solid @accent; }")).arg(plainField));
    // Up to five visible lines.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 5 + 24);
    bindText(m_message, &auth, &AuthController::messageText, &AuthController::setMessageText,
             &AuthController::messageTextChanged);

    column->addWidget(makeCaption(tr("Email")));
    column->addWidget(m_email);
    column->addWidget(makeCaption(tr("Subject")));
    column->addWidget(m_subject);
    column->addWidget(makeCaption(tr("Message")));
    column->addWidget(m_message);
    column->addSpacing(10);
    column->addWidget(m_submit);
    column->addStretch();
    // Holds the controller by reference, so it has to outlive the screen. The message field is
    // left out below, as Return starts a new line there.
    auto submit = [&auth] { detached(&auth, &AuthController::sendFeedback); };
    connect(m_submit, &QPushButton::clicked, this, submit);
    connect(m_email, &QLineEdit::returnPressed, this, submit);
    connect(m_subject, &QLineEdit::returnPressed, this, submit);
}
