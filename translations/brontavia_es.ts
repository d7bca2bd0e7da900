<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AppsOutsideVpnScreen</name>
    <message>
        <source>No apps found</source>
        <translation>No se encontraron apps</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Apps fuera de la VPN</translation>
    </message>
    <message>
        <source>A chosen app connects without the VPN, even with the Kill Switch on, and looks names up with your own network&apos;s resolver. Everything else stays as protected as before.</source>
        <translation>Una app elegida se conecta sin la VPN, incluso con el Kill Switch activado, y resuelve los nombres con el servidor DNS de su propia red. Todo lo demás sigue tan protegido como antes.</translation>
    </message>
    <message>
        <source>Search apps</source>
        <translation>Buscar apps</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>COMANDO</translation>
    </message>
    <message>
        <source>This desktop does not start apps in units of their own, so a switch here cannot follow them. Start an app outside the VPN with:</source>
        <translation>Este escritorio no inicia las apps en unidades propias, así que un interruptor aquí no puede seguirlas. Inicie una app fuera de la VPN con:</translation>
    </message>
    <message>
        <source>Copy command</source>
        <translation>Copiar comando</translation>
    </message>
    <message>
        <source>Outside the VPN</source>
        <translation>Fuera de la VPN</translation>
    </message>
</context>
<context>
    <name>Bottomnav</name>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Servidores</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>Conexión perdida</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Reconectando</translation>
    </message>
    <message>
        <source>Changing location</source>
        <translation>Cambiando de ubicación</translation>
    </message>
    <message>
        <source>Disconnecting</source>
        <translation>Desconectando</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>on</source>
        <translation>activado</translation>
    </message>
    <message>
        <source>off</source>
        <translation>desactivado</translation>
    </message>
    <message>
        <source>not available on this system</source>
        <translation>no disponible en este sistema</translation>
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
        <translation>Uso: brontavia [ORDEN]

Sin orden, abre la ventana de Brontavia.

Órdenes:
  status [--json]       la conexión: su estado, ubicación, servidor, desde cuándo, Kill Switch
  connect [UBICACIÓN]   conectar, a la ubicación con ese nombre o ese ID si se indica una
  disconnect            desconectar
  locations [--json]    las ubicaciones, con su latencia medida cuando se conoce
  --help                esta ayuda
  --version             la versión

Cada orden pregunta al cliente de Brontavia en ejecución; si no hay ninguno, se inicia uno en la bandeja.
Una orden espera su respuesta 45 segundos como máximo, un connect 90 segundos.

Códigos de salida:
  0  hecho
  1  la conexión o la desconexión no tuvo éxito
  2  la línea de órdenes es incorrecta
  3  no hay ningún cliente en ejecución y no se pudo iniciar ninguno (sin pantalla)
  4  nadie ha iniciado sesión
  5  no hay ninguna ubicación con ese nombre o ID
  6  sin respuesta a tiempo
