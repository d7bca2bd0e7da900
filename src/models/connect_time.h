#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The stored start time of a connection (store key connectTime): local time
// as "2024-05-01 09:03:07.123", with three more digits of microseconds when
// they are not zero.
QString connectTimeText(const QDateTime &localTime);
std::optional<QDateTime> parseConnectTime(const QString &text);

// Elapsed time as HH:MM:SS; hours grow past two digits when they must.
QString elapsedText(std::chrono::seconds elapsed);
