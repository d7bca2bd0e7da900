<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AppsOutsideVpnScreen</name>
    <message>
        <source>No apps found</source>
        <translation>Keine Apps gefunden</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Apps außerhalb des VPN</translation>
    </message>
    <message>
        <source>A chosen app connects without the VPN, even with the Kill Switch on, and looks names up with your own network&apos;s resolver. Everything else stays as protected as before.</source>
        <translation>Eine gewählte App verbindet sich ohne VPN, auch mit eingeschaltetem Kill Switch, und fragt Namen beim Resolver Ihres eigenen Netzes ab. Alles andere bleibt so geschützt wie zuvor.</translation>
    </message>
    <message>
        <source>Search apps</source>
        <translation>Apps suchen</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>BEFEHL</translation>
    </message>
    <message>
        <source>This desktop does not start apps in units of their own, so a switch here cannot follow them. Start an app outside the VPN with:</source>
        <translation>Diese Arbeitsumgebung startet Apps nicht in eigenen Einheiten, daher kann ein Schalter hier ihnen nicht folgen. Starten Sie eine App außerhalb des VPN mit:</translation>
    </message>
    <message>
        <source>Copy command</source>
        <translation>Befehl kopieren</translation>
    </message>
    <message>
        <source>Outside the VPN</source>
        <translation>Außerhalb des VPN</translation>
    </message>
</context>
<context>
    <name>Bottomnav</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Connecting</source>
        <translation>Verbindung wird hergestellt</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Verbindung wird wiederhergestellt</translation>
    </message>
    <message>
        <source>Changing location</source>
        <translation>Standort wird gewechselt</translation>
    </message>
    <message>
        <source>Disconnecting</source>
        <translation>Verbindung wird getrennt</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>not available on this system</source>
        <translation>auf diesem System nicht verfügbar</translation>
    </message>
    <message>
        <source>Usage: brontavia [COMMAND]

Without a command, opens the Brontavia window.

Commands:
  status [--json]       the connection: its state, location, host, since when, kill switch
  connect [LOCATION]    connect, to the location of that name or id when one is given
  disconnect            disconnect
  locations [--json]    the locations, with their measured latency where known
  --help                this help
  --version             the version

Each command asks the running Brontavia client; when none runs, one is started in the tray.
A command waits at most 45 seconds for its answer, a connect 90 seconds.

Exit codes:
  0  done
  1  the connect or the disconnect did not succeed
  2  the command line is wrong
  3  no client runs, and none could be started (no display)
  4  nobody is signed in
  5  no location of that name or id
  6  no answer in time
</source>
        <translation>Aufruf: brontavia [BEFEHL]

Ohne Befehl öffnet sich das Brontavia-Fenster.

Befehle:
  status [--json]       die Verbindung: Zustand, Standort, Server, seit wann, Kill Switch
  connect [STANDORT]    verbinden, mit dem Standort dieses Namens oder dieser ID, wenn einer angegeben ist
  disconnect            trennen
  locations [--json]    die Standorte, mit ihrer gemessenen Latenz, wo bekannt
  --help                diese Hilfe
  --version             die Version

Jeder Befehl fragt den laufenden Brontavia-Client; läuft keiner, wird einer im Infobereich gestartet.
Ein Befehl wartet höchstens 45 Sekunden auf seine Antwort, ein connect 90 Sekunden.

Rückgabewerte:
  0  erledigt
  1  das Verbinden oder Trennen ist fehlgeschlagen
  2  die Befehlszeile ist falsch
  3  kein Client läuft, und keiner konnte gestartet werden (keine Anzeige)
  4  niemand ist angemeldet
  5  kein Standort dieses Namens oder dieser ID
  6  keine Antwort in der Zeit
