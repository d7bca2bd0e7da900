// The stored favourites: a JSON list of locations.
#include "fuzz_common.h"
#include "models/server_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> json = parseJson(fuzzBytes(data, size));
    if (!json || !json->is_array())
        return 0;
    // The check below compares two readings and never the raw input, so only a list that changes
    // between writing and rereading stops the run.
    const MainServerList favourites = readLocationList(*json);
    const Json written = writeLocationList(favourites);
    FUZZ_CHECK(sameLocations(readLocationList(written), favourites));
    return 0;
}
