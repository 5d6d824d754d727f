; The per-user installer of Tolvern for Windows (makensis; made by make-setup.sh,
; which ./build-windows runs). It installs what the zip holds into the user's own
; programs folder without administrator rights, adds a Start menu entry and, when
; the dialog is part of the build, "Open with" for .txt files (never the default
; program), and an uninstaller listed in Apps that takes all of it away again.
;
; Defined on the command line: VERSION, STAGE (the zip's files, unpacked), FILES (the
; list of them as macros, written by make-setup.sh) and OUTFILE.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvern"
!define APPLICATION_KEY "Software\Classes\Applications\tolvern.exe"
!define PROGID "Tolvern.txt"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define TXT_KEY "Software\Classes\.txt"

; The dialog is installed, opened from the Start menu and offered for .txt files
; wherever the build has it; without it the Start menu opens a command prompt with
; tolvern-cli.exe on its PATH.
!if /FileExists "${STAGE}\tolvern.exe"
  !define WITH_DIALOG
!endif

!include "MUI2.nsh"
!include "${FILES}"

Name "Tolvern ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tolvern"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "Tolvern"
VIAddVersionKey /LANG=0 "FileDescription" "Tolvern ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Tolvern developers"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one used where Windows' own is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Tolvern"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !ifdef WITH_DIALOG
    CreateShortCut "$SMPROGRAMS\Tolvern.lnk" "$INSTDIR\tolvern.exe"
    ; Listed in "Open with" for .txt: the application's own key names the types it
    ; opens, and a ProgID of its own is offered beside the others under .txt. The
    ; default value of .txt, which picks the default program, is not touched.
    WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "Tolvern"
    WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".txt" ""
    WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\tolvern.exe" "%1"'
    WriteRegStr HKCU "${PROGID_KEY}" "" "Tolvern"
    WriteRegStr HKCU "${PROGID_KEY}\shell\open\command" "" '"$INSTDIR\tolvern.exe" "%1"'
    WriteRegStr HKCU "${TXT_KEY}\OpenWithProgids" "${PROGID}" ""
  !else
    CreateShortCut "$SMPROGRAMS\Tolvern.lnk" "$WINDIR\System32\cmd.exe" \
      '/k "PATH $INSTDIR;%PATH% & tolvern-cli.exe --help"'
  !endif
  CreateShortCut "$SMPROGRAMS\Tolvern README.lnk" "$INSTDIR\README-Windows.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tolvern"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tolvern developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  !ifdef WITH_DIALOG
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvern.exe"
  !endif
SectionEnd

; Only what the installer made goes: files someone else put in the folder stay, and
; so does the folder then. The keys and the folder that hold the installer's own
; ones go too where nothing else is left in them.
Section "Uninstall"
  Delete "$SMPROGRAMS\Tolvern.lnk"
  Delete "$SMPROGRAMS\Tolvern README.lnk"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey HKCU "${PROGID_KEY}"
  DeleteRegValue HKCU "${TXT_KEY}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${TXT_KEY}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${TXT_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
SectionEnd