</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Since</source>
        <translation>Seit</translation>
    </message>
    <message>
        <source>Kill switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>No locations: the catalogue is empty.</source>
        <translation>Keine Standorte: Der Katalog ist leer.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>Latenz</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Connected to %1 (%2).</source>
        <translation>Verbunden mit %1 (%2).</translation>
    </message>
    <message>
        <source>Disconnected.</source>
        <translation>Getrennt.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>Could not connect.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Could not connect to %1.</source>
        <translation>Verbindung mit %1 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Could not disconnect.</source>
        <translation>Trennen fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Nobody is signed in to Brontavia: open the window and sign in first.</source>
        <translation>Bei Brontavia ist niemand angemeldet: Öffnen Sie das Fenster und melden Sie sich zuerst an.</translation>
    </message>
    <message>
        <source>There is no location &quot;%1&quot;: brontavia locations lists them.</source>
        <translation>Es gibt keinen Standort „%1“: brontavia locations listet sie auf.</translation>
    </message>
    <message>
        <source>Brontavia is not running, and it cannot start here: there is no display (DISPLAY or WAYLAND_DISPLAY).</source>
        <translation>Brontavia läuft nicht und kann hier nicht starten: Es gibt keine Anzeige (DISPLAY oder WAYLAND_DISPLAY).</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not start within %n seconds; its log is %1.</source>
        <translation>
            <numerusform>Brontavia ist nicht innerhalb von %n Sekunde gestartet; das Protokoll ist %1.</numerusform>
            <numerusform>Brontavia ist nicht innerhalb von %n Sekunden gestartet; das Protokoll ist %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>A program of another user answers at %1: Brontavia cannot be reached.</source>
        <translation>Unter %1 antwortet ein Programm eines anderen Benutzers: Brontavia ist nicht erreichbar.</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not finish within %n seconds.</source>
        <translation>
            <numerusform>Brontavia ist nicht innerhalb von %n Sekunde fertig geworden.</numerusform>
            <numerusform>Brontavia ist nicht innerhalb von %n Sekunden fertig geworden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;: brontavia --help lists the commands.</source>
        <translation>Unbekannter Befehl „%1“: brontavia --help listet die Befehle auf.</translation>
    </message>
    <message>
        <source>Wrong arguments: brontavia --help shows how each command is written.</source>
        <translation>Falsche Argumente: brontavia --help zeigt, wie jeder Befehl geschrieben wird.</translation>
    </message>
</context>
<context>
    <name>CurrentServerCard</name>
    <message>
        <source>Current Server</source>
        <translation>Aktueller Server</translation>
    </message>
</context>
<context>
    <name>CustomButton1</name>
    <message>
        <source>Submit</source>
        <translation>Senden</translation>
    </message>
</context>
<context>
    <name>CustomTextfiled1</name>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Passwort ausblenden</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
</context>
<context>
    <name>FeedbackScreen</name>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Betreff</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
</context>
<context>
    <name>Forget</name>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>Enter your email and we’ll send you a link to reset your password.</source>
        <translation>Geben Sie Ihre E-Mail-Adresse ein, und wir senden Ihnen einen Link zum Zurücksetzen Ihres Passworts.</translation>
    </message>
    <message>
        <source>Back to Login ? </source>
        <translation>Zurück zur Anmeldung? </translation>
    </message>
</context>
<context>
    <name>Home</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Brontavia-Logo</translation>
    </message>
    <message>
        <source>Brontavia VPN</source>
        <translation>Brontavia VPN</translation>
    </message>
    <message>
        <source>Secure your connection</source>
        <translation>Sichern Sie Ihre Verbindung</translation>
    </message>
    <message>
        <source>Fastest Server</source>
        <translation>Schnellster Server</translation>
    </message>
    <message>
        <source>Automatic selection</source>
        <translation>Automatische Auswahl</translation>
    </message>
    <message>
        <source>Tap to Select Server</source>
        <translation>Tippen, um Server zu wählen</translation>
    </message>
    <message>
        <source>Choose a location</source>
        <translation>Standort wählen</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>No favorite servers as of now</source>
        <translation>Noch keine Favoriten</translation>
    </message>
    <message>
        <source>Server Details</source>
        <translation>Serverdetails</translation>
    </message>
    <message>
        <source>No servers available</source>
        <translation>Keine Server verfügbar</translation>
    </message>
    <message>
        <source>Please check your internet connection or try again later.</source>
        <translation>Prüfen Sie Ihre Internetverbindung oder versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Server Location</source>
        <translation>Serverstandort</translation>
    </message>
    <message>
        <source>Server IP</source>
        <translation>Server-IP</translation>
    </message>
    <message>
        <source>No Location</source>
        <translation>Kein Standort</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Gesperrt: verbinden Sie sich, um online zu gehen</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
