<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AppsOutsideVpnScreen</name>
    <message>
        <source>No apps found</source>
        <translation>Aucune appli trouvée</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Applis hors du VPN</translation>
    </message>
    <message>
        <source>A chosen app connects without the VPN, even with the Kill Switch on, and looks names up with your own network&apos;s resolver. Everything else stays as protected as before.</source>
        <translation>Une appli choisie se connecte sans le VPN, même avec le Kill Switch activé, et résout les noms avec le résolveur de votre propre réseau. Tout le reste reste aussi protégé qu’avant.</translation>
    </message>
    <message>
        <source>Search apps</source>
        <translation>Rechercher des applis</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>COMMANDE</translation>
    </message>
    <message>
        <source>This desktop does not start apps in units of their own, so a switch here cannot follow them. Start an app outside the VPN with:</source>
        <translation>Ce bureau ne lance pas les applis dans des unités à part, un interrupteur ici ne peut donc pas les suivre. Lancez une appli hors du VPN avec :</translation>
    </message>
    <message>
        <source>Copy command</source>
        <translation>Copier la commande</translation>
    </message>
    <message>
        <source>Outside the VPN</source>
        <translation>Hors du VPN</translation>
    </message>
</context>
<context>
    <name>Bottomnav</name>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Serveurs</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Connecting</source>
        <translation>Connexion en cours</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>Connexion perdue</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconnexion en cours</translation>
    </message>
    <message>
        <source>Changing location</source>
        <translation>Changement de lieu en cours</translation>
    </message>
    <message>
        <source>Disconnecting</source>
        <translation>Déconnexion en cours</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activé</translation>
    </message>
    <message>
        <source>off</source>
        <translation>désactivé</translation>
    </message>
    <message>
        <source>not available on this system</source>
        <translation>non disponible sur ce système</translation>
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
        <translation>Utilisation : brontavia [COMMANDE]

Sans commande, ouvre la fenêtre de Brontavia.

Commandes :
  status [--json]       la connexion : son état, le lieu, le serveur, depuis quand, le Kill Switch
  connect [LIEU]        se connecter, au lieu de ce nom ou de cet identifiant s&apos;il est donné
  disconnect            se déconnecter
  locations [--json]    les lieux, avec leur latence mesurée quand elle est connue
  --help                cette aide
  --version             la version

Chaque commande interroge le client Brontavia en cours ; s&apos;il n&apos;y en a pas, un client est lancé dans la zone de notification.
Une commande attend sa réponse 45 secondes au plus, un connect 90 secondes.

Codes de sortie :
  0  terminé
  1  la connexion ou la déconnexion a échoué
  2  la ligne de commande est incorrecte
  3  aucun client ne fonctionne et aucun n&apos;a pu être lancé (pas d&apos;affichage)
  4  personne n&apos;est connecté
  5  aucun lieu de ce nom ou de cet identifiant
  6  pas de réponse à temps
</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Lieu</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Serveur</translation>
    </message>
    <message>
        <source>Since</source>
        <translation>Depuis</translation>
    </message>
    <message>
        <source>Kill switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>No locations: the catalogue is empty.</source>
        <translation>Aucun lieu : le catalogue est vide.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>Latence</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Connected to %1 (%2).</source>
        <translation>Connecté à %1 (%2).</translation>
    </message>
    <message>
        <source>Disconnected.</source>
        <translation>Déconnecté.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Pas connecté.</translation>
    </message>
    <message>
        <source>Could not connect.</source>
        <translation>Connexion impossible.</translation>
    </message>
    <message>
        <source>Could not connect to %1.</source>
        <translation>Connexion à %1 impossible.</translation>
    </message>
    <message>
        <source>Could not disconnect.</source>
        <translation>Déconnexion impossible.</translation>
    </message>
    <message>
        <source>Nobody is signed in to Brontavia: open the window and sign in first.</source>
        <translation>Personne n&apos;est connecté à Brontavia : ouvrez la fenêtre et connectez-vous d&apos;abord.</translation>
    </message>
    <message>
        <source>There is no location &quot;%1&quot;: brontavia locations lists them.</source>
        <translation>Il n&apos;y a pas de lieu « %1 » : brontavia locations les affiche.</translation>
    </message>
    <message>
        <source>Brontavia is not running, and it cannot start here: there is no display (DISPLAY or WAYLAND_DISPLAY).</source>
        <translation>Brontavia ne fonctionne pas et ne peut pas démarrer ici : il n&apos;y a pas d&apos;affichage (DISPLAY ou WAYLAND_DISPLAY).</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not start within %n seconds; its log is %1.</source>
        <translation>
            <numerusform>Brontavia n&apos;a pas démarré en %n seconde ; son journal est %1.</numerusform>
            <numerusform>Brontavia n&apos;a pas démarré en %n secondes ; son journal est %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>A program of another user answers at %1: Brontavia cannot be reached.</source>
        <translation>Un programme d&apos;un autre utilisateur répond à %1 : Brontavia est injoignable.</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not finish within %n seconds.</source>
        <translation>
            <numerusform>Brontavia n&apos;a pas terminé en %n seconde.</numerusform>
            <numerusform>Brontavia n&apos;a pas terminé en %n secondes.</numerusform>
        </translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;: brontavia --help lists the commands.</source>
        <translation>Commande inconnue « %1 » : brontavia --help affiche les commandes.</translation>
    </message>
    <message>
        <source>Wrong arguments: brontavia --help shows how each command is written.</source>
        <translation>Arguments incorrects : brontavia --help montre comment s&apos;écrit chaque commande.</translation>
    </message>
