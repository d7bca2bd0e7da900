// The cached catalogue: a JSON text held in the store.
#include "fuzz_common.h"
#include "models/server_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const std::optional<Json> list = parseJsonText(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!list || !list->is_array())
        return 0;
    // Only arrays made up wholly of objects go on to readLocationList; [{}, 1] stops here at its
    // second element.
    for (const Json &element : *list) {
        if (!element.is_object())
            return 0;
    }
    const MainServerList locations = readLocationList(*list);
    // Reading may drop elements but must not add any.
    FUZZ_CHECK(locations.size() <= qsizetype(list->size()));
    return 0;
}
