#pragma once

#include "core/result.h"
#include "models/user_model.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class ServiceApi;
class Store;

// The signed-in user's profile, as the service gives it.
class AccountProfile : public QObject
{
    Q_OBJECT
public:
    AccountProfile(Store &store, ServiceApi &api, QObject *parent = nullptr)
        : QObject(parent), m_store(store), m_api(api)
    {
    }

    // Absent until a fetch succeeds, and after logout.
    const std::optional<UserProfileResponse> &userProfile() const { return m_userProfile; }
    QCoro::Task<void> getProfile();
    // Fails with the reason when no readable answer came; a "no user data"
    // answer is not a failure.
    QCoro::Task<Result<>> getUserData();
    void forget() { setUserProfile(std::nullopt); }

signals:
    void userProfileChanged();

private:
    void setUserProfile(std::optional<UserProfileResponse> profile);

    Store &m_store;
    ServiceApi &m_api;
    std::optional<UserProfileResponse> m_userProfile;
};