</context>
<context>
    <name>CurrentServerCard</name>
    <message>
        <source>Current Server</source>
        <translation>Serveur actuel</translation>
    </message>
</context>
<context>
    <name>CustomButton1</name>
    <message>
        <source>Submit</source>
        <translation>Envoyer</translation>
    </message>
</context>
<context>
    <name>CustomTextfiled1</name>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Saisissez votre mot de passe</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Masquer le mot de passe</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Afficher le mot de passe</translation>
    </message>
</context>
<context>
    <name>FeedbackScreen</name>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Objet</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Avis</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>Forget</name>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Saisissez votre e-mail</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>Mot de passe oublié ?</translation>
    </message>
    <message>
        <source>Enter your email and we’ll send you a link to reset your password.</source>
        <translation>Saisissez votre e-mail et nous vous enverrons un lien pour réinitialiser votre mot de passe.</translation>
    </message>
    <message>
        <source>Back to Login ? </source>
        <translation>Retour à la connexion ? </translation>
    </message>
</context>
<context>
    <name>Home</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Logo Brontavia</translation>
    </message>
    <message>
        <source>Brontavia VPN</source>
        <translation>Brontavia VPN</translation>
    </message>
    <message>
        <source>Secure your connection</source>
        <translation>Sécurisez votre connexion</translation>
    </message>
    <message>
        <source>Fastest Server</source>
        <translation>Serveur le plus rapide</translation>
    </message>
    <message>
        <source>Automatic selection</source>
        <translation>Sélection automatique</translation>
    </message>
    <message>
        <source>Tap to Select Server</source>
        <translation>Touchez pour choisir</translation>
    </message>
    <message>
        <source>Choose a location</source>
        <translation>Choisissez un emplacement</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Serveurs favoris</translation>
    </message>
    <message>
        <source>No favorite servers as of now</source>
        <translation>Aucun favori pour l’instant</translation>
    </message>
    <message>
        <source>Server Details</source>
        <translation>Détails du serveur</translation>
    </message>
    <message>
        <source>No servers available</source>
        <translation>Aucun serveur disponible</translation>
    </message>
    <message>
        <source>Please check your internet connection or try again later.</source>
        <translation>Vérifiez votre connexion Internet ou réessayez plus tard.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Indisponible</translation>
    </message>
    <message>
        <source>Server Location</source>
        <translation>Emplacement</translation>
    </message>
    <message>
        <source>Server IP</source>
        <translation>IP du serveur</translation>
    </message>
    <message>
        <source>No Location</source>
        <translation>Aucun emplacement</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqué : connectez-vous pour accéder à Internet</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>System</source>
        <translation>Système</translation>
    </message>
</context>
<context>
    <name>LegalDocumentScreen</name>
    <message>
        <source>Terms of Service</source>
        <translation>Conditions d’utilisation</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message>
        <source>This document is in English only.</source>
        <translation>Ce document n’existe qu’en anglais.</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Saisissez votre e-mail</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Se souvenir de moi</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Se connecter</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>Bon retour</translation>
    </message>
    <message>
        <source>Enter your email and password to log in </source>
        <translation>Saisissez votre e-mail et votre mot de passe </translation>
    </message>
    <message>
        <source>Forgot Password ?</source>
        <translation>Mot de passe oublié ?</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Pas encore de compte ?</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>S’inscrire</translation>
    </message>
