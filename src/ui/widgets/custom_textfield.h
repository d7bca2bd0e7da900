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

// The password input, bound to AuthController's passwordText. The eye
// button reveals and hides the password of this field alone; each time its
// screen is shown the password starts hidden again. The button offers what
// a press does: the eye and "Show password" while hidden, the struck-out
// eye and "Hide password" while shown.
class CustomTextfiled1 : public CustomTextfield
{
    Q_OBJECT
public:
    explicit CustomTextfiled1(AuthController &auth, QWidget *parent = nullptr);

    QToolButton *eyeButton() const { return m_eye; }
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRevealed();

    QToolButton *m_eye;
    bool m_revealed = false;
};
