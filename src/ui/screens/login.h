#pragma once

#include <QWidget>

class AuthController;
class CustomButton;
class CustomTextfield;
class CustomTextfiled1;
class QCheckBox;

// Sign in with e-mail and password; the ways to sign-up and recovery.
class Login : public QWidget
{
    Q_OBJECT
public:
    explicit Login(AuthController &auth, QWidget *parent = nullptr);

    bool rememberMe() const { return m_rememberMe; }
    CustomTextfield *emailField() const { return m_email; }
    CustomTextfiled1 *passwordField() const { return m_password; }
    CustomButton *loginButton() const { return m_button; }
    QCheckBox *rememberBox() const { return m_remember; }

private:
    bool m_rememberMe = false; // not stored and not used by the login
    CustomTextfield *m_email;
    CustomTextfiled1 *m_password;
    QCheckBox *m_remember;
    CustomButton *m_button;
};
