; The per-user installer of Velquist: no elevation, installed into the user's own programs folder
; ($LOCALAPPDATA\Programs\Velquist), a Start-menu entry and an entry in the list of installed programs.
; Built with makensis (Debian's nsis), usually through the velquist_installer target:
;   makensis -DVERSION=1.0.0.6 -DBUILD_DIR=<folder of Velquist.exe and Velquist.chm> -DOUT_FILE=<setup.exe>
;            [-DARCH=amd64] installer.nsi
; ARCH matches the program: x86 (the default) for the 32-bit build, amd64 for the 64-bit one.
; Silent use: Setup.exe /S installs; Uninstall.exe /S removes the program and keeps the settings,
; Uninstall.exe /S /REMOVESETTINGS removes the settings too.
!ifndef ARCH
  !define ARCH "x86"
!endif
Target "${ARCH}-unicode"
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
  !error "give the build's version: -DVERSION=1.0.0.6"
!endif
!ifndef BUILD_DIR
  !error "give the folder that holds Velquist.exe: -DBUILD_DIR=..."
!endif
!ifndef OUT_FILE
  !define OUT_FILE "VelquistSetup-${VERSION}.exe"
!endif
!ifndef ICON_FILE
  !define ICON_FILE "${BUILD_DIR}/Velquist.ico"
!endif

!define PRODUCT "Velquist"
!define PUBLISHER "Brellik Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Velquist.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Velquist" SecProgram
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; A running copy holds its file: the standard Abort / Retry / Ignore prompt lets the user close it first.
  File "${BUILD_DIR}/Velquist.exe"
  File "${BUILD_DIR}/Velquist.chm"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Velquist.exe" "" "$INSTDIR\Velquist.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Velquist.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Deletes a file of the program; while a copy of Velquist still runs, asks the user to close it.
!macro DeleteProgramFile path
  ${Do}
    ClearErrors
    Delete "${path}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${path} is in use. Close Velquist (its icon in the notification area), then click Retry." \
      /SD IDCANCEL IDRETRY +2
    Abort "Velquist is still running; nothing more was removed."
  ${Loop}
!macroend

Section "Uninstall"
  SetShellVarContext current
  !insertmacro DeleteProgramFile "$INSTDIR\Velquist.exe"
  Delete "$INSTDIR\Velquist.chm"
  ; What an interrupted update can leave beside the program.
  Delete "$INSTDIR\Velquist.exe.*"
  Delete "$INSTDIR\.Velquist.exe.*"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${If} ${Errors}
    ; Not asked on the command line: ask the user (a silent uninstall keeps the settings).
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Also remove your Velquist settings (warning, update folder and stored proxy credentials)?" \
      /SD IDNO IDYES remove IDNO keep
  ${EndIf}
  remove:
    DeleteRegKey HKCU "Software\Brellik\Velquist"
    DeleteRegKey HKCU "Software\Brellik\Proxy"
    DeleteRegKey /ifempty HKCU "Software\Brellik"
    ; The application profile (the save folder last used).
    DeleteRegKey HKCU "Software\Velquist"
  keep:
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd
