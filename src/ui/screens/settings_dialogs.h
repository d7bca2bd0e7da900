#pragma once

#include <QWidget>

class AuthController;
class ModalOverlay;
class QLineEdit;
class QPushButton;
class Store;

// "Log Out": a tap outside closes it; "Logout" signs out (which replaces
// every screen, this dialog with them).
ModalOverlay *showLogoutDialog(QWidget *anchor, AuthController &auth);

// "Delete Account": armed only while the input, trimmed, is exactly
// "DELETE"; a tap outside does not close it.
class _DeleteAccountDialog : public QWidget
{
    Q_OBJECT
public:
    explicit _DeleteAccountDialog(AuthController &auth, QWidget *parent = nullptr);

    bool isConfirmed() const { return m_isConfirmed; }
    QLineEdit *confirmInput() const { return m_confirmText; }
    QPushButton *deleteButton() const { return m_delete; }

    // The confirmation rule: surrounding blanks aside, exactly "DELETE".
    static bool confirms(const QString &text);

signals:
    void closeRequested();

private:
    void onDelete();

    AuthController &m_auth;
    QLineEdit *m_confirmText;
    QPushButton *m_delete;
    bool m_isConfirmed = false;
};

ModalOverlay *showDeleteAccountDialog(QWidget *anchor, AuthController &auth);

// "Language": the system's, English, or a shipped translation, the one in
// use ticked. A choice is saved and spoken at once; a tap outside closes.
ModalOverlay *showLanguageDialog(QWidget *anchor, Store &store);
