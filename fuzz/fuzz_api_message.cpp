// A refusal's message, however it is shaped.
#include "api/api_message.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> json = parseJson(fuzzBytes(data, size));
    if (!json)
        return 0;
    const QString text = apiMessageText(*json);
    // A JSON null must give exactly this fallback text; for other values the check passes whatever
    // the text is.
    FUZZ_CHECK(!json->is_null() || text == QLatin1String("Failed to delete user"));
    return 0;
}