</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ubicación</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Servidor</translation>
    </message>
    <message>
        <source>Since</source>
        <translation>Desde</translation>
    </message>
    <message>
        <source>Kill switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>No locations: the catalogue is empty.</source>
        <translation>No hay ubicaciones: el catálogo está vacío.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>Latencia</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Connected to %1 (%2).</source>
        <translation>Conectado a %1 (%2).</translation>
    </message>
    <message>
        <source>Disconnected.</source>
        <translation>Desconectado.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>No conectado.</translation>
    </message>
    <message>
        <source>Could not connect.</source>
        <translation>No se pudo conectar.</translation>
    </message>
    <message>
        <source>Could not connect to %1.</source>
        <translation>No se pudo conectar a %1.</translation>
    </message>
    <message>
        <source>Could not disconnect.</source>
        <translation>No se pudo desconectar.</translation>
    </message>
    <message>
        <source>Nobody is signed in to Brontavia: open the window and sign in first.</source>
        <translation>Nadie ha iniciado sesión en Brontavia: abra la ventana e inicie sesión primero.</translation>
    </message>
    <message>
        <source>There is no location &quot;%1&quot;: brontavia locations lists them.</source>
        <translation>No existe la ubicación «%1»: brontavia locations las muestra.</translation>
    </message>
    <message>
        <source>Brontavia is not running, and it cannot start here: there is no display (DISPLAY or WAYLAND_DISPLAY).</source>
        <translation>Brontavia no se está ejecutando y no puede iniciarse aquí: no hay pantalla (DISPLAY o WAYLAND_DISPLAY).</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not start within %n seconds; its log is %1.</source>
        <translation>
            <numerusform>Brontavia no se inició en %n segundo; su registro es %1.</numerusform>
            <numerusform>Brontavia no se inició en %n segundos; su registro es %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>A program of another user answers at %1: Brontavia cannot be reached.</source>
        <translation>Un programa de otro usuario responde en %1: no se puede contactar con Brontavia.</translation>
    </message>
    <message numerus="yes">
        <source>Brontavia did not finish within %n seconds.</source>
        <translation>
            <numerusform>Brontavia no terminó en %n segundo.</numerusform>
            <numerusform>Brontavia no terminó en %n segundos.</numerusform>
        </translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;: brontavia --help lists the commands.</source>
        <translation>Orden desconocida «%1»: brontavia --help muestra las órdenes.</translation>
    </message>
    <message>
        <source>Wrong arguments: brontavia --help shows how each command is written.</source>
        <translation>Argumentos incorrectos: brontavia --help muestra cómo se escribe cada orden.</translation>
    </message>
</context>
<context>
    <name>CurrentServerCard</name>
    <message>
        <source>Current Server</source>
        <translation>Servidor actual</translation>
    </message>
</context>
<context>
    <name>CustomButton1</name>
    <message>
        <source>Submit</source>
        <translation>Enviar</translation>
    </message>
</context>
<context>
    <name>CustomTextfiled1</name>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Introduce tu contraseña</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Ocultar contraseña</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Mostrar contraseña</translation>
    </message>
</context>
<context>
    <name>FeedbackScreen</name>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Asunto</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>Forget</name>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Introduce tu correo</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Enviar</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>¿Olvidaste tu contraseña?</translation>
    </message>
    <message>
        <source>Enter your email and we’ll send you a link to reset your password.</source>
        <translation>Introduce tu correo y te enviaremos un enlace para restablecer la contraseña.</translation>
    </message>
    <message>
        <source>Back to Login ? </source>
        <translation>¿Volver a iniciar sesión? </translation>
    </message>
</context>
<context>
    <name>Home</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Logotipo de Brontavia</translation>
    </message>
    <message>
        <source>Brontavia VPN</source>
        <translation>Brontavia VPN</translation>
    </message>
    <message>
        <source>Secure your connection</source>
        <translation>Protege tu conexión</translation>
    </message>
    <message>
        <source>Fastest Server</source>
        <translation>Servidor más rápido</translation>
    </message>
    <message>
        <source>Automatic selection</source>
        <translation>Selección automática</translation>
    </message>
    <message>
        <source>Tap to Select Server</source>
        <translation>Toca para elegir servidor</translation>
    </message>
    <message>
        <source>Choose a location</source>
        <translation>Elige una ubicación</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Servidores favoritos</translation>
    </message>
    <message>
        <source>No favorite servers as of now</source>
        <translation>Aún no hay favoritos</translation>
    </message>
    <message>
        <source>Server Details</source>
        <translation>Detalles del servidor</translation>
    </message>
    <message>
        <source>No servers available</source>
        <translation>No hay servidores disponibles</translation>
    </message>
    <message>
        <source>Please check your internet connection or try again later.</source>
        <translation>Comprueba tu conexión a internet o vuelve a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>No disponible</translation>
    </message>
    <message>
        <source>Server Location</source>
        <translation>Ubicación</translation>
    </message>
    <message>
        <source>Server IP</source>
        <translation>IP del servidor</translation>
    </message>
    <message>
        <source>No Location</source>
        <translation>Sin ubicación</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqueado: conéctese para tener internet</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>System</source>
        <translation>Sistema</translation>
    </message>
