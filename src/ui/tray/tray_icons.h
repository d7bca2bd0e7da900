#pragma once

#include "ui/tray/tray_model.h"

#include <QIcon>
#include <QPixmap>

// The tray's three pictures, drawn here: the shield of the logo with a
// power mark, grey while disconnected, amber while connecting, green while
// connected.
QPixmap trayPixmap(TrayModel::Icon state, int size);
QIcon trayIcon(TrayModel::Icon state);
