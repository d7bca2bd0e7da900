/*
 * Turns starting at login on and off through a value under the current user's Run key, which
 * QSettings reaches as native registry settings.
 */
#include "core/login_start.h"

#include <QDir>
#include <QSettings>

namespace loginstart {

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kValue = QStringLiteral("Brontavia VPN");

} // namespace

bool isEnabled()
{
    // Tests only that the value exists, not which program it names.
    return QSettings(kRunKey, QSettings::NativeFormat).contains(kValue);
}

Result<> setEnabled(bool enabled, const QString &program)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    // The path is quoted because it may contain spaces; the argument follows outside the quotes.
    if (enabled)
        run.setValue(kValue, u'"' + QDir::toNativeSeparators(program) + QStringLiteral("\" ") + kInTrayArgument);
    else
        run.remove(kValue);
    // Forces the write now, so that status() below can report its failure.
    run.sync();
    if (run.status() != QSettings::NoError)
        return failure(QStringLiteral("the Run entry cannot be written"));
    return success();
}

} // namespace loginstart
