// The cached catalogue: a JSON text held in the store, read as the client
// reads it back when the service cannot be reached.
#include "controller/catalogue_reading.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const CachedCatalogue cached = readCachedCatalogue(bytes.toStdString());
    FUZZ_CHECK(cached.readable || cached.servers.isEmpty());
    FUZZ_CHECK(cached.searchNames.size() == cached.servers.size());
    return 0;
}
