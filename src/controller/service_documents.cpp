/*
 * Holds three service texts that come either from the service, through getOptions, or from the
 * store, through loadOptionsFromCache. A good fetch replaces all three, tells the screens once,
 * and then writes them to the store with the time of the fetch. A failed fetch changes neither the
 * texts nor their stored copies.
 */
#include "controller/service_documents.h"

#include "api/service_api.h"
#include "core/detached.h"
#include "core/devlog.h"
#include "core/json_read.h"
#include "core/store.h"
#include "core/store_keys.h"

#include <QDateTime>

namespace {
// Local time as YYYY-MM-DDTHH:MM:SS.mmm, with three more digits of
// microseconds only when they are not zero (never, with millisecond clocks).
QString isoLocalNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
} // namespace

QCoro::Task<void> ServiceDocuments::getOptions()
{
    const HttpResponse response = co_await m_api.options();
    if (!response.received) {
        if (response.timedOut)
            devlog::write(lcCatalogue(), QStringLiteral("Options fetch timeout"));
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching options: ") + response.errorDescription());
        co_return;
    }
    // Any other status ends the fetch silently, with the current texts kept.
    if (response.status != 200)
        co_return;
    const std::optional<Json> body = parseJson(response.body);
    // Checked before the first assignment, so a malformed answer cannot leave the three texts half
    // replaced.
    if (!body || !body->is_object()) {
        devlog::warn(lcCatalogue(), QStringLiteral("Error fetching options: FormatException: the answer is not a JSON object"));
        co_return;
    }
    m_tosText = jsonread::text(jsonread::member(*body, "tos"));
    m_privacyPolicyText = jsonread::text(jsonread::member(*body, "privacy_policy"));
    m_aboutUsText = jsonread::text(jsonread::member(*body, "about_us"));
    // Sent before the store is opened, so the new texts show without waiting for it.
    emit documentsChanged();
    co_await m_store.open();
    // These writes are not awaited; the log line below marks them as started.
    detached(&m_store, &Store::write, QString(keys::cachedTos), toStd(m_tosText));
    detached(&m_store, &Store::write, QString(keys::cachedPrivacyPolicy), toStd(m_privacyPolicyText));
    detached(&m_store, &Store::write, QString(keys::cachedAboutUs), toStd(m_aboutUsText));
    detached(&m_store, &Store::write, QString(keys::optionsLastFetched), toStd(isoLocalNow()));
    devlog::write(lcCatalogue(), QStringLiteral("Options cached successfully"));
}

void ServiceDocuments::loadOptionsFromCache()
{
    auto cachedText = [this](QLatin1StringView key) { return jsonread::text(m_store.read(QString(key))); };
    m_tosText = cachedText(keys::cachedTos);
    m_privacyPolicyText = cachedText(keys::cachedPrivacyPolicy);
    m_aboutUsText = cachedText(keys::cachedAboutUs);
    emit documentsChanged();
    // The time of the last fetch only selects the log line; the texts above are loaded whatever it
    // says.
    if (!m_store.contains(QString(keys::optionsLastFetched)))
        devlog::write(lcCatalogue(), QStringLiteral("No cached options found"));
    else
        devlog::write(lcCatalogue(), QStringLiteral("Options loaded from cache (last fetched: ") + cachedText(keys::optionsLastFetched) + QStringLiteral(")"));
}

// Empties the texts in memory only; the stored copies stay, and loadOptionsFromCache can bring
// them back.
void ServiceDocuments::forget()
{
    m_tosText.clear();
    m_privacyPolicyText.clear();
    m_aboutUsText.clear();
    emit documentsChanged();
}
