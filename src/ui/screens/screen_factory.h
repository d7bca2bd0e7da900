#pragma once

#include <QString>

class QWidget;

// Makes a screen by its name ("Splash", "Login", "Bottomnav", ...), handing
// it the registered controllers. Unknown names answer nullptr.
QWidget *createScreen(const QString &name);
