#pragma once

#include "ui/tray/tray_model.h"

#include <QIcon>
#include <QPixmap>

// The tray's four pictures, drawn here: the shield of the logo with a
// power mark, grey while disconnected, amber while connecting, green while
// connected, red while the rules block with no tunnel up.
QPixmap trayPixmap(TrayModel::Icon state, int size);
QIcon trayIcon(TrayModel::Icon state);