</context>
<context>
    <name>LegalDocumentScreen</name>
    <message>
        <source>Terms of Service</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>This document is in English only.</source>
        <translation>Dieses Dokument liegt nur auf Englisch vor.</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Angemeldet bleiben</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>Willkommen zurück</translation>
    </message>
    <message>
        <source>Enter your email and password to log in </source>
        <translation>Melden Sie sich mit E-Mail und Passwort an </translation>
    </message>
    <message>
        <source>Forgot Password ?</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Noch kein Konto?</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Registrieren</translation>
    </message>
</context>
<context>
    <name>PercentageProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Settings are not saved</source>
        <translation>Einstellungen werden nicht gespeichert</translation>
    </message>
    <message>
        <source>Brontavia runs without saving its settings: %1.</source>
        <translation>Brontavia läuft, ohne seine Einstellungen zu speichern: %1.</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Brontavia-Logo</translation>
    </message>
    <message>
        <source>Log Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Are you sure you want to log out? By logging out your VPN will be disconnected</source>
        <translation>Möchten Sie sich wirklich abmelden? Dabei wird Ihre VPN-Verbindung getrennt.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>All Servers</source>
        <translation>Alle Server</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>Server Locations</source>
        <translation>Serverstandorte</translation>
    </message>
    <message>
        <source>Choose your server</source>
        <translation>Wählen Sie Ihren Server</translation>
    </message>
    <message>
        <source>Search servers</source>
        <translation>Server suchen</translation>
    </message>
    <message>
        <source>Search servers...</source>
        <translation>Server suchen …</translation>
    </message>
    <message>
        <source>Close search</source>
        <translation>Suche schließen</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Serverstandorte</translation>
    </message>
    <message>
        <source>Space marks or unmarks the location as a favorite</source>
        <translation>Leertaste markiert den Standort als Favorit oder hebt dies auf</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Server wählen</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>No locations match</source>
        <translation>Keine passenden Standorte</translation>
    </message>
</context>
<context>
    <name>ServerBottomSheet</name>
    <message>
        <source>Select Server</source>
        <translation>Server wählen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Serverstandorte</translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>No Location</source>
        <translation>Kein Standort</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favorit</translation>
    </message>
