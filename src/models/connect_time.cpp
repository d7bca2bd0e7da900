/*
 * Turns a connection's start time into text and back, and formats a duration for display. What
 * connectTimeText() writes, parseConnectTime() accepts, to the millisecond.
 */
#include "models/connect_time.h"

#include <QRegularExpression>

QString connectTimeText(const QDateTime &localTime)
{
    // Qt keeps milliseconds only, so the microsecond digits are always zero
    // and never written.
    return localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> parseConnectTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    QString fraction = match.captured(7);
    // Padding on the right gives the digits their place value: ".5" becomes "500000" and so 500
    // ms, and a missing fraction becomes 0. Digits past the third are cut, not rounded.
    fraction = fraction.leftJustified(6, u'0');
    const int milliseconds = fraction.left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    // The pattern checks only digit counts, so month 13 or hour 25 is caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

QString elapsedText(std::chrono::seconds elapsed)
{
    const qint64 total = std::max<qint64>(0, elapsed.count());
    const qint64 hours = total / 3600;
    // For 3725 s: 1 hour, 62 - 60 = 2 minutes, 3725 - 3720 = 5 seconds, so "01:02:05".
    const qint64 minutes = total / 60 - hours * 60;
    const qint64 seconds = total - (total / 60) * 60;
    auto pad = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    return pad(hours) + u':' + pad(minutes) + u':' + pad(seconds);
}
