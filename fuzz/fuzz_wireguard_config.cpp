// A WireGuard configuration from an agent: what the allow-list accepts and
// writes back must be accepted again and written back the same, hold no
// control character and no '%', and carry every number in the one spelling
// that reads back as the same number.
#include "tunnel_protocol/wireguard_config.h"
#include "fuzz_common.h"

namespace {

bool hasControlOrPercent(const QString &text)
{
    for (QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\n') || c.unicode() == 0x7f || c == u'%')
            return true;
    }
    return false;
}

// A decimal value reads back as itself: no sign, no leading zero, digits only.
bool isCanonicalNumber(const QString &value)
{
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    return ok && QString::number(number) == value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const Result<WireguardConfig> config = WireguardConfig::parse(text);
    if (!config) {
        FUZZ_CHECK(!config.error().isEmpty());
        return 0;
    }
    const QString written = config->toText();
    FUZZ_CHECK(!written.contains(QLatin1String("PostUp")) && !written.contains(QLatin1String("SaveConfig")));
    FUZZ_CHECK(!hasControlOrPercent(written));
    for (const WireguardConfig::Section &section : config->sections()) {
        for (const auto &[key, value] : section.entries) {
            const bool word = value == QLatin1String("off") || value == QLatin1String("auto")
                || value == QLatin1String("main") || value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
            if (key == QLatin1String("MTU") || key == QLatin1String("ListenPort")
                || ((key == QLatin1String("Table") || key == QLatin1String("PersistentKeepalive")) && !word))
                FUZZ_CHECK(isCanonicalNumber(value));
        }
    }
    const Result<WireguardConfig> again = WireguardConfig::parse(written);
    FUZZ_CHECK(again && again->toText() == written);
    return 0;
}
