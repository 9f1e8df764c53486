; The per-user installer of Velquist: no elevation, installed into the user's own programs folder
; ($LOCALAPPDATA\Programs\Velquist), a Start-menu entry and an entry in the list of installed programs.
; Built with makensis (Debian's nsis), usually through the velquist_installer target:
;   makensis -DVERSION=1.0.0.6 -DBUILD_DIR=<folder of Velquist.exe and Velquist.chm> -DOUT_FILE=<setup.exe>
;            [-DARCH=amd64] installer.nsi
; ARCH matches the program: x86 (the default) for the 32-bit build, amd64 for the 64-bit one.
; Silent use: Setup.exe /S installs; Uninstall.exe /S removes the program and keeps the settings,
; Uninstall.exe /S /REMOVESETTINGS removes the settings too.
; The folder is the user's own: one outside the user's profile, where other users may be able to change the program,
; is refused in a silent install and needs a confirmation otherwise. An Uninstall.exe that this installer did
; not write is never replaced, and the uninstaller removes only the files that the installer and the program's
; updater make, by their exact names.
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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The folder must be the user's own; another program's uninstaller is never replaced.
Function CheckFolder
  ; Under the user's profile only this user (and administrators) can change files. The folder is made canonical
  ; first ("." and ".." resolved; the trailing "\" keeps a missing folder from failing), and the install goes
  ; where it was checked. Both sides end in "\", so the comparison stops at a folder boundary.
  GetFullPathName $0 "$INSTDIR\"
  ${If} $0 != ""
    StrCpy $INSTDIR $0 -1
  ${EndIf}
  StrLen $1 "$PROFILE\"
  StrCpy $1 $0 $1
  ${If} $1 != "$PROFILE\"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
      "$INSTDIR is not a folder of your own: other users may be able to change the program there.$\r$\n$\r$\nInstall there anyway?" \
      /SD IDNO IDYES +3
    SetErrorLevel 2
    Abort
  ${EndIf}
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
  ${AndIf} $2 != $INSTDIR
    MessageBox MB_OK|MB_ICONSTOP \
      "$INSTDIR already holds an Uninstall.exe of another program. Choose another folder." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd

; A running copy holds its file: the user is asked to close it (a silent install over it stops, changing nothing).
Function WaitForRunningCopy
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\Velquist.exe"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\Velquist.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Velquist is running.$\r$\n$\r$\nClose its window (a click on its icon in the notification area shows it), then click Retry." \
      /SD IDCANCEL IDRETRY +3
    SetErrorLevel 3
    Quit
  ${Loop}
FunctionEnd

Function .onInit
  SetShellVarContext current
  ${If} ${Silent}
    ; The directory page, which checks the folder, is not shown.
    Call CheckFolder
  ${EndIf}
FunctionEnd

Section "Velquist" SecProgram
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  Call WaitForRunningCopy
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
      "Velquist is running, so it cannot be removed.$\r$\n$\r$\nClose its window (a click on its icon in the notification area shows it), then click Retry." \
      /SD IDCANCEL IDRETRY +2
    Abort "Velquist is still running; nothing more was removed."
  ${Loop}
!macroend

; What the program keeps in the temporary folder: the update's download and signature, the start-up logs.
!macro DeleteTempFiles folder
  Delete "${folder}\VelquistDownload.exe"
  Delete "${folder}\VelquistDownload.exe.minisig"
  Delete "${folder}\Velquist.log"
  Delete "${folder}\Velquistold.log"
!macroend

Section "Uninstall"
  SetShellVarContext current
  !insertmacro DeleteProgramFile "$INSTDIR\Velquist.exe"
  Delete "$INSTDIR\Velquist.chm"
  ; What an interrupted update can leave beside the program: the previous build kept until the new one runs,
  ; and a staged copy (".new-" and eight characters).
  Delete "$INSTDIR\.Velquist.exe.previous"
  Delete "$INSTDIR\.Velquist.exe.new-????????"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  !insertmacro DeleteTempFiles "$TEMP"
  ; The program's own folder there is named by the user's SID; another user's is closed to this one.
  FindFirst $R0 $R1 "$TEMP\velquist-S-1-*"
  ${DoWhile} $R1 != ""
    !insertmacro DeleteTempFiles "$TEMP\$R1"
    RMDir "$TEMP\$R1"
    FindNext $R0 $R1
  ${Loop}
  FindClose $R0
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
