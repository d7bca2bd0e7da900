#pragma once

#include "models/desktop_apps.h"

#include <QHash>
#include <QWidget>

class AppsOutsideVpn;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class Store;
class ToggleSwitch;

// Settings → "Apps outside the VPN": the installed desktop applications,
// each with a switch that keeps it outside the tunnel (off for every app
// until the user turns it on), a search field, and the chosen ones first.
// Where the desktop does not start apps in units of their own, it says so
// and offers the launcher instead. The list is the service's (AppsOutsideVpn).
class AppsOutsideVpnScreen : public QWidget
{
    Q_OBJECT
public:
    // folders: where the applications are listed (desktopapps::folders()).
    explicit AppsOutsideVpnScreen(Store &store, const QStringList &folders = desktopapps::folders(),
                                  QWidget *parent = nullptr);

    // The launcher's command, as the screen offers it.
    static QString launcherCommand();

    QLineEdit *search() const { return m_search; }
    // The switch of one app, by desktop-file id; nullptr when it is not shown.
    ToggleSwitch *switchOf(const QString &id) const { return m_switches.value(id); }
    // The ids in the order the rows show them.
    QStringList shownIds() const;
    AppsOutsideVpn &controller() const { return *m_apps; }

private:
    QWidget *buildLauncherNote();
    void showRows();
    QWidget *row(const DesktopApp &app);

    AppsOutsideVpn *m_apps;
    QList<DesktopApp> m_installed;
    QLineEdit *m_search;
    QVBoxLayout *m_rows;
    QLabel *m_empty;
    QHash<QString, ToggleSwitch *> m_switches;
    QStringList m_shown;
};
