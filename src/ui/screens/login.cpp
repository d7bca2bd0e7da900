/*
 * Builds the sign-in page as one column: headings, the two fields, the remember and recovery row,
 * the login button and the sign-up row. The e-mail text is shared with AuthController, and the
 * login call takes no arguments, so nothing is collected from the fields on submit. The links to
 * the other pages push screen names on the navigator.
 */
#include "ui/screens/login.h"

#include "core/detached.h"
#include "controller/auth_controller.h"
#include "core/navigation.h"
#include "ui/screens/auth_page.h"
#include "ui/widgets/custom_button.h"
#include "ui/widgets/custom_textfield.h"
#include "ui/widgets/text_binding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Login::Login(AuthController &auth, QWidget *parent)
    : QWidget(parent),
      m_email(new CustomTextfield(tr("Email"), tr("Enter your email"), QStringLiteral("email"))),
      m_password(new CustomTextfiled1(auth)), m_remember(new QCheckBox(tr("Remember me"))),
      m_button(new CustomButton(tr("Login"), auth))
{
    QVBoxLayout *column = makeAuthColumn(this);
    column->addWidget(authHeading(tr("Welcome Back")));
    column->addWidget(authLine(tr("Enter your email and password to log in ")));
    // Binds the field to the controller's text through its getter, setter and change signal. The
    // password field has no such line because its constructor already received the controller.
    bindText(m_email->input(), &auth, &AuthController::emailText, &AuthController::setEmailText,
             &AuthController::emailTextChanged);
    column->addWidget(m_email);
    column->addWidget(m_password);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(25, 0, 25, 0);
    connect(m_remember, &QCheckBox::toggled, this, [this](bool on) { m_rememberMe = on; });
    row->addWidget(m_remember);
    row->addStretch();
    QPushButton *forgot = accentLink(tr("Forgot Password ?"));
    connect(forgot, &QPushButton::clicked, this, [] { navigator().push(QStringLiteral("Forget")); });
    row->addWidget(forgot);
    column->addLayout(row);

    column->addWidget(withSideMargins(m_button, 25));
    // One handler serves the button and the Return key in both fields, so the three ways to submit
    // can't drift apart. It captures the controller and not this page.
    auto submit = [&auth] { detached(&auth, &AuthController::loginUser); };
    connect(m_button, &QPushButton::clicked, this, submit);
    connect(m_email->input(), &QLineEdit::returnPressed, this, submit);
    connect(m_password->input(), &QLineEdit::returnPressed, this, submit);

    auto *signUpRow = new QHBoxLayout;
    signUpRow->addStretch();
    signUpRow->addWidget(new QLabel(tr("Don't have an account?")));
    QPushButton *signUp = accentLink(tr("Sign Up"));
    connect(signUp, &QPushButton::clicked, this, [] { navigator().push(QStringLiteral("Signup")); });
    signUpRow->addWidget(signUp);
    signUpRow->addStretch();
    column->addLayout(signUpRow);
    column->addStretch();
}