</context>
<context>
    <name>PercentageProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Settings are not saved</source>
        <translation>Les paramètres ne sont pas enregistrés</translation>
    </message>
    <message>
        <source>Brontavia runs without saving its settings: %1.</source>
        <translation>Brontavia fonctionne sans enregistrer ses paramètres : %1.</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Logo Brontavia</translation>
    </message>
    <message>
        <source>Log Out</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Are you sure you want to log out? By logging out your VPN will be disconnected</source>
        <translation>Voulez-vous vraiment vous déconnecter ? Votre VPN sera alors coupé.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>All Servers</source>
        <translation>Tous les serveurs</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoris</translation>
    </message>
    <message>
        <source>Server Locations</source>
        <translation>Emplacements</translation>
    </message>
    <message>
        <source>Choose your server</source>
        <translation>Choisissez votre serveur</translation>
    </message>
    <message>
        <source>Search servers</source>
        <translation>Rechercher un serveur</translation>
    </message>
    <message>
        <source>Search servers...</source>
        <translation>Rechercher un serveur…</translation>
    </message>
    <message>
        <source>Close search</source>
        <translation>Fermer la recherche</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Emplacements des serveurs</translation>
    </message>
    <message>
        <source>Space marks or unmarks the location as a favorite</source>
        <translation>La barre d’espace ajoute ou retire l’emplacement des favoris</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Choisir un serveur</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Serveurs favoris</translation>
    </message>
    <message>
        <source>No locations match</source>
        <translation>Aucun emplacement ne correspond</translation>
    </message>
</context>
<context>
    <name>ServerBottomSheet</name>
    <message>
        <source>Select Server</source>
        <translation>Choisir un serveur</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Emplacements des serveurs</translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>No Location</source>
        <translation>Aucun emplacement</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favori</translation>
    </message>
</context>
<context>
    <name>Serverreport</name>
    <message>
        <source>Slow Connection</source>
        <translation>Connexion lente</translation>
    </message>
    <message>
        <source>Server Down</source>
        <translation>Serveur en panne</translation>
    </message>
    <message>
        <source>Bad Quality</source>
        <translation>Mauvaise qualité</translation>
    </message>
    <message>
        <source>Not Working</source>
        <translation>Ne fonctionne pas</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autre</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Signalement de serveur</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Choisir un serveur</translation>
    </message>
    <message>
        <source>Issue Type</source>
        <translation>Type de problème</translation>
    </message>
    <message>
        <source>Additional Notes</source>
        <translation>Remarques</translation>
    </message>
    <message>
        <source>Select Issue Type</source>
        <translation>Choisissez le type de problème</translation>
    </message>
    <message>
        <source>Describe the issue in detail...</source>
        <translation>Décrivez le problème en détail…</translation>
    </message>
    <message>
        <source>Submit Report</source>
        <translation>Envoyer le signalement</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Please select a server</source>
        <translation>Veuillez choisir un serveur</translation>
    </message>
    <message>
        <source>Please select an issue</source>
        <translation>Veuillez choisir un problème</translation>
    </message>
    <message>
        <source>Please provide a note</source>
        <translation>Veuillez ajouter une remarque</translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Privacy &amp; Legal</source>
        <translation>Confidentialité et mentions légales</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message>
        <source>How we protect your data</source>
        <translation>Comment nous protégeons vos données</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Conditions d’utilisation</translation>
    </message>
    <message>
        <source>Legal agreement for using our app</source>
        <translation>Accord juridique d’utilisation de l’application</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Avis</translation>
    </message>
    <message>
        <source>Send Feedback</source>
        <translation>Envoyer un avis</translation>
    </message>
    <message>
        <source>Help us improve the app</source>
        <translation>Aidez-nous à améliorer l’application</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Supprimer le compte</translation>
    </message>
    <message>
        <source>Permanently delete your account</source>
        <translation>Supprimer définitivement votre compte</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Sign out of your account</source>
        <translation>Vous déconnecter de votre compte</translation>
    </message>
    <message>
        <source>Login to your account</source>
        <translation>Connectez-vous à votre compte</translation>
    </message>
    <message>
        <source>Kill Switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>Block internet if VPN disconnects</source>
        <translation>Bloque Internet si le VPN se coupe</translation>
    </message>
    <message>
        <source>Unavailable: the firewall cannot be used</source>
        <translation>Indisponible : le pare-feu est inutilisable</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protocole</translation>
    </message>
    <message>
        <source>WireGuard (Default)</source>
        <translation>WireGuard (par défaut)</translation>
    </message>
    <message>
        <source>Protocol Fixed</source>
        <translation>Protocole fixe</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Windows.</source>
        <translation>WireGuard est le protocole par défaut sous Windows.</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Signalement de serveur</translation>
    </message>
    <message>
        <source>Report server issues or problems</source>
        <translation>Signaler un problème de serveur</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>Système (%1)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Applis hors du VPN</translation>
    </message>
    <message>
        <source>Unavailable on Windows</source>
        <translation>Indisponible sous Windows</translation>
    </message>
    <message>
        <source>Windows lets apps bypass a VPN only through a kernel driver, which Brontavia does not install.</source>
        <translation>Windows ne laisse des applis contourner un VPN que par un pilote du noyau, que Brontavia n’installe pas.</translation>
    </message>
    <message>
        <source>Chosen apps bypass the tunnel</source>
        <translation>Les applis choisies contournent le tunnel</translation>
    </message>
    <message>
        <source>Always require VPN</source>
        <translation>Toujours exiger le VPN</translation>
    </message>
    <message>
        <source>Block internet whenever the VPN is not connected</source>
        <translation>Bloquer Internet tant que le VPN n’est pas connecté</translation>
    </message>
    <message>
        <source>Allow local network</source>
        <translation>Autoriser le réseau local</translation>
    </message>
    <message>
        <source>Reach printers and devices on your own network</source>
        <translation>Accéder aux imprimantes et appareils de votre réseau</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Linux.</source>
        <translation>WireGuard est le protocole par défaut pour Linux.</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Start Brontavia when you sign in</source>
        <translation>Démarrer Brontavia à l’ouverture de session</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Connecter au démarrage</translation>
    </message>
    <message>
        <source>Connect to your location when Brontavia starts</source>
        <translation>Se connecter à votre emplacement au démarrage de Brontavia</translation>
    </message>