</context>
<context>
    <name>Serverreport</name>
    <message>
        <source>Slow Connection</source>
        <translation>Langsame Verbindung</translation>
    </message>
    <message>
        <source>Server Down</source>
        <translation>Server ausgefallen</translation>
    </message>
    <message>
        <source>Bad Quality</source>
        <translation>Schlechte Qualität</translation>
    </message>
    <message>
        <source>Not Working</source>
        <translation>Funktioniert nicht</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Serverbericht</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Server wählen</translation>
    </message>
    <message>
        <source>Issue Type</source>
        <translation>Art des Problems</translation>
    </message>
    <message>
        <source>Additional Notes</source>
        <translation>Weitere Hinweise</translation>
    </message>
    <message>
        <source>Select Issue Type</source>
        <translation>Art des Problems wählen</translation>
    </message>
    <message>
        <source>Describe the issue in detail...</source>
        <translation>Beschreiben Sie das Problem genauer …</translation>
    </message>
    <message>
        <source>Submit Report</source>
        <translation>Bericht senden</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Please select a server</source>
        <translation>Bitte wählen Sie einen Server</translation>
    </message>
    <message>
        <source>Please select an issue</source>
        <translation>Bitte wählen Sie die Art des Problems</translation>
    </message>
    <message>
        <source>Please provide a note</source>
        <translation>Bitte fügen Sie einen Hinweis hinzu</translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Privacy &amp; Legal</source>
        <translation>Datenschutz &amp; Rechtliches</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>How we protect your data</source>
        <translation>Wie wir Ihre Daten schützen</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Legal agreement for using our app</source>
        <translation>Rechtliche Vereinbarung zur Nutzung der App</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Send Feedback</source>
        <translation>Feedback senden</translation>
    </message>
    <message>
        <source>Help us improve the app</source>
        <translation>Helfen Sie uns, die App zu verbessern</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Permanently delete your account</source>
        <translation>Ihr Konto dauerhaft löschen</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Sign out of your account</source>
        <translation>Von Ihrem Konto abmelden</translation>
    </message>
    <message>
        <source>Login to your account</source>
        <translation>Melden Sie sich an</translation>
    </message>
    <message>
        <source>Kill Switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>Block internet if VPN disconnects</source>
        <translation>Internet sperren, wenn das VPN abbricht</translation>
    </message>
    <message>
        <source>Unavailable: the firewall cannot be used</source>
        <translation>Nicht verfügbar: Die Firewall ist nicht nutzbar</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>WireGuard (Default)</source>
        <translation>WireGuard (Standard)</translation>
    </message>
    <message>
        <source>Protocol Fixed</source>
        <translation>Protokoll festgelegt</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Windows.</source>
        <translation>WireGuard ist das Standardprotokoll für Windows.</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Serverbericht</translation>
    </message>
    <message>
        <source>Report server issues or problems</source>
        <translation>Serverprobleme melden</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>System (%1)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Apps außerhalb des VPN</translation>
    </message>
    <message>
        <source>Unavailable on Windows</source>
        <translation>Unter Windows nicht verfügbar</translation>
    </message>
    <message>
        <source>Windows lets apps bypass a VPN only through a kernel driver, which Brontavia does not install.</source>
        <translation>Windows lässt Apps ein VPN nur über einen Kerneltreiber umgehen, den Brontavia nicht installiert.</translation>
    </message>
    <message>
        <source>Chosen apps bypass the tunnel</source>
        <translation>Gewählte Apps umgehen den Tunnel</translation>
    </message>
    <message>
        <source>Always require VPN</source>
        <translation>VPN immer erforderlich</translation>
    </message>
    <message>
        <source>Block internet whenever the VPN is not connected</source>
        <translation>Internet sperren, solange das VPN nicht verbunden ist</translation>
    </message>
    <message>
        <source>Allow local network</source>
        <translation>Lokales Netzwerk erlauben</translation>
    </message>
    <message>
        <source>Reach printers and devices on your own network</source>
        <translation>Drucker und Geräte im eigenen Netzwerk erreichen</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Linux.</source>
        <translation>WireGuard ist das Standardprotokoll für Linux.</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Start Brontavia when you sign in</source>
        <translation>Brontavia bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Beim Start verbinden</translation>
    </message>
    <message>
        <source>Connect to your location when Brontavia starts</source>
        <translation>Beim Start von Brontavia mit Ihrem Standort verbinden</translation>
    </message>
</context>
<context>
    <name>Signup</name>
    <message>
        <source>username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Enter your username</source>
        <translation>Benutzernamen eingeben</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Create an account to continue! </source>
        <translation>Erstellen Sie ein Konto, um fortzufahren! </translation>
    </message>
    <message>
        <source>Password must be at least 8 character, uppercase,lowercase, and
unique code like #%!</source>
        <translation>Das Passwort braucht mindestens 8 Zeichen, Groß- und Kleinbuchstaben
sowie ein Sonderzeichen wie #%!</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Noch kein Konto?</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Wird geladen</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Brontavia-Logo</translation>
    </message>
    <message>
        <source>Secure. Fast. Unlimited.</source>
        <translation>Sicher. Schnell. Unbegrenzt.</translation>
    </message>
    <message>
        <source>Initializing secure connection...</source>
        <translation>Sichere Verbindung wird vorbereitet …</translation>
    </message>
</context>
<context>
    <name>StateLookTexts</name>
    <message>
        <source>Blocked</source>
        <translation>Gesperrt</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Gesperrt: verbinden Sie sich, um online zu gehen</translation>
    </message>
    <message>
        <source>Your connection is not secure</source>
        <translation>Ihre Verbindung ist nicht sicher</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Wird neu verbunden…</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Your connection is secure</source>
        <translation>Ihre Verbindung ist sicher</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Wird verbunden</translation>
    </message>
    <message>
        <source>Not protected until the VPN is back</source>
        <translation>Ungeschützt, bis das VPN zurück ist</translation>
    </message>
    <message>
        <source>Blocked until the VPN is back</source>
        <translation>Gesperrt, bis das VPN zurück ist</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message>
        <source>The VPN connection to %1 was lost.</source>
        <translation>Die VPN-Verbindung zu %1 ist abgebrochen.</translation>
    </message>
    <message>
        <source>Connection restored</source>
        <translation>Verbindung wiederhergestellt</translation>
    </message>
    <message>
        <source>Connected to %1 again.</source>
        <translation>Wieder mit %1 verbunden.</translation>
    </message>
    <message>
        <source>Brontavia</source>
        <translation>Brontavia</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Beim Start verbinden</translation>
    </message>
    <message>
        <source>Open Brontavia</source>
        <translation>Brontavia öffnen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Open the Brontavia window</source>
        <translation>Das Brontavia-Fenster öffnen</translation>
    </message>
    <message>
        <source>Disconnect and quit Brontavia</source>
        <translation>Trennen und Brontavia beenden</translation>
    </message>
    <message>
        <source>Brontavia is still running</source>
        <translation>Brontavia läuft weiter</translation>
    </message>
    <message>
        <source>The VPN stays connected. Use the tray icon to open Brontavia or to quit.</source>
        <translation>Das VPN bleibt verbunden. Über das Symbol im Infobereich öffnen oder beenden Sie Brontavia.</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Wird neu verbunden…</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>TrayModel</name>
    <message>
        <source>No location selected</source>
        <translation>Kein Standort gewählt</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Gesperrt: verbinden Sie sich, um online zu gehen</translation>
    </message>
