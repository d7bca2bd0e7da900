// Apps outside the VPN on Linux, as plain values: which systemd units a
// desktop starts an application in and whose they are, where cgroup v2 is
// and how nft names a cgroup there, the users' lists, the rules that let
// those apps' sockets pass and route them beside the tunnel, and the
// service's requests for them. The labs (tst_tunnel_helper) send the packets.
#include "service/linux/app_scope.h"
#include "service/linux/cgroup_place.h"
#include "service/linux/nft_rules.h"
#include "service/linux/outside_apps.h"
#include "service/what_passes.h"
#include "tunnel_protocol/tunnel_request.h"
#include "support/suite_main.h"

#include <QTest>

namespace {

QStringList texts(const std::vector<std::string> &items)
{
    QStringList list;
    for (const std::string &item : items)
        list << QString::fromStdString(item);
    return list;
}

} // namespace

class TestOutsideApps : public QObject
{
    Q_OBJECT

private slots:
    // GNOME and Flatpak put their launcher in front, KDE often none; the
    // id's own dashes are escaped, so the unit's dashes split it.
    void aUnitNamesItsApplication_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("GNOME") << "app-gnome-org.gnome.Terminal-3412.scope"
                               << QStringList{"gnome-org.gnome.Terminal.desktop", "org.gnome.Terminal.desktop"};
        QTest::addRow("Flatpak") << "app-flatpak-org.mozilla.firefox-12345.scope"
                                 << QStringList{"flatpak-org.mozilla.firefox.desktop", "org.mozilla.firefox.desktop"};
        QTest::addRow("no launcher (KDE)") << "app-org.kde.konsole-a1b2c3.scope" << QStringList{"org.kde.konsole.desktop"};
        QTest::addRow("escaped dashes") << "app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-2280.scope"
                                        << QStringList{"gnome-org.gnome.Evolution-alarm-notify.desktop",
                                                       "org.gnome.Evolution-alarm-notify.desktop"};
        QTest::addRow("autostarted service") << "app-gnome-org.gnome.SettingsDaemon.Wacom@autostart.service"
                                             << QStringList{"gnome-org.gnome.SettingsDaemon.Wacom.desktop",
                                                            "org.gnome.SettingsDaemon.Wacom.desktop"};
        QTest::addRow("a session scope") << "session-2.scope" << QStringList{};
        QTest::addRow("a slice") << "app-gnome-org.gnome.Terminal.slice" << QStringList{};
        QTest::addRow("a terminal's child") << "vte-spawn-4b2c.scope" << QStringList{};
        QTest::addRow("no random part") << "app-firefox.scope" << QStringList{};
        QTest::addRow("a slash escaped") << "app-gnome-a\\x2fb-1.scope" << QStringList{};
        QTest::addRow("a broken escape") << "app-gnome-a\\x2-1.scope" << QStringList{};
        QTest::addRow("an empty part") << "app-gnome--1.scope" << QStringList{};
    }
    void aUnitNamesItsApplication()
    {
        QFETCH(QString, unit);
        QFETCH(QStringList, ids);
        QCOMPARE(texts(appscope::desktopIds(unit.toStdString())), ids);
    }

    // The owner is the uid of the user's manager, told by the folders only
    // root makes; the two must agree.
    void aSessionsOwnerIsItsManagersUid_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("uid");
        QTest::addRow("an app's scope") << "user.slice/user-1000.slice/user@1000.service/app.slice/app-x-y-1.scope" << 1000;
        QTest::addRow("a nested slice") << "user.slice/user-42.slice/user@42.service/app.slice/app-y.slice/app-x-y-1.scope" << 42;
        QTest::addRow("the slice and manager disagree") << "user.slice/user-1000.slice/user@1001.service/app.slice/a" << -1;
        QTest::addRow("a session scope") << "user.slice/user-1000.slice/session-2.scope/x" << -1;
        QTest::addRow("a system service") << "system.slice/user@1000.service/a/b" << -1;
        QTest::addRow("not a number") << "user.slice/user-x.slice/user@x.service/app.slice/a" << -1;
    }
    void aSessionsOwnerIsItsManagersUid()
    {
        QFETCH(QString, path);
        QFETCH(int, uid);
        const std::optional<uid_t> owner = appscope::sessionOwner(path.toStdString());
        QCOMPARE(owner ? int(*owner) : -1, uid);
    }

    void cgroupV2IsFoundWhereItIsMounted()
    {
        const std::string hybrid =
            "25 30 0:23 / /sys/fs/cgroup ro,nosuid - tmpfs tmpfs ro,mode=755\n"
            "26 25 0:24 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec shared:5 - cgroup2 cgroup2 rw,nsdelegate\n";
        QCOMPARE(cgroupplace::cgroup2Mount(hybrid).value_or("none"), std::string("/sys/fs/cgroup/unified"));
        const std::string unified = "30 1 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n";
        QCOMPARE(cgroupplace::cgroup2Mount(unified).value_or("none"), std::string("/sys/fs/cgroup"));
        // A container's view of a part of the hierarchy is not its root.
        QVERIFY(!cgroupplace::cgroup2Mount("30 1 0:26 /lxc/c1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"));
        QVERIFY(!cgroupplace::cgroup2Mount("30 1 0:26 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"));
        QCOMPARE(cgroupplace::unifiedPath("1:cpu:/\n0::/system.slice/brontavia-tunnel.service\n").value_or("none"),
                 std::string("/system.slice/brontavia-tunnel.service"));

        const CgroupPlace place{"/sys/fs/cgroup/unified", "/sys/fs/cgroup/unified", "/sys/fs/cgroup/unified/x"};
        const std::string scope = "/sys/fs/cgroup/unified/user.slice/user-1.slice/user@1.service/app.slice/a-b-1.scope";
        // nft looks under /sys/fs/cgroup; the level counts from the hierarchy's root.
        QCOMPARE(place.nftPath(scope), std::string("unified/user.slice/user-1.slice/user@1.service/app.slice/a-b-1.scope"));
        QCOMPARE(place.level(scope), 5u);
    }

    void aListHoldsDesktopFileIdsAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("two, one twice") << "org.gnome.Terminal.desktop\nfirefox.desktop\r\nfirefox.desktop\n\n"
                                        << QStringList{"firefox.desktop", "org.gnome.Terminal.desktop"};
        QTest::addRow("empty") << "" << QStringList{};
        QTest::addRow("no .desktop") << "firefox\n" << QStringList{"refused"};
        QTest::addRow("a path") << "../../etc/passwd.desktop\n" << QStringList{"refused"};
        QTest::addRow("nft syntax") << "a\" accept ; flush ruleset.desktop\n" << QStringList{"refused"};
        QTest::addRow("a leading dash") << "-x.desktop\n" << QStringList{"refused"};
        QString many;
        for (size_t i = 0; i <= tunnel::kMaxOutsideApps; ++i)
            many += QStringLiteral("app%1.desktop\n").arg(i);
        QTest::addRow("too many") << many << QStringList{"refused"};
    }
    void aListHoldsDesktopFileIdsAlone()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        const auto read = outsidelists::read(text.toStdString());
        QCOMPARE(read ? texts(*read) : QStringList{"refused"}, ids);
        if (read)
            QCOMPARE(outsidelists::read(outsidelists::text(*read)), read);
    }

    // The kill switch lets the chosen apps' sockets out, whatever they send
    // to; everything else keeps the rules it had.
    void theKillSwitchLetsTheChosenAppsOut()
    {
        service::Rules rules;
        rules.endpoints = {{"10.77.0.1", false, 51820}};
        rules.localNetwork = true;
        rules.localPrefixes = {"192.168.1.0/24"};
        const std::string without = killswitch::ruleset("Brontavia", whatpasses::describe(rules), {0xca6c, 0}, {0});
        rules.outside = {{"unified/user.slice/a-b-1.scope", 2}, {"x/y", 2}};
        const std::string with = killswitch::ruleset("Brontavia", whatpasses::describe(rules), {0xca6c, 0}, {0});
        QString rows = QString::fromStdString(with);
        QVERIFY(rows.contains("\t\tsocket cgroupv2 level 2 \"unified/user.slice/a-b-1.scope\" accept\n"));
        QVERIFY(rows.contains("\t\tsocket cgroupv2 level 2 \"x/y\" accept\n"));
        for (const QString &line : QString::fromStdString(without).split('\n'))
            QVERIFY2(rows.contains(line), qPrintable(line));
        QCOMPARE(rows.count('\n') - QString::fromStdString(without).count('\n'), 2);
        // Before the rows that drop: their lookups reach the resolver they ask.
        QVERIFY(rows.contains(" dport 53 drop"));
        QVERIFY(rows.indexOf("\"x/y\" accept") < rows.indexOf(" dport 53 drop"));
    }

    // Beside a full tunnel: the mark its routing skips, the connection
    // marked for the answers, the tunnel's own source address swapped for
    // the link's, and lookups to the tunnel's DNS sent to the system's own.
    void theChosenAppsTakeTheMachinesOwnRoute()
    {
        killswitch::OutsideRoute route;
        route.interfaceName = "Brontavia";
        route.fwmark = 0xca6c;
        route.tunnelAddresses = {"10.78.0.2", "fd00::2"};
        route.tunnelDns = {"10.78.0.1"};
        route.resolver = "192.168.1.1";
        const std::string none = "add table inet brontavia-outside\ndelete table inet brontavia-outside\n";
        QCOMPARE(killswitch::outsideRoute(route), none); // no app outside
        route.groups = {{"u/a-b-1.scope", 2}};
        const QString script = QString::fromStdString(killswitch::outsideRoute(route));
        const QString match = "socket cgroupv2 level 2 \"u/a-b-1.scope\"";
        QVERIFY2(script.contains("\t\ttype route hook output priority mangle; policy accept;\n\t\t" + match
                                 + " meta mark set 0xca6c ct mark set 0xca6c\n"),
                 qPrintable(script));
        QVERIFY(script.contains("\t\ttype filter hook prerouting priority mangle; policy accept;\n"
                                "\t\tct mark 0xca6c meta mark set ct mark\n"));
        // Named priorities: dstnat is prerouting's alone; nft refuses it for output.
        QVERIFY(script.contains("\t\ttype nat hook output priority -100; policy accept;\n\t\t" + match
                                + " ip daddr { 10.78.0.1 } meta l4proto { tcp, udp } th dport 53 dnat ip to 192.168.1.1\n"));
        QVERIFY(script.contains("\t\tip saddr { 10.78.0.2 } oifname != \"Brontavia\" masquerade\n"));
        QVERIFY(script.contains("\t\tip6 saddr { fd00::2 } oifname != \"Brontavia\" masquerade\n"));
        QVERIFY(!script.contains("dnat ip6")); // no IPv6 DNS in the tunnel
        route.tunnelDns.push_back("fd00::1");
        route.resolver6 = "2001:db8::53";
        QVERIFY(QString::fromStdString(killswitch::outsideRoute(route))
                    .contains(" ip6 daddr { fd00::1 } meta l4proto { tcp, udp } th dport 53 dnat ip6 to 2001:db8::53\n"));
        // No tunnel: the machine's own route is theirs already.
        route.fwmark = 0;
        route.tunnelDns.clear();
        QCOMPARE(killswitch::outsideRoute(route), none);
    }

    void theServiceTakesTheRequestsForThem_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("taken");
        QTest::addRow("show") << QStringList{"outside", "show", "Brontavia"} << "" << true;
        QTest::addRow("set, with its list") << QStringList{"outside", "set", "Brontavia"} << "firefox.desktop\n" << true;
        QTest::addRow("launch") << QStringList{"outside", "launch", "Brontavia"} << "" << true;
        QTest::addRow("launch with a body") << QStringList{"outside", "launch", "Brontavia"} << "x" << false;
        QTest::addRow("another verb") << QStringList{"outside", "clear", "Brontavia"} << "" << false;
        QTest::addRow("no verb") << QStringList{"outside", "Brontavia"} << "" << false;
    }
    void theServiceTakesTheRequestsForThem()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, body);
        QFETCH(bool, taken);
        std::vector<std::string> given;
        for (const QString &word : words)
            given.push_back(word.toStdString());
        const auto request = tunnel::readRequest(given, body.toStdString());
        QCOMPARE(bool(request), taken);
        if (!request)
            return;
        QCOMPARE(tunnel::requestWords(*request), given);
        // Through the pipe's framing and back, the list with it.
        std::string payload;
        QCOMPARE(tunnel::readFrame(tunnel::pipeRequest(*request), tunnel::kMaxPipePayload, &payload),
                 tunnel::FrameState::complete);
        const auto back = tunnel::readPipePayload(payload);
        QVERIFY(back);
        QCOMPARE(back->command, request->command);
        QCOMPARE(back->config, body.toStdString());
    }
};

BRONTAVIA_GUILESS_TEST_MAIN(TestOutsideApps)
#include "tst_outside_apps.moc"
