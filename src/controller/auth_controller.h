#pragma once

#include "api/http_client.h"

#include <QObject>

class Store;
class Vpncontroller;

// The account controller: the texts of the account forms, the account busy
// flag and every account request.
class AuthController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
public:
    // Takes the registered Vpncontroller from the controller registry,
    // registering one only if none is registered.
    explicit AuthController(Store &store, QObject *parent = nullptr);

    Vpncontroller *vpnController() const { return m_vpnController; }

    bool isLoading() const { return m_isLoading; }
    bool obscurePassword() const { return m_obscurePassword; }
    void toggleObscure();

signals:
    void isLoadingChanged();
    void obscurePasswordChanged();

private:
    Store &m_store;
    Vpncontroller *m_vpnController;
    HttpClient m_http;
    bool m_isLoading = false;
    bool m_obscurePassword = true;
};