</context>
<context>
    <name>LegalDocumentScreen</name>
    <message>
        <source>Terms of Service</source>
        <translation>Términos del servicio</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>This document is in English only.</source>
        <translation>Este documento solo está en inglés.</translation>
    </message>
</context>
<context>
    <name>Login</name>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Introduce tu correo</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>Recordarme</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>Hola de nuevo</translation>
    </message>
    <message>
        <source>Enter your email and password to log in </source>
        <translation>Introduce tu correo y contraseña para iniciar sesión </translation>
    </message>
    <message>
        <source>Forgot Password ?</source>
        <translation>¿Olvidaste la contraseña?</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>¿No tienes cuenta?</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Registrarse</translation>
    </message>
</context>
<context>
    <name>PercentageProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Settings are not saved</source>
        <translation>La configuración no se guarda</translation>
    </message>
    <message>
        <source>Brontavia runs without saving its settings: %1.</source>
        <translation>Brontavia funciona sin guardar su configuración: %1.</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Logotipo de Brontavia</translation>
    </message>
    <message>
        <source>Log Out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Are you sure you want to log out? By logging out your VPN will be disconnected</source>
        <translation>¿Seguro que quieres cerrar sesión? Al hacerlo, tu VPN se desconectará.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
</context>
<context>
    <name>Server</name>
    <message>
        <source>All Servers</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoritos</translation>
    </message>
    <message>
        <source>Server Locations</source>
        <translation>Ubicaciones</translation>
    </message>
    <message>
        <source>Choose your server</source>
        <translation>Elige tu servidor</translation>
    </message>
    <message>
        <source>Search servers</source>
        <translation>Buscar servidores</translation>
    </message>
    <message>
        <source>Search servers...</source>
        <translation>Buscar servidores…</translation>
    </message>
    <message>
        <source>Close search</source>
        <translation>Cerrar búsqueda</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Ubicaciones de servidores</translation>
    </message>
    <message>
        <source>Space marks or unmarks the location as a favorite</source>
        <translation>La barra espaciadora marca o desmarca la ubicación como favorita</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Elegir servidor</translation>
    </message>
    <message>
        <source>Favorite Servers</source>
        <translation>Servidores favoritos</translation>
    </message>
    <message>
        <source>No locations match</source>
        <translation>Ninguna ubicación coincide</translation>
    </message>
</context>
<context>
    <name>ServerBottomSheet</name>
    <message>
        <source>Select Server</source>
        <translation>Elegir servidor</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Server locations</source>
        <translation>Ubicaciones de servidores</translation>
    </message>
</context>
<context>
    <name>ServerListModel</name>
    <message>
        <source>No Location</source>
        <translation>Sin ubicación</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favorito</translation>
    </message>
