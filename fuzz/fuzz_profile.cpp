// The profile answer.
#include "fuzz_common.h"
#include "models/user_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> json = parseJson(fuzzBytes(data, size));
    if (!json)
        return 0;
    const UserProfileResponse profile = UserProfileResponse::fromJson(*json);
    const Json written = profile.toJson();
    const UserProfileResponse again = UserProfileResponse::fromJson(written);
    // Only the status, user id and user name are compared, first reading against second; a
    // difference in another field of the profile would pass unnoticed here.
    FUZZ_CHECK(again.status == profile.status && again.user.id == profile.user.id && again.user.name == profile.user.name);
    return 0;
}
