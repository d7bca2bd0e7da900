// A WireGuard configuration from an agent: what the allow-list accepts and
// writes back must be accepted again and written back the same.
#include "engines/wireguard_config.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    QString error;
    const std::optional<WireguardConfig> config = WireguardConfig::parse(text, &error);
    if (!config) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QString written = config->toText();
    FUZZ_CHECK(!written.contains(QLatin1String("PostUp")) && !written.contains(QLatin1String("SaveConfig")));
    const std::optional<WireguardConfig> again = WireguardConfig::parse(written, &error);
    FUZZ_CHECK(again && again->toText() == written);
    return 0;
}
