#pragma once

#include "api/device_description.h"
#include "api/http_client.h"
#include "api/service_api.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>


class Store;
class Vpncontroller;

// The account controller: the texts of the account forms, the account busy
// flag and every account request (login, logout, sign-up, password reset,
// account deletion, feedback).
class AuthController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString emailText READ emailText WRITE setEmailText NOTIFY emailTextChanged)
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY passwordTextChanged)
    Q_PROPERTY(QString usernameText READ usernameText WRITE setUsernameText NOTIFY usernameTextChanged)
    Q_PROPERTY(QString subjectText READ subjectText WRITE setSubjectText NOTIFY subjectTextChanged)
    Q_PROPERTY(QString messageText READ messageText WRITE setMessageText NOTIFY messageTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    // vpn: the process's connection controller (the registered one), which
    // login starts and logout resets.
    AuthController(Store &store, Vpncontroller &vpn, QObject *parent = nullptr);

    Vpncontroller *vpnController() const { return m_vpnController; }

    QString emailText() const { return m_emailText; }
    void setEmailText(const QString &text);
    QString passwordText() const { return m_passwordText; }
    void setPasswordText(const QString &text);
    QString usernameText() const { return m_usernameText; }
    void setUsernameText(const QString &text);
    QString subjectText() const { return m_subjectText; }
    void setSubjectText(const QString &text);
    QString messageText() const { return m_messageText; }
    void setMessageText(const QString &text);

    bool isLoading() const { return m_isLoading; }

    QCoro::Task<void> loginUser();
    QCoro::Task<void> logout();
    QCoro::Task<void> registerUser();
    QCoro::Task<void> forgotPassword();
    QCoro::Task<void> deleteUser(QString confirmation);
    QCoro::Task<void> sendFeedback();

    // A reply's `message` as one displayable text.
    static QString parseApiMessage(const Json &message);

    // The machine, as login and sign-up describe it.
    Result<QString> getDeviceId() const { return m_device.deviceId(); }
    QString getDeviceName() const { return m_device.deviceName(); }
    QString getDeviceType() const { return m_device.deviceType(); }
    QCoro::Task<QString> getIpAddress() { return m_device.publicIpAddress(); }

signals:
    void emailTextChanged();
    void passwordTextChanged();
    void usernameTextChanged();
    void subjectTextChanged();
    void messageTextChanged();
    void isLoadingChanged();

private:
    // The account busy flag for one request: set while the guard lives, or
    // until done() where the flag must drop before a navigation or a
    // notification.
    class Loading
    {
    public:
        explicit Loading(AuthController &owner);
        ~Loading() { done(); }
        Loading(const Loading &) = delete;
        Loading &operator=(const Loading &) = delete;
        void done();

    private:
        AuthController *m_owner;
    };

    void setIsLoading(bool loading);
    // The signed-in session from a login reply: token, user and password.
    QCoro::Task<void> keepSession(Json reply, QString password);
    QCoro::Task<void> postLoginFetch();
    QCoro::Task<void> cleanStore();

    Store &m_store;
    Vpncontroller *m_vpnController;
    HttpClient m_http;
    ServiceApi m_api;
    DeviceDescription m_device;
    QString m_emailText;
    QString m_passwordText;
    QString m_usernameText;
    QString m_subjectText;
    QString m_messageText;
    bool m_isLoading = false;
};
