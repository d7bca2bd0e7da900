; The Brontavia VPN installer: per machine, a Start-menu shortcut, and an
; uninstaller that removes exactly the files the installer put there.
; scripts/package-windows.sh passes VERSION, STAGE (the folder to install)
; and OUTFILE, and writes files.nsh (one File/Delete line per file).
; A 64-bit installer, like the program it installs.
Target amd64-unicode
!include "MUI2.nsh"

Name "Brontavia VPN"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brontavia"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brontavia"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Brontavia VPN"
  SetShellVarContext all
  SetRegView 64
  !insertmacro INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Brontavia VPN.lnk" "$INSTDIR\brontavia.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Brontavia VPN"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brontavia"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  !insertmacro UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Brontavia VPN.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  RMDir "$INSTDIR"
SectionEnd