</context>
<context>
    <name>Serverreport</name>
    <message>
        <source>Slow Connection</source>
        <translation>Conexión lenta</translation>
    </message>
    <message>
        <source>Server Down</source>
        <translation>Servidor caído</translation>
    </message>
    <message>
        <source>Bad Quality</source>
        <translation>Mala calidad</translation>
    </message>
    <message>
        <source>Not Working</source>
        <translation>No funciona</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Otro</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Informe del servidor</translation>
    </message>
    <message>
        <source>Select Server</source>
        <translation>Elegir servidor</translation>
    </message>
    <message>
        <source>Issue Type</source>
        <translation>Tipo de problema</translation>
    </message>
    <message>
        <source>Additional Notes</source>
        <translation>Notas adicionales</translation>
    </message>
    <message>
        <source>Select Issue Type</source>
        <translation>Elige el tipo de problema</translation>
    </message>
    <message>
        <source>Describe the issue in detail...</source>
        <translation>Describe el problema con detalle…</translation>
    </message>
    <message>
        <source>Submit Report</source>
        <translation>Enviar informe</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Please select a server</source>
        <translation>Elige un servidor</translation>
    </message>
    <message>
        <source>Please select an issue</source>
        <translation>Elige un tipo de problema</translation>
    </message>
    <message>
        <source>Please provide a note</source>
        <translation>Añade una nota</translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>Connection Settings</source>
        <translation>Conexión</translation>
    </message>
    <message>
        <source>Privacy &amp; Legal</source>
        <translation>Privacidad y legal</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>How we protect your data</source>
        <translation>Cómo protegemos tus datos</translation>
    </message>
    <message>
        <source>Terms of Service</source>
        <translation>Términos del servicio</translation>
    </message>
    <message>
        <source>Legal agreement for using our app</source>
        <translation>Acuerdo legal para usar la app</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>Send Feedback</source>
        <translation>Enviar comentarios</translation>
    </message>
    <message>
        <source>Help us improve the app</source>
        <translation>Ayúdanos a mejorar la app</translation>
    </message>
    <message>
        <source>Delete Account</source>
        <translation>Eliminar cuenta</translation>
    </message>
    <message>
        <source>Permanently delete your account</source>
        <translation>Eliminar tu cuenta para siempre</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Sign out of your account</source>
        <translation>Cerrar la sesión de tu cuenta</translation>
    </message>
    <message>
        <source>Login to your account</source>
        <translation>Inicia sesión en tu cuenta</translation>
    </message>
    <message>
        <source>Kill Switch</source>
        <translation>Kill Switch</translation>
    </message>
    <message>
        <source>Block internet if VPN disconnects</source>
        <translation>Bloquea internet si la VPN se desconecta</translation>
    </message>
    <message>
        <source>Unavailable: the firewall cannot be used</source>
        <translation>No disponible: no se puede usar el cortafuegos</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protocolo</translation>
    </message>
    <message>
        <source>WireGuard (Default)</source>
        <translation>WireGuard (predeterminado)</translation>
    </message>
    <message>
        <source>Protocol Fixed</source>
        <translation>Protocolo fijo</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Windows.</source>
        <translation>WireGuard es el protocolo predeterminado para Windows.</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Informe del servidor</translation>
    </message>
    <message>
        <source>Report server issues or problems</source>
        <translation>Informa de problemas del servidor</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>Sistema (%1)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>Apps outside the VPN</source>
        <translation>Apps fuera de la VPN</translation>
    </message>
    <message>
        <source>Unavailable on Windows</source>
        <translation>No disponible en Windows</translation>
    </message>
    <message>
        <source>Windows lets apps bypass a VPN only through a kernel driver, which Brontavia does not install.</source>
        <translation>Windows solo permite que las apps eviten una VPN mediante un controlador del kernel, que Brontavia no instala.</translation>
    </message>
    <message>
        <source>Chosen apps bypass the tunnel</source>
        <translation>Las apps elegidas evitan el túnel</translation>
    </message>
    <message>
        <source>Always require VPN</source>
        <translation>Exigir siempre la VPN</translation>
    </message>
    <message>
        <source>Block internet whenever the VPN is not connected</source>
        <translation>Bloquear internet mientras la VPN no esté conectada</translation>
    </message>
    <message>
        <source>Allow local network</source>
        <translation>Permitir la red local</translation>
    </message>
    <message>
        <source>Reach printers and devices on your own network</source>
        <translation>Acceder a impresoras y dispositivos de su propia red</translation>
    </message>
    <message>
        <source>WireGuard is the default protocol for Linux.</source>
        <translation>WireGuard es el protocolo predeterminado para Linux.</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Iniciar al abrir sesión</translation>
    </message>
    <message>
        <source>Start Brontavia when you sign in</source>
        <translation>Iniciar Brontavia al iniciar sesión</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Conectar al iniciar</translation>
    </message>
    <message>
        <source>Connect to your location when Brontavia starts</source>
        <translation>Conectar a tu ubicación cuando Brontavia se inicie</translation>
    </message>
