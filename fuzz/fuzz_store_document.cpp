// The store file: any bytes; an object is read key by key the way the
// client reads its keys, and survives a save and a reload unchanged.
#include "fuzz_common.h"
#include "core/json_read.h"
#include "models/server_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Json> doc = parseJson(fuzzBytes(data, size));
    if (!doc || !doc->is_object())
        return 0; // set aside, the client starts empty
    for (const auto &[key, value] : doc->items()) {
        (void)jsonread::textForm(value);
        (void)jsonread::flag(value);
        (void)jsonread::optionalNumber(value);
        if (key == "favoriteServers" && value.is_array())
            (void)readLocationList(value);
        if (key == "servers" && value.is_string()) {
            const std::optional<Json> cached = parseJsonText(value.get_ref<const std::string &>());
            if (cached && cached->is_array())
                (void)readLocationList(*cached);
        }
    }
    const std::optional<Json> reloaded = parseJson(QByteArray::fromStdString(dumpJsonText(*doc)));
    FUZZ_CHECK(reloaded && dumpJsonText(*reloaded) == dumpJsonText(*doc));
    return 0;
}