</context>
<context>
    <name>Signup</name>
    <message>
        <source>username</source>
        <translation>nom d’utilisateur</translation>
    </message>
    <message>
        <source>Enter your username</source>
        <translation>Saisissez votre nom d’utilisateur</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Saisissez votre e-mail</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>S’inscrire</translation>
    </message>
    <message>
        <source>Create an account to continue! </source>
        <translation>Créez un compte pour continuer ! </translation>
    </message>
    <message>
        <source>Password must be at least 8 character, uppercase,lowercase, and
unique code like #%!</source>
        <translation>Le mot de passe doit avoir au moins 8 caractères, majuscules, minuscules
et un symbole comme #%!</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>Pas encore de compte ?</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Se connecter</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Chargement</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Logo Brontavia</translation>
    </message>
    <message>
        <source>Secure. Fast. Unlimited.</source>
        <translation>Sûr. Rapide. Illimité.</translation>
    </message>
    <message>
        <source>Initializing secure connection...</source>
        <translation>Préparation de la connexion sécurisée…</translation>
    </message>
</context>
<context>
    <name>StateLookTexts</name>
    <message>
        <source>Blocked</source>
        <translation>Bloqué</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqué : connectez-vous pour accéder à Internet</translation>
    </message>
    <message>
        <source>Your connection is not secure</source>
        <translation>Votre connexion n’est pas sécurisée</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Reconnexion…</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Déconnecter</translation>
    </message>
    <message>
        <source>Your connection is secure</source>
        <translation>Votre connexion est sécurisée</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connexion…</translation>
    </message>
    <message>
        <source>Not protected until the VPN is back</source>
        <translation>Non protégé jusqu’au retour du VPN</translation>
    </message>
    <message>
        <source>Blocked until the VPN is back</source>
        <translation>Bloqué jusqu’au retour du VPN</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connecter</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Connection lost</source>
        <translation>Connexion perdue</translation>
    </message>
    <message>
        <source>The VPN connection to %1 was lost.</source>
        <translation>La connexion VPN vers %1 a été perdue.</translation>
    </message>
    <message>
        <source>Connection restored</source>
        <translation>Connexion rétablie</translation>
    </message>
    <message>
        <source>Connected to %1 again.</source>
        <translation>De nouveau connecté à %1.</translation>
    </message>
    <message>
        <source>Brontavia</source>
        <translation>Brontavia</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Connecter au démarrage</translation>
    </message>
    <message>
        <source>Open Brontavia</source>
        <translation>Ouvrir Brontavia</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Open the Brontavia window</source>
        <translation>Ouvrir la fenêtre de Brontavia</translation>
    </message>
    <message>
        <source>Disconnect and quit Brontavia</source>
        <translation>Déconnecter et quitter Brontavia</translation>
    </message>
    <message>
        <source>Brontavia is still running</source>
        <translation>Brontavia est toujours lancé</translation>
    </message>
    <message>
        <source>The VPN stays connected. Use the tray icon to open Brontavia or to quit.</source>
        <translation>Le VPN reste connecté. Utilisez l’icône de la zone de notification pour ouvrir ou quitter Brontavia.</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Reconnexion…</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
