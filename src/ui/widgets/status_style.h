#pragma once

#include "connection/shown_state.h"

#include <QColor>
#include <QString>

// The tray's pictures, one for each way the connection can be told.
enum class StatusIcon { disconnected, connecting, reconnecting, connected, blocked };

// How each shown state looks and reads, wherever it is shown: the word of
// the status pills and the tray, the power button's label, the line under
// the button, their colours and the tray's picture. The one table of them;
// a new state is one more row.
struct StateLook {
    QString word;        // "Connected", "Reconnecting…", ...
    QString buttonLabel; // "Disconnect", "Connecting", "Connect", ...
    QString securityLine;
    QColor color;         // the ring, the pills, the badge
    QColor textOnColor;   // words drawn on that colour
    QColor securityColor; // the security line
    // The tray's tool tip carries the security line too: it says something
    // the word alone does not.
    bool securityInToolTip;
    StatusIcon icon;
};

StateLook lookOf(ShownState state);