</context>
<context>
    <name>UserConsentScreen</name>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Brontavia-Logo</translation>
    </message>
    <message>
        <source>User Consent</source>
        <translation>Einwilligung</translation>
    </message>
    <message>
        <source>Please read and accept our User Consent Policy to continue.</source>
        <translation>Bitte lesen und akzeptieren Sie unsere Einwilligungsrichtlinie, um fortzufahren.</translation>
    </message>
    <message>
        <source>The policy is in English only.</source>
        <translation>Die Richtlinie liegt nur auf Englisch vor.</translation>
    </message>
    <message>
        <source>I agree to the User Consent Policy and acknowledge that I have read and understood it.</source>
        <translation>Ich stimme der Einwilligungsrichtlinie zu und bestätige, dass ich sie gelesen und verstanden habe.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Failed to save consent: %1</source>
        <translation>Einwilligung konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>UserMessageTexts</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Connection Error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Serverbericht</translation>
    </message>
    <message>
        <source>Email and password are required</source>
        <translation>E-Mail und Passwort sind erforderlich</translation>
    </message>
    <message>
        <source>All fields are required</source>
        <translation>Alle Felder sind erforderlich</translation>
    </message>
    <message>
        <source>The Brontavia service did not answer in time. Check your internet connection and try again.</source>
        <translation>Der Brontavia-Dienst hat nicht rechtzeitig geantwortet. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The Brontavia service sent an answer this app cannot read. Try again later.</source>
        <translation>Der Brontavia-Dienst hat eine Antwort gesendet, die diese App nicht lesen kann. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The Brontavia service cannot be reached. Check your internet connection and try again.</source>
        <translation>Der Brontavia-Dienst ist nicht erreichbar. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>This computer&apos;s identifier cannot be read, so it cannot sign in. The log says why.</source>
        <translation>Die Kennung dieses Computers kann nicht gelesen werden, daher ist keine Anmeldung möglich. Das Protokoll nennt den Grund.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolgreich</translation>
    </message>
    <message>
        <source>Logged in successfully</source>
        <translation>Erfolgreich angemeldet</translation>
    </message>
    <message>
        <source>The email is already taken</source>
        <translation>Diese E-Mail-Adresse wird bereits verwendet</translation>
    </message>
    <message>
        <source>Password reset link sent successfully</source>
        <translation>Link zum Zurücksetzen des Passworts gesendet</translation>
    </message>
    <message>
        <source>Failed to send password reset link</source>
        <translation>Link zum Zurücksetzen des Passworts konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>User deleted successfully</source>
        <translation>Konto gelöscht</translation>
    </message>
    <message>
        <source>Failed to delete user</source>
        <translation>Konto konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Feedback submitted successfully</source>
        <translation>Feedback gesendet</translation>
    </message>
    <message>
        <source>Failed to send feedback</source>
        <translation>Feedback konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>WireGuard for Windows is missing</source>
        <translation>WireGuard für Windows fehlt</translation>
    </message>
    <message>
        <source>Brontavia VPN connects through WireGuard for Windows. Install it from wireguard.com/install, then connect again.</source>
        <translation>Brontavia VPN verbindet über WireGuard für Windows. Installieren Sie es von wireguard.com/install und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>Kill Switch is not holding</source>
        <translation>Kill Switch greift nicht</translation>
    </message>
    <message>
        <source>Its rules were removed and could not be put back, so traffic may leave outside the VPN. Turn the Kill Switch off and on again, or connect again.</source>
        <translation>Seine Regeln wurden entfernt und konnten nicht wiederhergestellt werden, daher kann Datenverkehr am VPN vorbei fließen. Schalten Sie den Kill Switch aus und wieder ein oder verbinden Sie sich erneut.</translation>
    </message>
    <message>
        <source>The server did not set up your connection. Try again, or choose another location.</source>
        <translation>Der Server hat Ihre Verbindung nicht eingerichtet. Versuchen Sie es erneut oder wählen Sie einen anderen Standort.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. Install Brontavia VPN with its installer, then connect again.</source>
        <translation>Der Brontavia-Tunneldienst läuft nicht. Installieren Sie Brontavia VPN mit seinem Installationsprogramm und verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. An administrator can start it with &quot;systemctl enable --now brontavia-tunnel.socket&quot;, or reinstall Brontavia VPN; then connect again.</source>
        <translation>Der Brontavia-Tunneldienst läuft nicht. Ein Administrator kann ihn mit „systemctl enable --now brontavia-tunnel.socket“ starten oder Brontavia VPN neu installieren; verbinden Sie sich dann erneut.</translation>
    </message>
    <message>
        <source>Another user of this computer is connected through Brontavia. They, or an administrator, must disconnect first.</source>
        <translation>Ein anderer Benutzer dieses Computers ist über Brontavia verbunden. Er oder ein Administrator muss die Verbindung zuerst trennen.</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to raise the tunnel. Check that Brontavia VPN is installed and that you may connect, then try again.</source>
        <translation>Dieser Computer hat Brontavia den Aufbau des Tunnels nicht erlaubt. Prüfen Sie, ob Brontavia VPN installiert ist und Sie verbinden dürfen, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The tunnel could not be raised on this computer. Try again; if it keeps failing, send a report with the log.</source>
        <translation>Der Tunnel konnte auf diesem Computer nicht aufgebaut werden. Versuchen Sie es erneut; wenn es weiter fehlschlägt, senden Sie einen Bericht mit dem Protokoll.</translation>
    </message>
    <message>
        <source>Failed to connect: server is not responding!</source>
        <translation>Verbindung fehlgeschlagen: Der Server antwortet nicht!</translation>
    </message>
    <message>
        <source>Username or password is missing</source>
        <translation>Benutzername oder Passwort fehlt</translation>
    </message>
    <message>
        <source>Failed to connect: %1</source>
        <translation>Verbindung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Disconnection Error</source>
        <translation>Fehler beim Trennen</translation>
    </message>
    <message>
        <source>Error while disconnecting: %1</source>
        <translation>Fehler beim Trennen: %1</translation>
    </message>
    <message>
        <source>Could not reach %1; still connected to %2</source>
        <translation>%1 nicht erreichbar; weiterhin mit %2 verbunden</translation>
    </message>
    <message>
        <source>Server report sent successfully</source>
        <translation>Serverbericht gesendet</translation>
    </message>
    <message>
        <source>Failed to send server report</source>
        <translation>Serverbericht konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>Error sending server report</source>
        <translation>Fehler beim Senden des Serverberichts</translation>
    </message>
    <message>
        <source>Enter a valid email address</source>
        <translation>Geben Sie eine gültige E-Mail-Adresse ein</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to change the apps outside the VPN.</source>
        <translation>Dieser Computer hat Brontavia nicht erlaubt, die Apps außerhalb des VPN zu ändern.</translation>
    </message>
    <message>
        <source>The apps outside the VPN could not be changed. Check that Brontavia VPN is installed, then try again.</source>
        <translation>Die Apps außerhalb des VPN konnten nicht geändert werden. Prüfen Sie, ob Brontavia VPN installiert ist, und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>_DeleteAccountDialog</name>
    <message>
        <source>Delete Account</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete your account? This action cannot be undone.</source>
        <translation>Möchten Sie Ihr Konto wirklich dauerhaft löschen? Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot; to confirm:</source>
        <translation>Geben Sie zur Bestätigung „DELETE“ ein:</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot;</source>
        <translation>„DELETE“ eingeben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
</TS>
