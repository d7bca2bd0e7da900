#pragma once

#include <QByteArray>
#include <QString>

namespace demo {
// A catalogue envelope of `locations` locations, 3 sub-locations of 2 hosts
// each, whose hosts' agents live at agentHost; pictures under imageBase.
QByteArray catalogue(int locations, const QString &agentHost, const QString &imageBase);
// The documents answer: tos, privacy_policy and about_us.
QByteArray options();
// A small flag picture for location n (PNG).
QByteArray locationImage(int n);
} // namespace demo
