/*
 * Declares the screen that asks for a reset link and hands out its e-mail field and submit button.
 */
#pragma once

#include <QWidget>

class AuthController;
class CustomButton;
class CustomTextfield;

// Ask for a password-reset link.
class Forget : public QWidget
{
    Q_OBJECT
public:
    explicit Forget(AuthController &auth, QWidget *parent = nullptr);

    CustomTextfield *emailField() const { return m_email; }
    CustomButton *submitButton() const { return m_button; }

private:
    CustomTextfield *m_email;
    CustomButton *m_button;
};
