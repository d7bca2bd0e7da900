#pragma once

#include <QStringList>

// Whether a window can open here. Qt aborts when it finds no display; the
// client and the command line say so in a sentence instead. A platform
// chosen by hand (-platform, QT_QPA_PLATFORM) is Qt's to judge. Windows
// always has its desktop.
bool hasADisplay(const QStringList &arguments = {});
