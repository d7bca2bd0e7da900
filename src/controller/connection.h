#pragma once

#include "controller/connection_phase.h"
#include "models/chosen_host.h"
#include "models/protocol_model.h"

#include <QObject>

// One connection to the service: where it is (its phase, moved only by the
// steps connection_phase lists) and the host it goes to for the whole task.
// Screens and the tray read it and follow its signals; the controller
// drives it.
class Connection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(bool connectRequested READ connectRequested NOTIFY connectRequestedChanged)
public:
    using QObject::QObject;

    ConnectionPhase phase() const { return m_phase; }
    ConnectionStatus connectionStatus() const { return viewOf(m_phase).status; }
    bool isConnecting() const { return viewOf(m_phase).isConnecting; }
    bool connectRequested() const { return viewOf(m_phase).connectRequested; }

    // Takes the step the event calls for from the present phase. An event
    // with no step here is refused, said in the log, and changes nothing;
    // false then.
    bool handle(ConnectionEvent event);

    // Where the tunnel goes (or went, while it is raised again); empty
    // before the first connect.
    const ChosenHost &currentHost() const { return m_host; }
    void setCurrentHost(const ChosenHost &host);

signals:
    void phaseChanged();
    void connectionStatusChanged();
    void isConnectingChanged();
    void connectRequestedChanged();
    void currentHostChanged();

private:
    ConnectionPhase m_phase = ConnectionPhase::idle;
    ChosenHost m_host;
};
