/*
 * Serves the values compiled in through macros. The two URLs and the time-out scale sit in
 * function-local statics that the override functions assign to, so later reads see the change; the
 * token and the version cannot be overridden.
 */
#include "core/build_settings.h"

#include "build_settings_values.h"

namespace settings {
namespace {
// Returns a reference so that getter and override share one value.
QString &serviceBase()
{
    static QString value = QStringLiteral(BRONTAVIA_SERVICE_BASE_URL_VALUE);
    return value;
}
QString &publicIp()
{
    static QString value = QStringLiteral(BRONTAVIA_PUBLIC_IP_URL_VALUE);
    return value;
}
double &scale()
{
    static double value = 1.0;
    return value;
}
} // namespace

QString serviceBaseUrl() { return serviceBase(); }
QString publicIpUrl() { return publicIp(); }
QString vpsAgentToken() { return QStringLiteral(BRONTAVIA_VPS_AGENT_TOKEN_VALUE); }
QString version() { return QStringLiteral(BRONTAVIA_VERSION_VALUE); }
double timeoutScale() { return scale(); }

void overrideServiceBaseUrlForTesting(const QString &url) { serviceBase() = url; }
void overridePublicIpUrlForTesting(const QString &url) { publicIp() = url; }
void overrideTimeoutScaleForTesting(double s) { scale() = s; }

} // namespace settings
