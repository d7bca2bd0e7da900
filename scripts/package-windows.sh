#!/usr/bin/env bash
# Packs the Windows build (scripts/build-windows.sh) into
# build-windows/dist/: brontavia-<version>-windows-x64.zip, the portable
# window (brontavia.exe, the Qt DLLs and plug-ins it loads, the MinGW runtime
# DLLs and the licences folder, nothing else: without the installed tunnel
# service it connects to nothing and says so), and brontavia-<version>-windows-x64-setup.exe (an
# NSIS installer, which adds the tunnel service brontavia-service.exe).
set -euo pipefail
cd "$(dirname "$0")/.."
sdk="${BRONTAVIA_WINDOWS_SDK:-/opt/brontavia-win-sdk}"
version="$(scripts/project-version.sh)"
name="brontavia-$version-windows-x64"
dist="$PWD/build-windows/dist"
stage="$dist/$name"
rm -rf "$dist"
mkdir -p "$stage"

cp build-windows/src/brontavia.exe build-windows/src/brontavia-service.exe "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Svg libqt6keychain \
           libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
  cp "$sdk/bin/$dll.dll" "$stage/"
done
# Qt looks for its plug-ins in these folders beside the program.
for plugin in platforms/qwindows styles/qwindowsvistastyle \
              imageformats/qsvg imageformats/qjpeg imageformats/qgif imageformats/qico \
              iconengines/qsvgicon tls/qschannelbackend; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$sdk/plugins/$plugin.dll" "$stage/$plugin.dll"
done
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/*/*.dll "$stage"/*.exe
# Every program and library loads at a random address (64-bit), with data
# not executable: binutils' defaults, checked so that they stay.
for binary in "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll; do
  flags="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')"
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$flags" || { echo "$binary is built without $flag" >&2; exit 1; }
  done
done

# Our two programs carry an Authenticode signature (scripts/sign-windows.sh:
# the company's certificate from the build settings, else the build's test
# certificate); the installer and the uninstaller are signed as makensis
# writes them.
scripts/sign-windows.sh "$stage/brontavia.exe" "$stage/brontavia-service.exe"

# The licences of everything the program is built with, beside it. Qt,
# QtKeychain, QCoro, nlohmann JSON and the MinGW runtime are built from
# Debian 12's own packages of the same versions; their Debian copyright
# files carry the notices and licence texts.
licences="$stage/licences"
mkdir -p "$licences"
cp packaging/windows/licence.txt "$licences/README.txt"
cp assets/fonts/LICENSE-Poppins.txt assets/fonts/LICENSE-Inter.txt "$licences/"
cp assets/icons/LICENSE.txt "$licences/LICENSE-material-icons.txt"
cp /usr/share/common-licenses/LGPL-3 "$licences/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$licences/GPL-3.txt"
for notice in libqt6core6:Qt libqt6svg6:Qt-Svg qtkeychain-qt6-dev:QtKeychain libqcoro6core0:QCoro \
              nlohmann-json3-dev:nlohmann-json gcc-mingw-w64-base:GCC-runtime mingw-w64-common:MinGW-w64; do
  cp "/usr/share/doc/${notice%%:*}/copyright" "$licences/${notice#*:}-copyright.txt"
done

# The service runs as SYSTEM and loads DLLs from its own folder: it ships
# only where the installer puts it, in Program Files.
(cd "$dist" && rm -f "$name.zip" && zip -qr9 "$name.zip" "$name" -x "$name/brontavia-service.exe")

# The installer names every file it installs, so the uninstaller removes
# exactly those.
includes="$dist/files.nsh"
{
  echo '!macro INSTALL_FILES'
  (cd "$stage" && find . -type d | sort) | while read -r dir; do
    win="${dir#./}"; win="${win//\//\\}"
    [ "$dir" = "." ] && echo '  SetOutPath "$INSTDIR"' || echo "  SetOutPath \"\$INSTDIR\\$win\""
    (cd "$stage/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
      echo "  File \"$stage/${dir#./}/${file#./}\""
    done
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro UNINSTALL_FILES'
  (cd "$stage" && find . -type f | sort) | while read -r file; do
    win="${file#./}"; echo "  Delete \"\$INSTDIR\\${win//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    win="${dir#./}"; echo "  RMDir \"\$INSTDIR\\${win//\//\\}\""
  done
  echo '!macroend'
} > "$includes"
makensis -V2 -DVERSION="$version" -DYEAR="$(scripts/project-version.sh --release-year)" \
         -DOUTFILE="$dist/$name-setup.exe" -DSIGN="$PWD/scripts/sign-windows.sh" \
         -X"!include $includes" packaging/windows/brontavia.nsi

echo "$dist/$name.zip: $(du -k "$dist/$name.zip" | cut -f1) KiB"
(cd "$dist" && unzip -l "$name.zip" | awk 'NR>3 && $4 != "" {print "  " $4 " (" $1 " bytes)"}' | grep -v '/ (0 bytes)')
echo "$dist/$name-setup.exe: $(du -k "$dist/$name-setup.exe" | cut -f1) KiB"
