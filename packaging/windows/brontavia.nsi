; The Brontavia VPN installer: per machine, a Start-menu shortcut, the tunnel
; service BrontaviaTunnel, and an uninstaller that removes exactly the files
; the installer put there, the service, and the service's folder.
; Always into Program Files\Brontavia, whose access list Windows keeps to
; the administrators: the service runs as SYSTEM from there and loads its
; DLLs beside it, so there is no folder choice, and /D= is not honoured.
; scripts/package-windows.sh passes VERSION, YEAR (of the release),
; OUTFILE and SIGN (the program that signs a file in place), and writes
; files.nsh (one File/Delete line per file).
; A 64-bit installer, like the program it installs.
Target amd64-unicode
!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
${StrStr}

Name "Brontavia VPN"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brontavia"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; Both programs are signed: the uninstaller as makensis writes it, before it
; is packed into the installer (which writes it out unchanged at install
; time), and the installer once it is complete.
!uninstfinalize '"${SIGN}" "%1"' = 0
!finalize '"${SIGN}" "%1"' = 0

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brontavia"
!define SERVICE "BrontaviaTunnel"

!insertmacro MUI_PAGE_LICENSE "licence.txt"
Page custom WireGuardPage
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The installer's own version information, from the project's version.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Brontavia VPN"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Brontavia"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Brontavia VPN installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) ${YEAR} Brontavia. All rights reserved."

Function .onInit
  StrCpy $INSTDIR "$PROGRAMFILES64\Brontavia"
FunctionEnd

; Brontavia's tunnels run on WireGuard for Windows. Without it the program
; still installs; this page says what to install and where to get it.
Function WireGuardPage
  ${If} ${FileExists} "$PROGRAMFILES64\WireGuard\wireguard.exe"
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "WireGuard for Windows" "Brontavia VPN needs WireGuard for Windows to connect"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 60u "Brontavia VPN raises its tunnels through WireGuard for Windows, which is not installed on this computer.$\r$\n$\r$\nBrontavia VPN installs without it, but it cannot connect until WireGuard for Windows is installed. Get it from https://www.wireguard.com/install/"
  Pop $0
  nsDialogs::Show
FunctionEnd

; An older version's service lets go of its files before they are replaced:
; told to stop, then waited for until the service manager says STOPPED (or
; knows no such service), for at most 30 s. A service that will not stop
; fails the install rather than leave a mix of two versions.
Function StopServiceAndWait
  nsExec::ExecToLog '"$SYSDIR\sc.exe" stop ${SERVICE}'
  Pop $0
  StrCpy $1 0
  ${Do}
    nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
    Pop $0
    Pop $2
    ${If} $0 != 0
      Return ; not registered (1060): nothing to wait for
    ${EndIf}
    ${StrStr} $3 $2 "STOPPED"
    ${If} $3 != ""
      Return
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 > 60
      DetailPrint "The tunnel service ${SERVICE} did not stop within 30 s"
      SetErrorLevel 3
      Abort "The tunnel service ${SERVICE} did not stop within 30 s"
    ${EndIf}
    Sleep 500
  ${Loop}
FunctionEnd

Section "Brontavia VPN"
  SetShellVarContext all
  SetRegView 64
  Call StopServiceAndWait
  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Brontavia VPN.lnk" "$INSTDIR\brontavia.exe"
  ; The service registers itself: created (or pointed here) and started.
  nsExec::ExecToLog '"$INSTDIR\brontavia-service.exe" /install'
  Pop $R0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brontavia VPN"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brontavia"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Without its service the program connects to nothing: the install has
  ; failed, and says so by its exit code too (silent installs included).
  ; The files and the uninstall entry stay, so that it can be uninstalled.
  ${If} $R0 != 0
    DetailPrint "The tunnel service could not be registered (brontavia-service /install: $R0)"
    SetErrorLevel 2
    Abort "The tunnel service could not be registered (brontavia-service /install: $R0)"
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ; The tunnels the service raised, the service and its folder go first.
  nsExec::ExecToLog '"$INSTDIR\brontavia-service.exe" /uninstall'
  Pop $0
  !insertmacro UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Brontavia VPN.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; "Start at login" of the user who uninstalls; other users' entries are in
  ; their own hives, which an uninstaller cannot reach.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "Brontavia VPN"
  RMDir "$INSTDIR"
SectionEnd
