#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPushButton;
class Store;

// First-run consent: the policy points, the agreement box and "Continue",
// which records the consent and replaces the screen with the login screen.
class UserConsentScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UserConsentScreen(Store &store, QWidget *parent = nullptr);

    static const QStringList &consentPoints();
    bool checkPreviousConsent() const;
    bool isAgreed() const { return m_isAgreed; }
    QCheckBox *agreementBox() const { return m_box; }
    QPushButton *continueButton() const { return m_continue; }

private:
    QCoro::Task<void> onContinue();

    Store &m_store;
    bool m_isAgreed = false;
    QCheckBox *m_box;
    QPushButton *m_continue;
};
