#pragma once

#include <QString>

// The host a connection goes to, chosen once when the connect starts and
// kept for the whole task: what Home and the tray show is where the tunnel
// really goes, whatever the selection says meanwhile.
struct ChosenHost {
    int location = -1;    // index in the catalogue
    int subLocation = -1; // index in that location's sub-locations
    QString locationName;
    QString domain;
    QString address; // the catalogue's address for it; "" when it gives none

    bool isEmpty() const { return domain.isEmpty(); }
    bool operator==(const ChosenHost &) const = default;
};
