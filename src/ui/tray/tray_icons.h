#pragma once

#include "ui/tray/tray_model.h"

#include <QIcon>
#include <QPixmap>

// The tray's pictures, drawn here: the shield of the logo, grey while
// disconnected, amber while connecting, green while connected, with the
// power mark; amber with a turning arrow while the tunnel is raised again;
// red while the rules block with no tunnel up.
QPixmap trayPixmap(TrayModel::Icon state, int size);
QIcon trayIcon(TrayModel::Icon state);
