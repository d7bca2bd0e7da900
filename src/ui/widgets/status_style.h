#pragma once

#include "models/protocol_model.h"

#include <QColor>
#include <QString>

// How a connection status looks: green when connected, yellow while
// connecting, red otherwise (disconnecting included), and the word the
// status pills and badges show.
QColor statusColor(ConnectionStatus status);
QString statusWord(ConnectionStatus status);
