/*
 * Declares the feedback form, a widget that also hands out its inputs and its button.
 */
#pragma once

#include <QWidget>

class AuthController;
class CustomButton1;
class QLineEdit;
class QPlainTextEdit;

// Send the service an e-mail address, a subject and a message.
class FeedbackScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackScreen(AuthController &auth, QWidget *parent = nullptr);

    QLineEdit *emailInput() const { return m_email; }
    QLineEdit *subjectInput() const { return m_subject; }
    QPlainTextEdit *messageInput() const { return m_message; }
    CustomButton1 *submitButton() const { return m_submit; }

private:
    // Plain pointers: the constructor puts these widgets into the screen's column, and Qt deletes
    // them with the screen.
    QLineEdit *m_email;
    QLineEdit *m_subject;
    QPlainTextEdit *m_message;
    CustomButton1 *m_submit;
};
