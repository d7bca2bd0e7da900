#include "controller/auth_controller.h"

#include "controller/vpn_controller.h"
#include "core/controller_registry.h"

AuthController::AuthController(Store &store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_vpnController(ControllerRegistry::instance().put(std::make_unique<Vpncontroller>(store))),
      m_http(this)
{
}

void AuthController::toggleObscure()
{
    m_obscurePassword = !m_obscurePassword;
    emit obscurePasswordChanged();
}
