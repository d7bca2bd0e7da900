// The catalogue answer: read, write back, read again; the second reading
// must equal the first.
#include "models/catalogue_reply.h"
#include "fuzz_common.h"
#include "models/server_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> json = parseJson(fuzzBytes(data, size));
    if (!json)
        return 0;
    const ServerResponse first = CatalogueReply::fromJson(*json).response;
    const Json written = writeLocationList(first.servers);
    const std::optional<Json> reread = parseJson(QByteArray::fromStdString(dumpJsonText(written)));
    FUZZ_CHECK(reread && reread->is_array());
    FUZZ_CHECK(sameLocations(readLocationList(*reread), first.servers));
    return 0;
}