</context>
<context>
    <name>Signup</name>
    <message>
        <source>username</source>
        <translation>nombre de usuario</translation>
    </message>
    <message>
        <source>Enter your username</source>
        <translation>Introduce tu nombre de usuario</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>Introduce tu correo</translation>
    </message>
    <message>
        <source>Sign Up</source>
        <translation>Registrarse</translation>
    </message>
    <message>
        <source>Create an account to continue! </source>
        <translation>¡Crea una cuenta para continuar! </translation>
    </message>
    <message>
        <source>Password must be at least 8 character, uppercase,lowercase, and
unique code like #%!</source>
        <translation>La contraseña necesita al menos 8 caracteres, mayúsculas, minúsculas
y un símbolo como #%!</translation>
    </message>
    <message>
        <source>Don&apos;t have an account?</source>
        <translation>¿No tienes cuenta?</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Iniciar sesión</translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Loading</source>
        <translation>Cargando</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Brontavia logo</source>
        <translation>Logotipo de Brontavia</translation>
    </message>
    <message>
        <source>Secure. Fast. Unlimited.</source>
        <translation>Seguro. Rápido. Ilimitado.</translation>
    </message>
    <message>
        <source>Initializing secure connection...</source>
        <translation>Preparando la conexión segura…</translation>
    </message>
</context>
<context>
    <name>StateLookTexts</name>
    <message>
        <source>Blocked</source>
        <translation>Bloqueado</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqueado: conéctese para tener internet</translation>
    </message>
    <message>
        <source>Your connection is not secure</source>
        <translation>Tu conexión no es segura</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Reconectando…</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Your connection is secure</source>
        <translation>Tu conexión es segura</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Not protected until the VPN is back</source>
        <translation>Sin protección hasta que vuelva la VPN</translation>
    </message>
    <message>
        <source>Blocked until the VPN is back</source>
        <translation>Bloqueado hasta que vuelva la VPN</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Connection lost</source>
        <translation>Conexión perdida</translation>
    </message>
    <message>
        <source>The VPN connection to %1 was lost.</source>
        <translation>Se perdió la conexión VPN con %1.</translation>
    </message>
    <message>
        <source>Connection restored</source>
        <translation>Conexión restablecida</translation>
    </message>
    <message>
        <source>Connected to %1 again.</source>
        <translation>De nuevo conectado a %1.</translation>
    </message>
    <message>
        <source>Brontavia</source>
        <translation>Brontavia</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Iniciar al abrir sesión</translation>
    </message>
    <message>
        <source>Connect on start</source>
        <translation>Conectar al iniciar</translation>
    </message>
    <message>
        <source>Open Brontavia</source>
        <translation>Abrir Brontavia</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Open the Brontavia window</source>
        <translation>Abrir la ventana de Brontavia</translation>
    </message>
    <message>
        <source>Disconnect and quit Brontavia</source>
        <translation>Desconectar y salir de Brontavia</translation>
    </message>
    <message>
        <source>Brontavia is still running</source>
        <translation>Brontavia sigue en marcha</translation>
    </message>
    <message>
        <source>The VPN stays connected. Use the tray icon to open Brontavia or to quit.</source>
        <translation>La VPN sigue conectada. Usa el icono de la bandeja para abrir Brontavia o salir.</translation>
    </message>
    <message>
        <source>Reconnecting…</source>
        <translation>Reconectando…</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
</context>
<context>
    <name>TrayModel</name>
    <message>
        <source>No location selected</source>
        <translation>Ninguna ubicación elegida</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message>
        <source>Blocked: connect to go online</source>
        <translation>Bloqueado: conéctese para tener internet</translation>
    </message>
