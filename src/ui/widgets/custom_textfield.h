#pragma once

#include <QWidget>

class AuthController;
class QLabel;
class QLineEdit;
class QToolButton;

// A caption above a 52 px single-line input with a hint and a leading icon,
// 25 px from the sides.
class CustomTextfield : public QWidget
{
    Q_OBJECT
public:
    CustomTextfield(const QString &label, const QString &hint, const QString &iconName, QWidget *parent = nullptr);

    QLineEdit *input() const { return m_input; }

protected:
    QLabel *m_label;
    QLineEdit *m_input;
};

// The password input, bound to AuthController's passwordText and
// obscurePassword; the eye button toggles the latter.
class CustomTextfiled1 : public CustomTextfield
{
    Q_OBJECT
public:
    explicit CustomTextfiled1(AuthController &auth, QWidget *parent = nullptr);

    QToolButton *eyeButton() const { return m_eye; }

private:
    void applyObscure();

    AuthController &m_auth;
    QToolButton *m_eye;
};
