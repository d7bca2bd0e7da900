#pragma once

#include <QPushButton>

class AuthController;
class Spinner;

// The full-width 45 px submit button. While AuthController's isLoading is
// set it shows a white spinner instead of its label and stays pressable; the
// screen that places it decides what a press does.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    CustomButton(const QString &label, AuthController &auth, QWidget *parent = nullptr);

    bool showsSpinner() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followLoading();

    AuthController &m_auth;
    QString m_label;
    Spinner *m_spinner;
};

// CustomButton with the fixed label "Submit" (the feedback form).
class CustomButton1 : public CustomButton
{
    Q_OBJECT
public:
    explicit CustomButton1(AuthController &auth, QWidget *parent = nullptr);
};

// Places a button with side margins (25 px for CustomButton, 15 px for
// CustomButton1) in a row of its own.
QWidget *withSideMargins(QWidget *control, int margin);
