/*
 * Builds the sign-up form and ties it to the AuthController, which holds what is typed. User name
 * and e-mail are bound through a getter, a setter and a change signal, while the password field is
 * given the controller itself. The button and the Return key in the three fields all start the
 * same registration. The form does not check the input itself.
 */
#include "ui/screens/signup.h"

#include "core/detached.h"
#include "controller/auth_controller.h"
#include "core/navigation.h"
#include "ui/screens/auth_page.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/custom_textfield.h"
#include "ui/widgets/text_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Signup::Signup(AuthController &auth, QWidget *parent)
    : QWidget(parent),
      m_username(new CustomTextfield(tr("username"), tr("Enter your username"), QStringLiteral("person"))),
      m_email(new CustomTextfield(tr("Email"), tr("Enter your email"), QStringLiteral("email"))),
      m_button(new CustomButton(tr("Sign Up"), auth))
{
    QVBoxLayout *column = makeAuthColumn(this);
    column->addWidget(authHeading(tr("Sign Up")));
    column->addWidget(authLine(tr("Create an account to continue! ")));
    bindText(m_username->input(), &auth, &AuthController::usernameText, &AuthController::setUsernameText,
             &AuthController::usernameTextChanged);
    bindText(m_email->input(), &auth, &AuthController::emailText, &AuthController::setEmailText,
             &AuthController::emailTextChanged);
    column->addWidget(m_username);
    column->addWidget(m_email);
    // Kept only as a local, since after construction nothing here needs it; its input is used
    // below for the Return key.
    auto *password = new CustomTextfiled1(auth);
    column->addWidget(password);
    auto *note = new QLabel(tr("Password must be at least 8 character, uppercase,lowercase, and\nunique code like #%!"));
    note->setStyleSheet(QStringLiteral("color: rgba(255,255,255,138); font-size: 8pt; padding: 0 25px;"));
    column->addWidget(note);

    column->addWidget(withSideMargins(m_button, 25));
    // Captures just the controller, so one copy can serve the button and each field. It passes no
    // arguments, because the name and the e-mail reach the controller through the bindings above.
    auto submit = [&auth] { detached(&auth, &AuthController::registerUser); };
    connect(m_button, &QPushButton::clicked, this, submit);
    for (QLineEdit *input : {m_username->input(), m_email->input(), password->input()})
        connect(input, &QLineEdit::returnPressed, this, submit);

    auto *signInRow = new QHBoxLayout;
    signInRow->addStretch();
    signInRow->addWidget(new QLabel(tr("Don't have an account?")));
    QPushButton *signIn = accentLink(tr("Sign In"));
    // A new login screen on top; it does not go back.
    connect(signIn, &QPushButton::clicked, this, [] { navigator().push(QStringLiteral("Login")); });
    signInRow->addWidget(signIn);
    signInRow->addStretch();
    column->addLayout(signInRow);
    column->addStretch();
}
