/*
 * Declares the sign-up form, which builds itself from an AuthController on construction and hands
 * out the name field, the e-mail field and the button, but not the password field.
 */
#pragma once

#include <QWidget>

class AuthController;
class CustomButton;
class CustomTextfield;

// Create an account: user name, e-mail and password.
class Signup : public QWidget
{
    Q_OBJECT
public:
    explicit Signup(AuthController &auth, QWidget *parent = nullptr);

    CustomTextfield *usernameField() const { return m_username; }
    CustomTextfield *emailField() const { return m_email; }
    CustomButton *signUpButton() const { return m_button; }

private:
    CustomTextfield *m_username;
    CustomTextfield *m_email;
    CustomButton *m_button;
};