</context>
<context>
    <name>TrayModel</name>
    <message>
        <source>No location selected</source>
        <translation>Aucun emplacement choisi</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connecter</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Déconnecter</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqué : connectez-vous pour accéder à Internet</translation>
    </message>
</context>
<context>
    <name>UserConsentScreen</name>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Logo Brontavia</translation>
    </message>
    <message>
        <source>User Consent</source>
        <translation>Consentement</translation>
    </message>
    <message>
        <source>Please read and accept our User Consent Policy to continue.</source>
        <translation>Veuillez lire et accepter notre politique de consentement pour continuer.</translation>
    </message>
    <message>
        <source>The policy is in English only.</source>
        <translation>La politique n’existe qu’en anglais.</translation>
    </message>
    <message>
        <source>I agree to the User Consent Policy and acknowledge that I have read and understood it.</source>
        <translation>J’accepte la politique de consentement et confirme l’avoir lue et comprise.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Failed to save consent: %1</source>
        <translation>Impossible d’enregistrer le consentement : %1</translation>
    </message>
</context>
<context>
    <name>UserMessageTexts</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Connection Error</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Signalement de serveur</translation>
    </message>
    <message>
        <source>Email and password are required</source>
        <translation>L’e-mail et le mot de passe sont requis</translation>
    </message>
    <message>
        <source>All fields are required</source>
        <translation>Tous les champs sont requis</translation>
    </message>
    <message>
        <source>The Brontavia service did not answer in time. Check your internet connection and try again.</source>
        <translation>Le service Brontavia n’a pas répondu à temps. Vérifiez votre connexion Internet et réessayez.</translation>
    </message>
    <message>
        <source>The Brontavia service sent an answer this app cannot read. Try again later.</source>
        <translation>Le service Brontavia a envoyé une réponse que cette application ne peut pas lire. Réessayez plus tard.</translation>
    </message>
    <message>
        <source>The Brontavia service cannot be reached. Check your internet connection and try again.</source>
        <translation>Le service Brontavia est injoignable. Vérifiez votre connexion Internet et réessayez.</translation>
    </message>
    <message>
        <source>This computer&apos;s identifier cannot be read, so it cannot sign in. The log says why.</source>
        <translation>L’identifiant de cet ordinateur est illisible, la connexion est donc impossible. Le journal en indique la raison.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Logged in successfully</source>
        <translation>Connexion réussie</translation>
    </message>
    <message>
        <source>The email is already taken</source>
        <translation>Cet e-mail est déjà utilisé</translation>
    </message>
    <message>
        <source>Password reset link sent successfully</source>
        <translation>Lien de réinitialisation du mot de passe envoyé</translation>
    </message>
    <message>
        <source>Failed to send password reset link</source>
        <translation>Impossible d’envoyer le lien de réinitialisation</translation>
    </message>
    <message>
        <source>User deleted successfully</source>
        <translation>Compte supprimé</translation>
    </message>
    <message>
        <source>Failed to delete user</source>
        <translation>Impossible de supprimer le compte</translation>
    </message>
    <message>
        <source>Feedback submitted successfully</source>
        <translation>Avis envoyé</translation>
    </message>
    <message>
        <source>Failed to send feedback</source>
        <translation>Impossible d’envoyer l’avis</translation>
    </message>
    <message>
        <source>WireGuard for Windows is missing</source>
        <translation>WireGuard pour Windows est absent</translation>
    </message>
    <message>
        <source>Brontavia VPN connects through WireGuard for Windows. Install it from wireguard.com/install, then connect again.</source>
        <translation>Brontavia VPN se connecte via WireGuard pour Windows. Installez-le depuis wireguard.com/install, puis reconnectez-vous.</translation>
    </message>
    <message>
        <source>Kill Switch is not holding</source>
        <translation>Le Kill Switch ne tient pas</translation>
    </message>
    <message>
        <source>Its rules were removed and could not be put back, so traffic may leave outside the VPN. Turn the Kill Switch off and on again, or connect again.</source>
        <translation>Ses règles ont été supprimées et n’ont pas pu être rétablies : du trafic peut sortir hors du VPN. Désactivez puis réactivez le Kill Switch, ou reconnectez-vous.</translation>
    </message>
    <message>
        <source>The server did not set up your connection. Try again, or choose another location.</source>
        <translation>Le serveur n’a pas établi votre connexion. Réessayez ou choisissez un autre emplacement.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. Install Brontavia VPN with its installer, then connect again.</source>
        <translation>Le service de tunnel Brontavia ne tourne pas. Installez Brontavia VPN avec son programme d’installation, puis reconnectez-vous.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. An administrator can start it with &quot;systemctl enable --now brontavia-tunnel.socket&quot;, or reinstall Brontavia VPN; then connect again.</source>
        <translation>Le service de tunnel Brontavia ne tourne pas. Un administrateur peut le démarrer avec « systemctl enable --now brontavia-tunnel.socket » ou réinstaller Brontavia VPN ; reconnectez-vous ensuite.</translation>
    </message>
    <message>
        <source>Another user of this computer is connected through Brontavia. They, or an administrator, must disconnect first.</source>
        <translation>Un autre utilisateur de cet ordinateur est connecté via Brontavia. Il doit d’abord se déconnecter, ou un administrateur.</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to raise the tunnel. Check that Brontavia VPN is installed and that you may connect, then try again.</source>
        <translation>Cet ordinateur n’a pas autorisé Brontavia à établir le tunnel. Vérifiez que Brontavia VPN est installé et que vous pouvez vous connecter, puis réessayez.</translation>
    </message>
    <message>
        <source>The tunnel could not be raised on this computer. Try again; if it keeps failing, send a report with the log.</source>
        <translation>Le tunnel n’a pas pu être établi sur cet ordinateur. Réessayez ; si l’échec persiste, envoyez un signalement avec le journal.</translation>
    </message>
    <message>
        <source>Failed to connect: server is not responding!</source>
        <translation>Échec de la connexion : le serveur ne répond pas !</translation>
    </message>
    <message>
        <source>Username or password is missing</source>
        <translation>Nom d’utilisateur ou mot de passe manquant</translation>
    </message>
    <message>
        <source>Failed to connect: %1</source>
        <translation>Échec de la connexion : %1</translation>
    </message>
    <message>
        <source>Disconnection Error</source>
        <translation>Erreur de déconnexion</translation>
    </message>
    <message>
        <source>Error while disconnecting: %1</source>
        <translation>Erreur lors de la déconnexion : %1</translation>
    </message>
    <message>
        <source>Could not reach %1; still connected to %2</source>
        <translation>%1 injoignable ; toujours connecté à %2</translation>
    </message>
    <message>
        <source>Server report sent successfully</source>
        <translation>Signalement envoyé</translation>
    </message>
    <message>
        <source>Failed to send server report</source>
        <translation>Impossible d’envoyer le signalement</translation>
    </message>
    <message>
        <source>Error sending server report</source>
        <translation>Erreur lors de l’envoi du signalement</translation>
    </message>
    <message>
        <source>Enter a valid email address</source>
        <translation>Saisissez une adresse e-mail valide</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to change the apps outside the VPN.</source>
        <translation>Cet ordinateur n’a pas autorisé Brontavia à modifier les applis hors du VPN.</translation>
    </message>
    <message>
        <source>The apps outside the VPN could not be changed. Check that Brontavia VPN is installed, then try again.</source>
        <translation>Les applis hors du VPN n’ont pas pu être modifiées. Vérifiez que Brontavia VPN est installé, puis réessayez.</translation>
    </message>
</context>
<context>
    <name>_DeleteAccountDialog</name>
    <message>
        <source>Delete Account</source>
        <translation>Supprimer le compte</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete your account? This action cannot be undone.</source>
        <translation>Voulez-vous vraiment supprimer définitivement votre compte ? Cette action est irréversible.</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot; to confirm:</source>
        <translation>Saisissez « DELETE » pour confirmer :</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot;</source>
        <translation>Saisissez « DELETE »</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
</TS>
