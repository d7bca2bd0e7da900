# Sourced by the Windows scripts that show a window under Wine: a fresh
# prefix of their own in $work and a private Xvfb display ($xvfb is its
# process), then the prefix set up and warmed so that its first program,
# and the first service it starts, do not run into Wine's start-up time.
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset WINEPATH

display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"

wine_prefix_up() {
  wineboot -i >/dev/null 2>&1
  wineserver -w      # the server that set the prefix up ends first,
  wineserver -p      # then one server stays for the whole run,
  wine cmd /c exit 0 # and the first program of the prefix has run
}