</context>
<context>
    <name>UserConsentScreen</name>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Brontavia logo</source>
        <translation>Logotipo de Brontavia</translation>
    </message>
    <message>
        <source>User Consent</source>
        <translation>Consentimiento</translation>
    </message>
    <message>
        <source>Please read and accept our User Consent Policy to continue.</source>
        <translation>Lee y acepta nuestra política de consentimiento para continuar.</translation>
    </message>
    <message>
        <source>The policy is in English only.</source>
        <translation>La política solo está en inglés.</translation>
    </message>
    <message>
        <source>I agree to the User Consent Policy and acknowledge that I have read and understood it.</source>
        <translation>Acepto la política de consentimiento y confirmo que la he leído y entendido.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to save consent: %1</source>
        <translation>No se pudo guardar el consentimiento: %1</translation>
    </message>
</context>
<context>
    <name>UserMessageTexts</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Connection Error</source>
        <translation>Error de conexión</translation>
    </message>
    <message>
        <source>Server Report</source>
        <translation>Informe del servidor</translation>
    </message>
    <message>
        <source>Email and password are required</source>
        <translation>El correo y la contraseña son obligatorios</translation>
    </message>
    <message>
        <source>All fields are required</source>
        <translation>Todos los campos son obligatorios</translation>
    </message>
    <message>
        <source>The Brontavia service did not answer in time. Check your internet connection and try again.</source>
        <translation>El servicio de Brontavia no respondió a tiempo. Comprueba tu conexión a internet y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>The Brontavia service sent an answer this app cannot read. Try again later.</source>
        <translation>El servicio de Brontavia envió una respuesta que esta app no puede leer. Vuelve a intentarlo más tarde.</translation>
    </message>
    <message>
        <source>The Brontavia service cannot be reached. Check your internet connection and try again.</source>
        <translation>No se puede contactar con el servicio de Brontavia. Comprueba tu conexión a internet y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>This computer&apos;s identifier cannot be read, so it cannot sign in. The log says why.</source>
        <translation>No se puede leer el identificador de este equipo, así que no puede iniciar sesión. El registro indica el motivo.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Logged in successfully</source>
        <translation>Sesión iniciada</translation>
    </message>
    <message>
        <source>The email is already taken</source>
        <translation>Este correo ya está en uso</translation>
    </message>
    <message>
        <source>Password reset link sent successfully</source>
        <translation>Enlace para restablecer la contraseña enviado</translation>
    </message>
    <message>
        <source>Failed to send password reset link</source>
        <translation>No se pudo enviar el enlace para restablecer la contraseña</translation>
    </message>
    <message>
        <source>User deleted successfully</source>
        <translation>Cuenta eliminada</translation>
    </message>
    <message>
        <source>Failed to delete user</source>
        <translation>No se pudo eliminar la cuenta</translation>
    </message>
    <message>
        <source>Feedback submitted successfully</source>
        <translation>Comentarios enviados</translation>
    </message>
    <message>
        <source>Failed to send feedback</source>
        <translation>No se pudieron enviar los comentarios</translation>
    </message>
    <message>
        <source>WireGuard for Windows is missing</source>
        <translation>Falta WireGuard para Windows</translation>
    </message>
    <message>
        <source>Brontavia VPN connects through WireGuard for Windows. Install it from wireguard.com/install, then connect again.</source>
        <translation>Brontavia VPN se conecta a través de WireGuard para Windows. Instálalo desde wireguard.com/install y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>Kill Switch is not holding</source>
        <translation>El Kill Switch no está activo</translation>
    </message>
    <message>
        <source>Its rules were removed and could not be put back, so traffic may leave outside the VPN. Turn the Kill Switch off and on again, or connect again.</source>
        <translation>Sus reglas se eliminaron y no se pudieron restaurar, así que el tráfico puede salir fuera de la VPN. Desactiva y vuelve a activar el Kill Switch, o vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The server did not set up your connection. Try again, or choose another location.</source>
        <translation>El servidor no configuró tu conexión. Vuelve a intentarlo o elige otra ubicación.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. Install Brontavia VPN with its installer, then connect again.</source>
        <translation>El servicio de túnel de Brontavia no está en marcha. Instala Brontavia VPN con su instalador y vuelve a conectarte.</translation>
    </message>
    <message>
        <source>The Brontavia tunnel service is not running. An administrator can start it with &quot;systemctl enable --now brontavia-tunnel.socket&quot;, or reinstall Brontavia VPN; then connect again.</source>
        <translation>El servicio de túnel de Brontavia no está en marcha. Un administrador puede iniciarlo con «systemctl enable --now brontavia-tunnel.socket» o reinstalar Brontavia VPN; después, vuelve a conectarte.</translation>
    </message>
    <message>
        <source>Another user of this computer is connected through Brontavia. They, or an administrator, must disconnect first.</source>
        <translation>Otro usuario de este equipo está conectado con Brontavia. Esa persona, o un administrador, debe desconectarse primero.</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to raise the tunnel. Check that Brontavia VPN is installed and that you may connect, then try again.</source>
        <translation>Este equipo no permitió a Brontavia abrir el túnel. Comprueba que Brontavia VPN esté instalado y que tengas permiso para conectarte, y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>The tunnel could not be raised on this computer. Try again; if it keeps failing, send a report with the log.</source>
        <translation>No se pudo abrir el túnel en este equipo. Vuelve a intentarlo; si sigue fallando, envía un informe con el registro.</translation>
    </message>
    <message>
        <source>Failed to connect: server is not responding!</source>
        <translation>No se pudo conectar: ¡el servidor no responde!</translation>
    </message>
    <message>
        <source>Username or password is missing</source>
        <translation>Falta el usuario o la contraseña</translation>
    </message>
    <message>
        <source>Failed to connect: %1</source>
        <translation>No se pudo conectar: %1</translation>
    </message>
    <message>
        <source>Disconnection Error</source>
        <translation>Error al desconectar</translation>
    </message>
    <message>
        <source>Error while disconnecting: %1</source>
        <translation>Error al desconectar: %1</translation>
    </message>
    <message>
        <source>Could not reach %1; still connected to %2</source>
        <translation>No se pudo llegar a %1; sigues conectado a %2</translation>
    </message>
    <message>
        <source>Server report sent successfully</source>
        <translation>Informe del servidor enviado</translation>
    </message>
    <message>
        <source>Failed to send server report</source>
        <translation>No se pudo enviar el informe del servidor</translation>
    </message>
    <message>
        <source>Error sending server report</source>
        <translation>Error al enviar el informe del servidor</translation>
    </message>
    <message>
        <source>Enter a valid email address</source>
        <translation>Introduce una dirección de correo electrónico válida</translation>
    </message>
    <message>
        <source>This computer did not allow Brontavia to change the apps outside the VPN.</source>
        <translation>Este equipo no permitió a Brontavia cambiar las apps fuera de la VPN.</translation>
    </message>
    <message>
        <source>The apps outside the VPN could not be changed. Check that Brontavia VPN is installed, then try again.</source>
        <translation>No se pudieron cambiar las apps fuera de la VPN. Compruebe que Brontavia VPN está instalada y vuelva a intentarlo.</translation>
    </message>
</context>
<context>
    <name>_DeleteAccountDialog</name>
    <message>
        <source>Delete Account</source>
        <translation>Eliminar cuenta</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete your account? This action cannot be undone.</source>
        <translation>¿Seguro que quieres eliminar tu cuenta para siempre? Esta acción no se puede deshacer.</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot; to confirm:</source>
        <translation>Escribe «DELETE» para confirmar:</translation>
    </message>
    <message>
        <source>Type &quot;DELETE&quot;</source>
        <translation>Escribe «DELETE»</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
</TS>
