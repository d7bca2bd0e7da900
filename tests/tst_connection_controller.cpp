// Vpncontroller's connection state: the power button in every status, the
// location change, the status poll of each protocol, the saved protocol,
// the timers, the kill switch and the IKEv2 road.
#include "controller/auth_controller.h"
#include "core/build_settings.h"
#include "core/notifications.h"
#include "support/catalogue_builder.h"
#include "support/connection_fixture.h"
#include "support/suite_main.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using namespace testing_support;

Q_DECLARE_METATYPE(ShownState)

namespace {
const QString kAgent = QStringLiteral("127.0.73.1");
// init() stores it as the user's password. Its odd spelling makes it easy to find in the log,
// where ikev2Connect checks that it does not turn up.
const QString kPassword = QStringLiteral("ctl-Pass-77");
// A host of the location whose agent never answers (nothing listens there).
const QString kSilentHost = QStringLiteral("127.0.73.9");

// One notification as the user would read it. The message kind is dropped when it is recorded,
// because the tests compare the wording alone.
struct Snack {
    QString title;
    QString message;
};
} // namespace

class TestConnectionController : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, and a failure here keeps the tests from running. The notification source is a
    // singleton, so it is connected here and not in init(): a connection made per row would record
    // each message several times and break the tests that expect exactly one.
    void initTestCase()
    {
        devlog::setEchoToStderr(false);
        QVERIFY(m_fx.startAgent());
        connect(&Notifications::instance(), &Notifications::snackBarRequested, this,
                [this](MessageKind, const QString &title, const QString &message) {
                    // Recording in arrival order lets a test read the first message and count the
                    // rest.
                    m_snacks.append({title, message});
                });
    }
    // Runs before each test and each data row. The reset comes first, since the credentials, the
    // catalogue and the tunnel service set after it are what the rows start from. Initialising
    // WireGuard leaves one entry in the probe's calls, which is why tests either clear the list or
    // skip its first element.
    void init()
    {
        m_fx.reset();
        m_snacks.clear();
        m_fx.setCredentials(QStringLiteral("carol"), kPassword);
        // Both locations lead to the same agent, so a location change can connect for real. It
        // also makes the start calls before and after a change read the same; tests that need to
        // tell the places apart look at the index or the location name.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}}), makeLocation(2, {{kAgent}})}));
        await(m_fx.vpn->connection().initWireguard());
    }
    void cleanup() { m_fx.finish(); }

    // The poll mirrors the tunnel service's stage; while a connect is being
    // prepared it reports connecting without asking the service.
    // The connection's steps: what each event leads to in a phase, and what
    // is refused there (a late report, a second click).
    void phaseSteps_data()
    {
        using P = ConnectionPhase;
        using E = ConnectionEvent;
        // Phases and events travel as ints, which leaves -1 free to stand for an empty result of
        // nextPhase.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("to"); // -1: refused
        // The name goes in as an argument of "%s" because addRow reads its first argument as a
        // printf format.
        const auto row = [](const char *name, P from, E event, std::optional<P> to) {
            QTest::addRow("%s", name) << int(from) << int(event) << (to ? int(*to) : -1);
        };
        // A connect is accepted from idle, from lost and from switching, and leads to fetching
        // from each. The next row pair shows the limit: once fetching, a second click is refused,
        // so one connect cannot start two fetches.
        row("connect from idle", P::idle, E::connectAsked, P::fetching);
        row("connect after a loss", P::lost, E::connectAsked, P::fetching);
        row("the next place of a change", P::switching, E::connectAsked, P::fetching);
        row("a second connect while fetching", P::fetching, E::connectAsked, std::nullopt);
        row("configuration in", P::fetching, E::configured, P::starting);
        // The configuration was asked for before the user disconnected. Accepting it now would go
        // on to raise a tunnel the user has already given up; the late raise from idle below is
        // refused for the same reason.
        row("a configuration after a disconnect", P::stopping, E::configured, std::nullopt);
        row("raised", P::starting, E::raised, P::up);
        row("raised again", P::reconnecting, E::raised, P::up);
        row("a late raise after the disconnect", P::idle, E::raised, std::nullopt);
        row("a failed fetch", P::fetching, E::failed, P::idle);
        row("a change that could not leave", P::switching, E::failed, P::idle);
        // A failure belongs to a connect that has not finished. Once the tunnel is up, its loss
        // comes in as hostLost or serviceDown instead.
        row("a failure once up", P::up, E::failed, std::nullopt);
        row("disconnect while up", P::up, E::disconnectAsked, P::stopping);
        row("disconnect while reconnecting", P::reconnecting, E::disconnectAsked, P::stopping);
        row("disconnect while switching", P::switching, E::disconnectAsked, P::stopping);
        row("stopped", P::stopping, E::stopped, P::idle);
        row("stopped while up", P::up, E::stopped, std::nullopt);
        // The road of a loss: up goes to reconnecting, and giving up there ends in lost. From lost
        // a new connect is accepted again, as the second row of this table shows.
        row("the host went silent", P::up, E::hostLost, P::reconnecting);
        row("a loss while idle", P::idle, E::hostLost, std::nullopt);
        row("reconnect given up", P::reconnecting, E::gaveUp, P::lost);
        row("change while up", P::up, E::changeAsked, P::switching);
        row("change while reconnecting", P::reconnecting, E::changeAsked, P::switching);
        row("change while disconnected", P::idle, E::changeAsked, std::nullopt);
        // Idle takes a tunnel the service reports as up. While stopping or switching the same
        // report is refused, as it would turn a tunnel that is being taken down back into a
        // connected one.
        row("a tunnel found up at start", P::idle, E::serviceUp, P::up);
        row("up while stopping", P::stopping, E::serviceUp, std::nullopt);
        row("up while switching", P::switching, E::serviceUp, std::nullopt);
        // The same report has three outcomes by phase: lost when the tunnel was up, idle when a
        // disconnect was under way, and refused while reconnecting, where the tunnel is already
        // known to be down.
        row("a tunnel that dropped", P::up, E::serviceDown, P::lost);
        row("down after a disconnect", P::stopping, E::serviceDown, P::idle);
        row("down while reconnecting", P::reconnecting, E::serviceDown, std::nullopt);
        row("another program stops it", P::up, E::serviceStopping, P::stopping);
    }
    void phaseSteps()
    {
        QFETCH(int, from);
        QFETCH(int, event);
        QFETCH(int, to);
        // nextPhase takes the phase and the event and needs no Connection, so the table is tested
        // without a tunnel, an agent or a timer.
        const std::optional<ConnectionPhase> next = nextPhase(ConnectionPhase(from), ConnectionEvent(event));
        QCOMPARE(next ? int(*next) : -1, to);
    }

    // A refused step changes nothing, and the log says what was refused.
    void aRefusedStepIsLogged()
    {
        // Two spies on one Connection: a refused step must stay silent on the phase signal, while
        // an accepted one must emit each signal once.
        Connection &connection = m_fx.vpn->connection();
        QSignalSpy phases(&connection, &Connection::phaseChanged);
        QSignalSpy statuses(&connection, &Connection::connectionStatusChanged);
        // This is the table's "a late raise after the disconnect" row, met through handle(), which
        // returns false where nextPhase returns nothing.
        QVERIFY(!connection.handle(ConnectionEvent::raised));
        QCOMPARE(connection.phase(), ConnectionPhase::idle);
        QCOMPARE(phases.size(), 0);
        QVERIFY(m_fx.log().contains("Connection: \"raised\" refused while idle"));
        QVERIFY(connection.handle(ConnectionEvent::connectAsked));
        QCOMPARE(connection.phase(), ConnectionPhase::fetching);
        // Both counts cover the whole test, so they also prove that the refused step before added
        // nothing. Going from idle to fetching changes the visible status as well, hence one
        // signal of each kind.
        QCOMPARE(phases.size(), 1);
        QCOMPARE(statuses.size(), 1);
    }

    void pollMirrorsTheWireguardStage_data()
    {
        QTest::addColumn<int>("stage"); // -1: no answer
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addRow("connected") << int(WireguardStage::connected) << ConnectionStatus::connected;
        QTest::addRow("connecting") << int(WireguardStage::connecting) << ConnectionStatus::connecting;
        QTest::addRow("disconnecting") << int(WireguardStage::disconnecting) << ConnectionStatus::disconnecting;
        QTest::addRow("disconnected") << int(WireguardStage::disconnected) << ConnectionStatus::disconnected;
        // The service has stages the window has no status for. Those, and a missing answer, fall
        // back to disconnected and not to the last status shown.
        QTest::addRow("reconnecting counts as disconnected") << int(WireguardStage::reconnecting) << ConnectionStatus::disconnected;
        QTest::addRow("denied counts as disconnected") << int(WireguardStage::denied) << ConnectionStatus::disconnected;
        QTest::addRow("no answer counts as disconnected") << -1 << ConnectionStatus::disconnected;
    }
    void pollMirrorsTheWireguardStage()
    {
        QFETCH(int, stage);
        QFETCH(ConnectionStatus, status);
        // A fresh fixture is already disconnected, so without this step the rows that expect
        // disconnected would pass even if the poll did nothing. No connect was asked for here, so
        // the drop that follows is only shown and brings no reconnect.
        setStage(WireguardStage::connected); // start from something else
        // The negative stage becomes an empty optional before any cast to the enum, so -1 does not
        // reach the probe as a stage.
        m_fx.probe.stage = stage < 0 ? std::nullopt : std::optional(WireguardStage(stage));
        await(m_fx.vpn->connection().listenWireguardStatus());
        QCOMPARE(m_fx.vpn->connectionStatus(), status);
    }

    // A tunnel the service reports coming up by itself (another of the
    // user's clients raised it) is followed until it is up or gone; it never
    // leaves the client showing "connecting" after it went.
    void aTunnelComingUpByItselfIsFollowed_data()
    {
        QTest::addColumn<int>("then");
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addRow("it comes up") << int(WireguardStage::connected) << ConnectionStatus::connected;
        QTest::addRow("it goes") << int(WireguardStage::disconnected) << ConnectionStatus::disconnected;
    }
    void aTunnelComingUpByItselfIsFollowed()
    {
        QFETCH(int, then);
        QFETCH(ConnectionStatus, status);
        setStage(WireguardStage::connecting);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connecting);
        setStage(WireguardStage(then));
        QCOMPARE(m_fx.vpn->connectionStatus(), status);
        setStage(WireguardStage::disconnected);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    void pollIsDrivenByTheTimer()
    {
        // Starts the repeating poll. From here on the test only changes what the probe reports;
        // unlike setStage(), it does not run a poll itself, so a status change proves the timer
        // works.
        m_fx.vpn->connection().startGettingStage();
        m_fx.probe.stage = WireguardStage::connected;
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 2500);
        // A tunnel that drops shows disconnected within a second.
        m_fx.probe.stage = WireguardStage::disconnected;
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected, 1500);
    }

    void openVpnStages_data()
    {
        // A null string means no answer and is not the same as an empty one; the test tells them
        // apart with isNull().
        QTest::addColumn<QString>("stage"); // null: no answer
        QTest::addColumn<ConnectionStatus>("status");
        QTest::addColumn<QString>("logged");
        QTest::addRow("no answer") << QString() << ConnectionStatus::disconnected << "disconnected";
        QTest::addRow("connected") << "connected" << ConnectionStatus::connected << "connected";
        QTest::addRow("authenticating") << "authenticating" << ConnectionStatus::connecting << "authenticating";
        QTest::addRow("waiting for a connection") << "wait_connection" << ConnectionStatus::connecting << "wait_connection";
        QTest::addRow("resolving") << "resolve" << ConnectionStatus::connecting << "resolve";
        QTest::addRow("denied") << "denied" << ConnectionStatus::disconnected << "denied";
        QTest::addRow("disconnecting") << "disconnecting" << ConnectionStatus::disconnecting << "disconnecting";
        QTest::addRow("exiting") << "exiting" << ConnectionStatus::disconnected << "exiting";
        // A word that is not known counts as disconnected and is logged as "unknown", not as the
        // word received. A missing answer differs: it is logged as "disconnected".
        QTest::addRow("unknown answer") << "flying" << ConnectionStatus::disconnected << "unknown";
    }
    void openVpnStages()
    {
        QFETCH(QString, stage);
        QFETCH(ConnectionStatus, status);
        QFETCH(QString, logged);
        // Starts from connecting, set through the WireGuard poll, so that rows expecting another
        // status show that listenStage() changed it.
        setStage(WireguardStage::connecting);
        m_fx.probe.openVpnStage = stage.isNull() ? std::nullopt : std::optional(stage);
        await(m_fx.vpn->connection().listenStage());
        QCOMPARE(m_fx.vpn->connectionStatus(), status);
        // The line break at the end pins the whole word: a log line that carried on after the
        // expected stage would not match.
        QVERIFY(m_fx.log().contains("OpenVPN Stage Event: " + logged + "\n"));
    }

    void openVpnDisconnect()
    {
        // Called directly, because the power button does not lead here: with OpenVPN as the
        // protocol the connect still takes the WireGuard road, as
        // aStoredOpenvpnFollowsTheWireguardRoad shows.
        await(m_fx.vpn->connection().disconnectOpenvpn());
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("openvpn disconnect"));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(m_fx.log().contains("OpenVPN disconnected successfully"));
    }

    // The power button by status.
    void toggleInEveryStatus_data()
    {
        QTest::addColumn<int>("stage");
        // The whole list of calls the press may cause. An empty list means that the tunnel service
        // is not touched at all.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<ConnectionStatus>("after");
        QTest::addRow("connected: disconnects") << int(WireguardStage::connected) << QStringList{"stop"}
                                                << ConnectionStatus::disconnected;
        QTest::addRow("connecting: disconnects") << int(WireguardStage::connecting) << QStringList{"stop"}
                                                 << ConnectionStatus::disconnected;
        // While a disconnect is under way the press is ignored: it neither stops a second time nor
        // queues a connect.
        QTest::addRow("disconnecting: nothing") << int(WireguardStage::disconnecting) << QStringList()
                                                << ConnectionStatus::disconnecting;
        QTest::addRow("disconnected: connects") << int(WireguardStage::disconnected)
                                                << QStringList{"start 127.0.73.1 com.brontavia.wireguard"}
                                                << ConnectionStatus::connected;
    }
    void toggleInEveryStatus()
    {
        QFETCH(int, stage);
        QFETCH(QStringList, calls);
        QFETCH(ConnectionStatus, after);
        // Puts a connect time in the store so that its removal can be seen. The check below
        // applies to the rows that stop the tunnel.
        await(m_fx.store->write(QString(keys::connectTime), "2024-05-01 09:03:07.123"));
        setStage(WireguardStage(stage));
        // Drops what init() and the poll left, so the comparison sees the calls of this one press.
        m_fx.probe.calls.clear();
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.probe.calls, calls);
        QCOMPARE(m_fx.vpn->connectionStatus(), after);
        if (calls == QStringList{"stop"})
            QVERIFY(!m_fx.store->contains(QString(keys::connectTime)));
        // Expected in every row, also in those that stop or do nothing: the host is picked
        // whatever the status is.
        QVERIFY(m_fx.log().contains("Selected server domain for WireGuard: " + kAgent));
    }

    // At start-up the client connects to the saved location only when the
    // user asked for it and is signed in; otherwise start-up is as before.
    void connectOnStart_data()
    {
        // The value is kept as JSON text so that a row can store something of the wrong type.
        // "yes" in quotes is a JSON string, and it has to count as not asked instead of failing
        // the start.
        QTest::addColumn<QString>("autoConnect"); // the stored value as JSON; "" none
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("connects");
        QTest::addRow("asked, signed in") << "true" << true << true;
        QTest::addRow("asked, signed out") << "true" << false << false;
        QTest::addRow("not asked") << "false" << true << false;
        QTest::addRow("never set") << "" << true << false;
        QTest::addRow("not a boolean") << "\"yes\"" << true << false;
    }
    void connectOnStart()
    {
        QFETCH(QString, autoConnect);
        QFETCH(bool, signedIn);
        QFETCH(bool, connects);
        // An empty text leaves the key out of the store altogether, which is the state of a user
        // who has not touched the setting.
        if (!autoConnect.isEmpty())
            await(m_fx.store->write(QString(keys::autoConnect), Json::parse(autoConnect.toStdString())));
        if (signedIn)
            await(m_fx.store->write(QString(keys::token), "a-token"));
        await(m_fx.vpn->connectOnStart());
        QCOMPARE(m_fx.probe.calls.contains("start " + kAgent + " com.brontavia.wireguard"), connects);
        QCOMPARE(m_fx.vpn->connectionStatus(), connects ? ConnectionStatus::connected : ConnectionStatus::disconnected);
        // The setting is read whether or not the user is signed in: in the "asked, signed out" row
        // it is on, yet no start is made.
        QCOMPARE(m_fx.vpn->autoConnectEnabled(), autoConnect == "true");
    }

    void toggleWithAnEmptyCatalogue()
    {
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({}));
        // With no host to go to, the press has to end in disconnected and must not leave the
        // status at connecting. The probe must see no start either.
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(m_fx.log().contains("No servers available or index out of bounds"));
        QVERIFY(m_fx.probe.calls.filter("start").isEmpty());
    }

    void hostChoice_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected"); // any of these
        QTest::addColumn<QString>("logLine");
        // The draw is between sub-locations, and each offers its first host. So a.test and c.test
        // are expected, while b.test or d.test in the result would fail the comparison.
        QTest::addRow("first host of a random sub-location") << 0 << QStringList{"a.test", "c.test"} << QString();
        QTest::addRow("location without sub-locations") << 1 << QStringList{""} << "No subservers found for selected server";
        QTest::addRow("group without hosts") << 2 << QStringList{""} << QString();
        // The catalogue has three locations, with indexes 0 to 2, so 3 is the first index past the
        // end. The answer is an empty name, the same as for a location that has no hosts.
        QTest::addRow("index out of bounds") << 3 << QStringList{""} << "No servers available or index out of bounds";
    }
    void hostChoice()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        QFETCH(QString, logLine);
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{"a.test", "b.test"}, {"c.test", "d.test"}}),
                                              makeLocation(2, {}), makeLocation(3, {{}})}));
        m_fx.vpn->setSelectedServerIndex(selected);
        QSet<QString> seen;
        // The set must equal the expected one, so both hosts have to turn up at least once. With
        // an even draw, the chance that 40 draws miss one of two hosts is 2 in 2^40, about one in
        // 550 billion.
        for (int i = 0; i < 40; ++i)
            seen.insert(m_fx.vpn->getRandomServerDomain());
        QCOMPARE(seen, QSet<QString>(expected.cbegin(), expected.cend()));
        if (!logLine.isEmpty())
            QVERIFY(m_fx.log().contains(logLine));
    }

    // While connected: disconnect, wait a second, connect at the new place.
    void changeCountryWhileConnected()
    {
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // Moves away from the first tab so that the return to tab 0 after the change can be seen.
        m_fx.vpn->setTabIndex(1);
        await(m_fx.vpn->changeCountry(1));
        QCOMPARE(m_fx.vpn->tabIndex(), 0);
        QCOMPARE(m_fx.vpn->selectedServerIndex(), 1);
        QVERIFY(m_fx.store->read(QString(keys::selectedServer)) == Json(1));
        // The new location starts at its first sub-location; an index kept from the old one might
        // not exist there.
        QVERIFY(m_fx.store->read(QString(keys::selectedSubServer)) == Json(0));
        // mid(1) skips the call init() left. What remains is the first connect, the stop and the
        // new connect, in that order: a start ahead of the stop would fail here.
        QCOMPARE(m_fx.probe.calls.mid(1), QStringList({"start 127.0.73.1 com.brontavia.wireguard", "stop",
                                                       "start 127.0.73.1 com.brontavia.wireguard"}));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        QVERIFY(m_fx.log().contains("Disconnecting VPN before changing server"));
    }

    // The controller goes while a change's write waits for the store's save
    // (the end of the program); the store closing then releases that write,
    // and the change ends there instead of going on in a controller that is
    // no more.
    void aChangeOutlivedByItsControllerEnds()
    {
        auto change = m_fx.vpn->changeCountry(1);
        QVERIFY(!change.isReady());
        m_fx.vpn.reset();
        m_fx.store.reset();
        QVERIFY(change.isReady());
    }

    // A slow disconnect is waited for, however long it takes: the user ends
    // at the new place, not disconnected.
    void changeCountryWithASlowDisconnect()
    {
        await(m_fx.vpn->toggleVpn());
        // The stop takes 1500 ms, longer than the one-second pause of a change. A change that
        // counted on the pause alone would start the new tunnel while the old one was still
        // stopping.
        m_fx.probe.stopDelayMs = 1500;
        await(m_fx.vpn->changeCountry(1), 10000);
        QCOMPARE(m_fx.vpn->selectedServerIndex(), 1);
        // The connect waited for the slow disconnect: the user ends at the
        // new place, not disconnected.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 5000);
        QCOMPARE(m_fx.probe.calls.mid(1).first(), QStringLiteral("start 127.0.73.1 com.brontavia.wireguard"));
        // The calls are the one from init(), start, stop and start. The first mid(1) drops the
        // entry from init(), and the second takes a single element at index 1, which is the stop.
        QCOMPARE(m_fx.probe.calls.mid(1).mid(1, 1), QStringList({"stop"}));
        QVERIFY2(m_fx.probe.calls.last().startsWith(QStringLiteral("start ")), qPrintable(m_fx.probe.calls.join(u'|')));
    }

    // A place picked while a change is under way is where the change ends:
    // one stop, one more start, no second round.
    void aPlacePickedDuringAChangeIsWhereItEnds()
    {
        // Three places are needed: the one connected to, the one the change heads for, and the one
        // picked while it is under way.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue(
            {makeLocation(1, {{kAgent}}), makeLocation(2, {{kAgent}}), makeLocation(3, {{kAgent}})}));
        await(m_fx.vpn->toggleVpn());
        m_fx.probe.calls.clear();
        m_fx.probe.stopDelayMs = 1500;
        // Kept without waiting for it, so that the second pick can be made while this change still
        // runs. The slow stop holds it in the switching phase long enough.
        auto first = m_fx.vpn->changeCountry(1);
        // The second pick must not come before the change has left the first place; otherwise it
        // would test two changes in a row and not a queued one.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->phase(), ConnectionPhase::switching, 5000);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connecting);
        QVERIFY(await(m_fx.vpn->changeCountry(2), 10000));
        QVERIFY(await(std::move(first), 10000));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // All three locations have the same address, so the start call cannot show where the
        // change ended. Index 2 is "Location 3", since indexes count from 0 and the builder's
        // numbers from 1.
        QCOMPARE(m_fx.vpn->connection().currentHost().location, 2);
        QCOMPARE(m_fx.vpn->connection().currentHost().locationName, QStringLiteral("Location 3"));
        QCOMPARE(m_fx.probe.calls, QStringList({"stop", "start 127.0.73.1 com.brontavia.wireguard"}));
        QVERIFY(m_fx.log().contains("A change is under way: the new place is queued"));
    }

    void changeCountryWhileDisconnecting()
    {
        setStage(WireguardStage::disconnecting);
        m_fx.probe.calls.clear();
        // The choice is kept and stored for the next connect, but nothing is started or stopped
        // while the disconnect is still running.
        await(m_fx.vpn->changeCountry(1));
        QCOMPARE(m_fx.vpn->selectedServerIndex(), 1);
        QVERIFY(m_fx.store->read(QString(keys::selectedServer)) == Json(1));
        QVERIFY(m_fx.probe.calls.isEmpty());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnecting);
    }

    void savedProtocol_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<Protocol>("protocol");
        QTest::addRow("absent") << QString() << Protocol::wireguard;
        QTest::addRow("wireguard") << "Protocol.wireguard" << Protocol::wireguard;
        QTest::addRow("openVPN") << "Protocol.openVPN" << Protocol::openVPN;
        // The stored text is compared with its case, so this spelling is not recognised and falls
        // back to WireGuard, as an absent value does.
        QTest::addRow("openvpn in lower case") << "protocol.openvpn" << Protocol::wireguard;
        QTest::addRow("ikev2 is never chosen") << "Protocol.ikev2" << Protocol::wireguard;
    }
    void savedProtocol()
    {
        QFETCH(QString, stored);
        QFETCH(Protocol, protocol);
        if (!stored.isNull())
            await(m_fx.store->write(QString(keys::protocol), toStd(stored)));
        // await() hands the result back in an optional, which is empty when there is none.
        // Comparing with an optional therefore also checks that the call finished.
        QCOMPARE(await(m_fx.vpn->getSavedProtocol()), std::optional(protocol));
    }

    void statusTimerRunsFromInitUntilLogout()
    {
        m_fx.vpn->onInit();
        QVERIFY(m_fx.vpn->connection().isStatusMonitoringActive());
        setStage(WireguardStage::connected);
        await(m_fx.vpn->connection().checkConnectionStatus());
        QVERIFY(m_fx.log().contains("Connection status: ConnectionStatus.connected"));
        m_fx.vpn->resetStateOnLogout();
        QVERIFY(!m_fx.vpn->connection().isStatusMonitoringActive());
        QVERIFY(m_fx.vpn->documents().tosText().isEmpty());
        // Logout stops the monitoring but does not use it up: it can be started again afterwards.
        m_fx.vpn->connection().startStatusMonitoring();
        QVERIFY(m_fx.vpn->connection().isStatusMonitoringActive());
    }

    // Started in the tray with the switch stored on, no screen is shown: the
    // first connect (a tray Connect) still raises the tunnel behind it.
    void theKillSwitchHoldsWithoutAScreen()
    {
        // Stored before onInit(), which has to find it. The switch is read in the background, so
        // the next check waits for it and does not compare at once.
        await(m_fx.store->write(QString(keys::killSwitchEnabled), true));
        m_fx.vpn->onInit();
        QTRY_VERIFY(m_fx.vpn->connection().killSwitchEnabled());
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // "use" hands the stored switch to the backend for later starts, while "apply" changes it
        // at once; killSwitchAndAutoConnect shows both. No toggle is made here, so "use on" is the
        // entry to look for.
        QVERIFY2(m_fx.probe.killSwitchCalls.contains(QStringLiteral("use on")), qPrintable(m_fx.probe.killSwitchCalls.join(u',')));
        await(m_fx.vpn->toggleVpn());
    }

    // A stored OpenVPN protocol (nothing writes one, but an old store may
    // hold it) connects over WireGuard; the status poll and logout follow
    // that road, so the window shows the tunnel and logout takes it down.
    void aStoredOpenvpnFollowsTheWireguardRoad()
    {
        m_fx.vpn->setProtocol(Protocol::openVPN);
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        m_fx.probe.stage = WireguardStage::connected;
        m_fx.vpn->connection().startGettingStage();
        // Long enough for the one-second poll to run at least once. A poll that followed the
        // protocol setting would ask for the OpenVPN stage here and could turn the status away
        // from connected.
        settle(1500);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        AuthController auth(*m_fx.store, *m_fx.vpn);
        await(auth.logout(), 10000);
        // The last call has to be the WireGuard stop and not "openvpn disconnect": logout ends the
        // tunnel that was really raised.
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("stop"));
    }

    // The protocol changed while a tunnel is up: the poll and the power
    // button still follow the road the connect took, so the disconnect ends
    // the WireGuard tunnel that is really there.
    void aProtocolChangedWhileUpLeavesTheRoadAsTaken()
    {
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        // Changes the setting under a live tunnel. The road is fixed when the connect is made, so
        // the setting counts from the next connect on.
        m_fx.vpn->setProtocol(Protocol::ikev2);
        QCOMPARE(m_fx.vpn->connection().road(), Protocol::wireguard);
        setStage(WireguardStage::connected);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        await(m_fx.vpn->toggleVpn());
        // Had the press followed the new setting, the disconnect would have gone to the IKEv2 host
        // channel and left the WireGuard tunnel up.
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("stop"));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    void initVpnsInitialisesTheTunnelService()
    {
        await(m_fx.vpn->initVpns());
        QCOMPARE(m_fx.probe.calls.last(), QStringLiteral("initialize Brontavia"));
        const QString log = m_fx.log();
        // The lines are matched as one block, so their order counts and no other line may come
        // between them.
        QVERIFY(log.contains("Initializing VPN protocols\nInitializing WireGuard\nWireGuard initialized for Android/Windows\n"
                             "VPN state monitoring started\nVPN protocols initialized successfully\n"));
    }

    void killSwitchAndAutoConnect()
    {
        // Nothing is stored yet, so both settings are read as off. This read is also what puts
        // "use off" at the head of the list checked below.
        await(m_fx.vpn->connection().killSwitch());
        await(m_fx.vpn->autoConnect());
        QVERIFY(!m_fx.vpn->connection().killSwitchEnabled());
        QVERIFY(!m_fx.vpn->autoConnectEnabled());

        await(m_fx.vpn->connection().toggleKillSwitchState());
        QVERIFY(m_fx.store->read(QString(keys::killSwitchEnabled)) == Json(true));
        await(m_fx.vpn->connection().toggleKillSwitchState());
        QVERIFY(m_fx.store->read(QString(keys::killSwitchEnabled)) == Json(false));
        QVERIFY(m_fx.log().contains("Kill Switch toggled to: true\nKill Switch toggled to: false\n"));
        // The stored switch reaches the backend at start; a toggle applies now.
        QCOMPARE(m_fx.probe.killSwitchCalls, QStringList({"use off", "apply on", "apply off"}));

        // While connected over WireGuard the tunnel stays up: the switch
        // changes on it, and a refusal puts the switch back.
        await(m_fx.vpn->toggleVpn());
        // Taken while connected. Comparing against it later shows that neither the switch nor
        // auto-connect caused a start or a stop.
        const QStringList calls = m_fx.probe.calls;
        m_fx.probe.failKillSwitch = true;
        // The switch was off, so this tries to turn it on. After the refusal both the value in
        // memory and the stored one must be off again; if they differed, the next start would use
        // a switch the user does not see.
        await(m_fx.vpn->connection().toggleKillSwitchState());
        QCOMPARE(m_fx.probe.calls, calls);
        QVERIFY(!m_fx.vpn->connection().killSwitchEnabled());
        QVERIFY(m_fx.store->read(QString(keys::killSwitchEnabled)) == Json(false));
        QVERIFY(m_fx.log().contains("Kill switch could not be changed: kill switch refused by the test"));
        m_fx.probe.failKillSwitch = false;

        await(m_fx.store->write(QString(keys::autoConnect), true));
        await(m_fx.vpn->autoConnect());
        QVERIFY(m_fx.vpn->autoConnectEnabled());
        QCOMPARE(m_fx.probe.calls, calls); // auto-connect starts nothing
    }

    // The IKEv2 road through a recording host channel.
    void ikev2Connect()
    {
        m_fx.vpn->setProtocol(Protocol::ikev2);
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.probe.channelCalls.size(), 1);
        const auto &[method, arguments] = m_fx.probe.channelCalls.first();
        QCOMPARE(method, QStringLiteral("connect"));
        // The stored name "carol" goes out as "carol_windows", and the kill switch travels as the
        // text "false" because it is passed among string arguments.
        const VpnHostChannel::Arguments expected{{"Type", "IKEv2"},         {"Server", kAgent},
                                                 {"Username", "carol_windows"}, {"Password", kPassword},
                                                 {"Name", "Brontavia VPN"},     {"KillSwitch", "false"}};
        QCOMPARE(arguments, expected);
        // The host channel accepting the call is not taken as a tunnel that is up, so the status
        // stays at connecting.
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connecting);
        QCOMPARE(m_fx.vpn->connection().pingMs(), 23);
        const QString log = m_fx.log();
        QVERIFY(log.contains("DNS servers: 1.1.1.1,1.0.0.1"));
        QVERIFY(log.contains("Ping speed: 23ms"));
        QVERIFY(!log.contains(kPassword));
        QVERIFY(m_snacks.isEmpty());

        // connecting counts as up: the next press disconnects.
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.probe.channelCalls.last().first, QStringLiteral("disconnect"));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    void ikev2Failures_data()
    {
        // Each row breaks one step of the connect: the agent that is asked, the credentials, or
        // the host channel. The message tells which step gave up.
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("channelFails");
        QTest::addColumn<QString>("message");
        QTest::addRow("agent does not answer") << "127.0.73.99" << kPassword << false
                                               << "Failed to connect: server is not responding!";
        QTest::addRow("empty password") << kAgent << "" << false << "Username or password is missing";
        QTest::addRow("host channel fails") << kAgent << kPassword << true
                                            << "Failed to connect: channel refused by the test";
    }
    void ikev2Failures()
    {
        QFETCH(QString, domain);
        QFETCH(QString, password);
        QFETCH(bool, channelFails);
        QFETCH(QString, message);
        // The empty name leaves the one init() stored: the channel row gets past the check for
        // missing credentials, which it could not do without a name.
        m_fx.setCredentials(std::nullopt, password);
        m_fx.probe.channelFails = channelFails;
        m_fx.vpn->setProtocol(Protocol::ikev2);
        await(m_fx.vpn->connection().connectIkeav2(domain));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        // The status, the connecting flag and the request must all fall back together. One left
        // behind would keep showing or pursuing a connect that has already failed.
        QVERIFY(!m_fx.vpn->isConnecting());
        QVERIFY(!m_fx.vpn->connectRequested());
        QCOMPARE(m_snacks.size(), 1);
        QCOMPARE(m_snacks.first().title, QStringLiteral("Connection Error"));
        QCOMPARE(m_snacks.first().message, message);
        // The poll does not bring connecting back.
        await(m_fx.vpn->connection().listenIkeav2Status());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    void ikev2DisconnectFailure()
    {
        m_fx.probe.channelFails = true;
        // The status ends at disconnected even though the host channel refused, and the user is
        // told once about the refusal.
        await(m_fx.vpn->connection().disconnectIkeav2());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QCOMPARE(m_snacks.size(), 1);
        QCOMPARE(m_snacks.first().title, QStringLiteral("Disconnection Error"));
        QCOMPARE(m_snacks.first().message, QStringLiteral("Error while disconnecting: channel refused by the test"));
    }

    // Without a native host the dormant road fails cleanly.
    void missingHostChannelFailsClearly()
    {
        MissingVpnHostChannel channel;
        // The failure comes back as a result carrying an error. The check below first makes sure
        // the call finished and then that its result is not ok.
        const auto result = await(channel.invoke(QStringLiteral("connect"), {}));
        QVERIFY(result && !result->ok());
        QVERIFY(result->error().contains("IKEv2 is not available on this platform"));
    }

    // A tunnel that went away underneath is raised again: the tries go to
    // the location's other host in turn, with pauses that double up to
    // the limit; the user's disconnect ends them.
    void reconnectsATunnelThatWentDown()
    {
        // Two hosts in one sub-location. The first host of a sub-location is the one chosen, so
        // the first connect goes to the agent and the silent host is met only during the tries.
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent, kSilentHost}})}));
        m_fx.vpn->connection().setReconnectTiming(fastTiming());
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        m_fx.probe.calls.clear();
        // Refuses the next start alone. Try 1 to the agent is refused, try 2 finds no agent at the
        // silent host, and try 3 is back at the agent and succeeds.
        m_fx.probe.failStartsLeft = 1;

        setStage(WireguardStage::disconnected);
        // The drop was not asked for, so the user sees connecting and the request stays on while
        // the tries run.
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connecting);
        QVERIFY(m_fx.vpn->connectRequested());
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 3000);
        const QString log = m_fx.log();
        QVERIFY(log.contains("Reconnecting: the tunnel went down without a disconnect\n"));
        QVERIFY(log.contains("Reconnect try 1 to 127.0.73.1 failed: start refused by the test; next try in 0.01 s"));
        QVERIFY(log.contains("Reconnect try 2 to 127.0.73.9 failed: Exception: Empty WireGuard configuration; next try in 0.02 s"));
        QVERIFY(log.contains("Connection restored to 127.0.73.1 after 3 tries"));
        // Three tries but two starts: the silent host gave no configuration, so try 2 ended before
        // the tunnel service was asked.
        QCOMPARE(m_fx.probe.calls.filter("start").size(), 2);
    }

    // The host that answered a reconnect becomes the connection's host,
    // which Home and the tray show.
    void theHostShownIsTheOneReconnectedTo()
    {
        const QString otherHost = QStringLiteral("127.0.73.2");
        DevAgent other;
        QVERIFY(other.listen(QHostAddress(otherHost), 5000));
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}, {otherHost}})}));
        m_fx.vpn->connection().setReconnectTiming(fastTiming());
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        const ChosenHost first = m_fx.vpn->connection().currentHost();
        QVERIFY(first.address == kAgent || first.address == otherHost);

        // The tunnel's own host refuses the next start; the other one answers.
        m_fx.probe.failStartsLeft = 1;
        setStage(WireguardStage::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 3000);
        const QString expected = first.address == kAgent ? otherHost : kAgent;
        QCOMPARE(m_fx.vpn->connection().currentHost().address, expected);
        QCOMPARE(m_fx.vpn->connection().currentHost().locationName, QStringLiteral("Location 1"));
        // The place shown is that host's city, whatever the selection says.
        QCOMPARE(m_fx.vpn->shownPlace().location, 0);
        QCOMPARE(m_fx.vpn->shownPlace().subLocation, expected == kAgent ? 0 : 1);
        m_fx.vpn->setSelectedSubServerIndex(expected == kAgent ? 1 : 0);
        QCOMPARE(m_fx.vpn->shownPlace().subLocation, expected == kAgent ? 0 : 1);
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->shownPlace().subLocation, m_fx.vpn->selectedSubServerIndex());
    }

    // What the user is told through a reconnect: "reconnecting", held back
    // by the kill switch or not, from the moment the tunnel goes until it
    // is up again; the switch changed meanwhile changes what is told.
    void theShownStateFollowsAReconnect_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<ShownState>("whileDown");
        QTest::addRow("behind the kill switch") << true << ShownState::reconnectingHeld;
        QTest::addRow("without it") << false << ShownState::reconnecting;
    }
    void theShownStateFollowsAReconnect()
    {
        QFETCH(bool, killSwitch);
        QFETCH(ShownState, whileDown);
        Connection &connection = m_fx.vpn->connection();
        if (killSwitch)
            await(connection.toggleKillSwitchState());
        connection.setReconnectTiming(fastTiming());
        QCOMPARE(connection.shownState(), ShownState::disconnected);
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(connection.shownState(), ShownState::connected);
        QList<ShownState> told;
        connect(&connection, &Connection::shownStateChanged, this, [&] { told << connection.shownState(); });

        m_fx.probe.failStart = true;
        setStage(WireguardStage::disconnected);
        QCOMPARE(connection.shownState(), whileDown);
        await(connection.toggleKillSwitchState());
        const ShownState other = killSwitch ? ShownState::reconnecting : ShownState::reconnectingHeld;
        QCOMPARE(connection.shownState(), other);
        m_fx.probe.failStart = false;
        QTRY_COMPARE_WITH_TIMEOUT(connection.shownState(), ShownState::connected, 3000);
        QCOMPARE(told, (QList<ShownState>{whileDown, other, ShownState::connected}));

        await(m_fx.vpn->toggleVpn());
        QCOMPARE(connection.shownState(), ShownState::disconnected);
    }

    void reconnectPausesGrowToTheLimitAndTheUserStopsThem()
    {
        m_fx.vpn->connection().setReconnectTiming(fastTiming());
        await(m_fx.vpn->toggleVpn());
        // Unlike failStartsLeft, this refuses starts until it is cleared, so the tries go on and
        // the pauses can grow.
        m_fx.probe.failStart = true;
        setStage(WireguardStage::disconnected);
        // The space after the number keeps a later try such as 60 from matching.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.log().contains("Reconnect try 6 "), 5000);
        const QRegularExpression pause(QStringLiteral("; next try in ([0-9.]+) s"));
        QStringList pauses;
        for (auto match = pause.globalMatch(m_fx.log()); match.hasNext();)
            pauses << match.next().captured(1);
        // The pause starts at 10 ms and doubles to 20, 40 and 80. The next would be 160, which the
        // limit of 80 ms cuts back. More tries may have been logged by now, so the first six
        // pauses are compared.
        QCOMPARE(pauses.mid(0, 6), QStringList({"0.01", "0.02", "0.04", "0.08", "0.08", "0.08"}));

        await(m_fx.vpn->toggleVpn()); // the user's disconnect
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY(!m_fx.vpn->connectRequested());
        const int starts = m_fx.probe.calls.filter("start").size();
        // Several times the longest pause of 80 ms, so a try still waiting to run would have made
        // its start by now.
        settle(300);
        QCOMPARE(m_fx.probe.calls.filter("start").size(), starts);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
    }

    // A wake, a network change and the periodic check each look at the
    // handshake; only a host that stays silent after a nudge through the
    // tunnel brings a reconnect. An idle tunnel is not a dead one.
    void healthChecks_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("kind"); // LastHandshake::Kind
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("nudgeAnswers");
        QTest::addColumn<bool>("reconnects");
        const int at = int(LastHandshake::Kind::at);
        QTest::addRow("wake, recent handshake") << "wake" << at << 30 << false << false;
        QTest::addRow("network change, recent handshake") << "network" << at << 30 << false << false;
        QTest::addRow("wake, idle tunnel answers the nudge") << "wake" << at << 400 << true << false;
        QTest::addRow("wake, silent host") << "wake" << at << 400 << false << true;
        QTest::addRow("network change, silent host") << "network" << at << 400 << false << true;
        QTest::addRow("periodic check, silent host") << "timer" << at << 181 << false << true;
        QTest::addRow("backend cannot tell") << "wake" << int(LastHandshake::Kind::unknown) << 0 << false << false;
    }
    void healthChecks()
    {
        QFETCH(QString, trigger);
        QFETCH(int, kind);
        QFETCH(int, ageSeconds);
        QFETCH(bool, nudgeAnswers);
        QFETCH(bool, reconnects);
        tunnelwatch::Timing timing = fastTiming();
        timing.checkEvery = trigger == "timer" ? std::chrono::milliseconds(50) : std::chrono::hours(1);
        m_fx.vpn->connection().setReconnectTiming(timing);
        QVERIFY(!m_fx.probe.events->listening()); // nothing to hear before a tunnel
        await(m_fx.vpn->toggleVpn());
        QTRY_VERIFY(m_fx.probe.events->listening());
        m_fx.probe.calls.clear();
        m_fx.probe.handshake = {LastHandshake::Kind(kind), std::chrono::seconds(ageSeconds)};
        m_fx.probe.handshakeAfterStart = LastHandshake{LastHandshake::Kind::at, std::chrono::seconds(0)};
        m_fx.probe.echoShakesHands = nudgeAnswers;
        m_fx.probe.handshakeQueries = 0;

        if (trigger == "wake")
            emit m_fx.probe.events->wokeUp();
        else if (trigger == "network")
            emit m_fx.probe.events->networkChanged();
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.probe.handshakeQueries > 0, 2000);
        // The nudge, its wait and the new start take longer on a loaded machine.
        if (reconnects)
            QTRY_COMPARE_WITH_TIMEOUT(m_fx.probe.calls.filter("start").size(), 1, 5000);
        settle(200);
        QCOMPARE(m_fx.probe.calls.filter("start").size(), reconnects ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 3000);
        if (reconnects) {
            const QString why = trigger == "wake" ? "the machine woke from sleep"
                              : trigger == "network" ? "the network changed" : "the periodic check";
            QVERIFY(m_fx.log().contains("Reconnecting: no handshake from the host for over 180 s (" + why + ")"));
            // The nudge went into the tunnel: the agent's network is 10.78.0.0/24.
            QVERIFY(m_fx.probe.echoHosts.contains("10.78.0.1"));
        }
    }

    // Where the tunnel's traffic can be read, a host is suspected when
    // something went in after the last thing that came back, longer ago than
    // the limit, whatever pauses the traffic takes; it is confirmed when a
    // nudge brings nothing back either. An idle tunnel, one with only the
    // system's own packet now and then, or one whose host still answers, is
    // left alone.
    void trafficWatch_data()
    {
        QTest::addColumn<QString>("pattern"); // what goes in, in ticks of 10 ms
        QTest::addColumn<bool>("hostAnswersTraffic");
        QTest::addColumn<bool>("nudgeAnswers");
        QTest::addColumn<bool>("suspected");
        QTest::addColumn<bool>("reconnects");
        QTest::addRow("idle tunnel") << "none" << false << false << false << false;
        QTest::addRow("the system's own chatter") << "chatter" << false << false << false << false;
        QTest::addRow("traffic both ways") << "steady" << true << true << false << false;
        QTest::addRow("one-way traffic, the host answers the nudge") << "steady" << false << true << true << false;
        QTest::addRow("the host went silent") << "steady" << false << false << true << true;
        // Real traffic pauses for longer than a check: the wait runs on.
        QTest::addRow("bursts with pauses, the host went silent") << "bursts" << false << false << true << true;
        QTest::addRow("bursts with pauses, both ways") << "bursts" << true << true << false << false;
        QTest::addRow("a small echo now and then, the host went silent") << "sparse" << false << false << true << true;
    }
    void trafficWatch()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, hostAnswersTraffic);
        QFETCH(bool, nudgeAnswers);
        QFETCH(bool, suspected);
        QFETCH(bool, reconnects);
        using namespace std::chrono_literals;
        tunnelwatch::Timing timing = fastTiming();
        timing.checkEvery = 20ms;
        timing.suspectAfter = 150ms;
        timing.handshakeWait = 60ms;
        timing.counterPoll = 10ms;
        m_fx.vpn->connection().setReconnectTiming(timing);
        m_fx.probe.counters = TrafficCounters{};
        await(m_fx.vpn->toggleVpn());
        m_fx.probe.calls.clear();
        m_fx.probe.echoAnswer = nudgeAnswers ? std::optional(std::chrono::microseconds(900)) : std::nullopt;
        QTimer traffic;
        int tick = 0;
        connect(&traffic, &QTimer::timeout, this, [&] {
            ++tick;
            quint64 out = 0;
            if (pattern == "chatter" && tick % 6 == 0)
                out = 48; // a router solicitation, on and on: never three within the wait
            else if (pattern == "steady")
                out = 1200;
            else if (pattern == "bursts" && tick % 12 < 3)
                out = 1200; // three packets, then four checks of nothing
            else if (pattern == "sparse" && tick % 8 == 0)
                out = 84; // one ping
            m_fx.probe.counters->sent += out;
            if (hostAnswersTraffic && out)
                m_fx.probe.counters->received += out;
        });
        traffic.start(10ms);
        if (reconnects)
            QTRY_COMPARE_WITH_TIMEOUT(m_fx.probe.calls.filter("start").size(), 1, 5000);
        else
            settle(600);
        traffic.stop();
        const QString log = m_fx.log();
        QCOMPARE(log.contains("The host may be gone: nothing came back for "), suspected);
        QCOMPARE(log.contains("Reconnecting: the host stopped answering"), reconnects);
        QCOMPARE(m_fx.probe.calls.filter("start").size(), reconnects ? 1 : 0);
        // The host answers again: the tries end with the tunnel back, so
        // none of them outlives the test.
        m_fx.probe.echoAnswer = std::chrono::microseconds(23700);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 5000);
    }

    // Behind the kill switch the agent is out of reach: the tunnel comes
    // back from the configuration it had, without asking the agent.
    void behindTheKillSwitchTheKeptConfigurationReturns()
    {
        await(m_fx.vpn->connection().toggleKillSwitchState());
        m_fx.vpn->connection().setReconnectTiming(fastTiming());
        await(m_fx.vpn->toggleVpn());
        const QString config = m_fx.probe.lastConfig;
        // The first connect did ask the agent. The count taken here must not grow while the tunnel
        // is brought back.
        const int agentRequests = m_fx.agent->requests().size();
        setStage(WireguardStage::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.vpn->connectionStatus(), ConnectionStatus::connected, 3000);
        QCOMPARE(m_fx.probe.lastConfig, config);
        QCOMPARE(m_fx.agent->requests().size(), agentRequests);
        // The list is searched for an entry that is exactly "stop": the tunnel is raised again
        // without one first.
        QVERIFY(!m_fx.probe.calls.contains("stop"));
    }

    // After the user's disconnect nothing is raised again: a tunnel that
    // shows up (another program's, or one an earlier run left) and goes
    // away is only shown.
    void afterTheUsersDisconnectNothingIsRaisedAgain()
    {
        m_fx.vpn->connection().setReconnectTiming(fastTiming());
        await(m_fx.vpn->toggleVpn());
        // The second press withdraws the request to be connected, and that is what separates this
        // drop from the one in reconnectsATunnelThatWentDown.
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        m_fx.probe.calls.clear();
        setStage(WireguardStage::connected);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        setStage(WireguardStage::disconnected);
        // The first pause is 10 ms, so a reconnect begun by the drop would have made its start
        // long before this ends.
        settle(300);
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::disconnected);
        QVERIFY2(m_fx.probe.calls.filter(QRegularExpression("^start")).isEmpty(), qPrintable(m_fx.probe.calls.join(", ")));
    }

    // A location change with the switch on never lifts the rules: the
    // tunnel is stopped for the change, the next host's agent is reached
    // at its address (no name lookup gets out), and its endpoint name
    // becomes that address. Without an address the tunnel stays, and the
    // user is told.
    void locationChangeBehindTheKillSwitch_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("nextHost"); // "domain|ip"
        QTest::addColumn<QString>("expectedStop");
        QTest::addColumn<bool>("moves");
        QTest::addRow("switch on, host by name")
            << true << "vpn-two.example|" + kAgent << "stop for change " + kAgent + ":5000" << true;
        // Nothing follows the bar, so there is no address to allow through the rules. The empty
        // expected stop means that the tunnel must not be stopped at all.
        QTest::addRow("switch on, host with no address") << true << "vpn-two.example|" << QString() << false;
        QTest::addRow("switch off") << false << kAgent << "stop" << true;
    }
    void locationChangeBehindTheKillSwitch()
    {
        QFETCH(bool, killSwitch);
        QFETCH(QString, nextHost);
        QFETCH(QString, expectedStop);
        QFETCH(bool, moves);
        m_fx.vpn->catalogue().setCatalogue(makeCatalogue({makeLocation(1, {{kAgent}}), makeLocation(2, {{nextHost}})}));
        m_fx.agent->setEndpoint(QStringLiteral("vpn-two.example"));
        // A failed check leaves the function early, and the agent serves the whole class. The
        // guard puts the endpoint back on that way out as well, so that later tests do not get
        // this name.
        const auto endpointBack = qScopeGuard([&] { m_fx.agent->setEndpoint(QStringLiteral("127.0.0.1")); });
        if (killSwitch)
            await(m_fx.vpn->connection().toggleKillSwitchState());
        await(m_fx.vpn->toggleVpn());
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        m_fx.probe.calls.clear();

        // The call returns true in the row that cannot leave, too: it tells that the request was
        // dealt with, and the selected index tells whether the place changed.
        QVERIFY(await(m_fx.vpn->changeCountry(1), 10000));
        // A change that cannot leave says so and keeps showing the place the
        // tunnel still goes to.
        QCOMPARE(m_fx.vpn->selectedServerIndex(), moves ? 1 : 0);
        QVERIFY(m_fx.store->read(QString(keys::selectedServer)) == Json(moves ? 1 : 0));
        QCOMPARE(m_fx.vpn->connectionStatus(), ConnectionStatus::connected);
        if (!moves) {
            QCOMPARE(m_snacks.size(), 1);
            QCOMPARE(m_snacks.first().message, QStringLiteral("Could not reach Location 2; still connected to Location 1"));
        }
        // The pattern takes in both the plain stop and "stop for change …", so a stop of the wrong
        // kind shows up in the comparison.
        const QStringList stops = m_fx.probe.calls.filter(QRegularExpression("^stop"));
        QCOMPARE(stops, expectedStop.isEmpty() ? QStringList() : QStringList{expectedStop});
        QCOMPARE(m_fx.probe.calls.filter(QRegularExpression("^start")).size(), moves ? 1 : 0);
        // The agent gave out the name vpn-two.example as its endpoint. Behind the switch the
        // configuration that reaches the service must hold the address in its place, with the port
        // kept.
        if (killSwitch && moves)
            QVERIFY2(m_fx.probe.lastConfig.contains("Endpoint = " + kAgent + ":51820"), qPrintable(m_fx.probe.lastConfig));
        if (!moves)
            QVERIFY(m_fx.log().contains("No address for the next host: staying on the current server"));
        await(m_fx.vpn->toggleVpn());
    }

    // With the switch on, the health check keeps its rules; rules that
    // cannot be put back are told, not hidden.
    void killSwitchRulesAreKept()
    {
        await(m_fx.vpn->connection().toggleKillSwitchState());
        tunnelwatch::Timing timing = fastTiming();
        timing.checkEvery = std::chrono::milliseconds(50);
        m_fx.vpn->connection().setReconnectTiming(timing);
        await(m_fx.vpn->toggleVpn());
        // The health check runs every 50 ms here and has the rules kept each time. While that
        // works the user is told nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.probe.killSwitchKeeps > 0, 2000);
        QVERIFY(m_snacks.isEmpty());

        m_fx.probe.killSwitchRulesGone = true;
        QTRY_VERIFY_WITH_TIMEOUT(!m_snacks.isEmpty(), 2000);
        QCOMPARE(m_snacks.first().title, QStringLiteral("Kill Switch is not holding"));
        const int keeps = m_fx.probe.killSwitchKeeps;
        // Waits for at least three more rounds with the rules still gone. The message count below
        // then shows that the repeated failures did not repeat the message.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.probe.killSwitchKeeps > keeps + 2, 2000);
        QCOMPARE(m_snacks.size(), 1); // told once
        QVERIFY(m_fx.log().contains("The kill switch's rules could not be put back: rules gone in the test"));
        await(m_fx.vpn->toggleVpn());
    }

private:
    // Short waits for the reconnect tests, with the periodic check an hour away so that it does
    // not act unless a test shortens it. The caller gets its own copy to adjust. The pauses appear
    // in the expected logs, 10 ms as "0.01 s" and 80 ms as the limit, so they change together.
    static tunnelwatch::Timing fastTiming()
    {
        using namespace std::chrono_literals;
        tunnelwatch::Timing timing;
        timing.checkEvery = 1h;
        timing.handshakeWait = 30ms;
        timing.handshakePoll = 10ms;
        timing.firstPause = 10ms;
        timing.longestPause = 80ms;
        return timing;
    }

    // Brings connectionStatus to the stage through the poll.
    void setStage(WireguardStage stage)
    {
        m_fx.probe.stage = stage;
        await(m_fx.vpn->connection().listenWireguardStatus());
    }

    // Shared by all the tests and given the agent's address. It holds the controller, the store,
    // the probe and the agent, which init() and cleanup() reset around each row.
    ConnectionFixture m_fx{kAgent};
    QList<Snack> m_snacks;
};

BRONTAVIA_GUILESS_TEST_MAIN(TestConnectionController)
#include "tst_connection_controller.moc"
