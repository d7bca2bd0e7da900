/*
 * Lays out the request for a password reset on the shared sign-in column. The e-mail field is
 * bound to AuthController's emailText, so forgotPassword is called without arguments, from the
 * button or by Return. The link below leaves through the navigator.
 */
#include "ui/screens/forget.h"

#include "core/detached.h"
#include "controller/auth_controller.h"
#include "core/navigation.h"
#include "ui/screens/auth_page.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/custom_textfield.h"
#include "ui/widgets/text_binding.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Forget::Forget(AuthController &auth, QWidget *parent)
    : QWidget(parent), m_email(new CustomTextfield(tr("Email"), tr("Enter your email"), QStringLiteral("email"))),
      m_button(new CustomButton(tr("Submit"), auth))
{
    QVBoxLayout *column = makeAuthColumn(this);
    column->addWidget(authHeading(tr("Forgot Password?")));
    column->addWidget(authLine(tr("Enter your email and we’ll send you a link to reset your password.")));
    // The feedback form binds the same emailText, so both screens work on one text.
    bindText(m_email->input(), &auth, &AuthController::emailText, &AuthController::setEmailText,
             &AuthController::emailTextChanged);
    column->addWidget(m_email);
    column->addWidget(withSideMargins(m_button, 25));
    auto submit = [&auth] { detached(&auth, &AuthController::forgotPassword); };
    connect(m_button, &QPushButton::clicked, this, submit);
    connect(m_email->input(), &QLineEdit::returnPressed, this, submit);
    QPushButton *back = accentLink(tr("Back to Login ? "));
    connect(back, &QPushButton::clicked, this, [] { navigator().back(); });
    // The alignment keeps the link at its own width instead of stretching it across the column.
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch();
}
