; Quillmere's setup program: one download that installs the program for every
; user of the machine, and the uninstaller it leaves beside the program.
;
; The build passes everything that depends on it (cmake/Installer.cmake):
;   QM_VERSION   the program's version, major.minor ("2.2")
;   QM_BIN       the folder with quillmere.exe, quillmere-cli.exe, the language
;                files and Animation.gif
;   QM_ICON      the program's icon
;   QM_OUT       the setup program to write

!ifndef QM_VERSION | QM_BIN | QM_ICON | QM_OUT
  !error "QM_VERSION, QM_BIN, QM_ICON and QM_OUT are passed by the build (-D)"
!endif

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh

!define PRODUCT "Quillmere"
!define PUBLISHER "Tessaline"
!define UNINSTALL_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The value the program reads at start-up to choose its language file.
!define LANGUAGE_KEY "SOFTWARE\Tessaline"
!define LANGUAGE_VALUE "Language"
!define UNINSTALLER "uninstall.exe"
; A running program holds its single-instance mutex until it ends.
!define INSTANCE_MUTEX "Quillmere"
!define SYNCHRONIZE 0x00100000
!define CLOSE_WAIT_MS 10000
!define EXIT_STILL_RUNNING 2

Name "${PRODUCT}"
OutFile "${QM_OUT}"
InstallDir "$PROGRAMFILES32\${PRODUCT}"
; Installing again goes to the folder of the installation that is there.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${QM_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${QM_VERSION}.0.0"
VIFileVersion "${QM_VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${QM_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QM_VERSION}"
VIAddVersionKey /LANG=1033 "InternalName" "quillmere-setup"
VIAddVersionKey /LANG=1033 "OriginalFilename" "quillmere-setup.exe"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${QM_ICON}"
!define MUI_UNICON "${QM_ICON}"
!define MUI_ABORTWARNING
; Every language is offered, whatever the system's code page.
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's five languages; the first is the one taken when the system's
; user-interface language is none of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "Italian"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString Running ${LANG_ENGLISH} "${PRODUCT} is running. Choose OK to close it and go on."
LangString Running ${LANG_GERMAN} "${PRODUCT} wird ausgeführt. Wählen Sie OK, um es zu schließen und fortzufahren."
LangString Running ${LANG_FRENCH} "${PRODUCT} est en cours d'exécution. Choisissez OK pour le fermer et continuer."
LangString Running ${LANG_SPANISH} "${PRODUCT} se está ejecutando. Elija Aceptar para cerrarlo y continuar."
LangString Running ${LANG_ITALIAN} "${PRODUCT} è in esecuzione. Scegliere OK per chiuderlo e continuare."
LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} could not be closed. Nothing was changed."
LangString StillRunning ${LANG_GERMAN} "${PRODUCT} konnte nicht geschlossen werden. Es wurde nichts geändert."
LangString StillRunning ${LANG_FRENCH} "${PRODUCT} n'a pas pu être fermé. Rien n'a été modifié."
LangString StillRunning ${LANG_SPANISH} "No se pudo cerrar ${PRODUCT}. No se ha cambiado nada."
LangString StillRunning ${LANG_ITALIAN} "Impossibile chiudere ${PRODUCT}. Non è stato modificato nulla."

; Closing a running Quillmere, for the installer and for the uninstaller.
; $R0 comes back "closed" once no Quillmere runs in this session, else
; "running". The program's close command may put up the promotion window, so a
; close request goes to whichever of its windows is up: a modal window (About,
; promotion, a question or message) answers it as Cancel, and the main window
; is asked only while it is enabled, that is while no modal window, wait or
; removal is under way; a scan or a removal is never cut short.
!macro QM_CLOSE_FUNCTION un
Function ${un}CloseModalWindow
  ; $R4: a window handle or 0
  ${If} $R4 <> 0
    System::Call 'user32::IsWindowVisible(p R4) i .R5'
    ${If} $R5 <> 0
      System::Call 'user32::PostMessageW(p R4, i ${WM_CLOSE}, p 0, p 0)'
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ${un}CloseRunningQuillmere
  Push $R1
  Push $R2
  Push $R4
  Push $R5
  StrCpy $R0 "closed"
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${INSTANCE_MUTEX}") p .R2'
    ${If} $R2 = 0
      StrCpy $R0 "closed"
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p R2)'
    ${If} $R0 == "closed"
      ; Found running for the first time: a person is asked first.
      StrCpy $R0 "running"
      ${IfNot} ${Silent}
        ${If} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$(Running)" IDCANCEL`
          ${Break}
        ${EndIf}
      ${EndIf}
      ; The time to close runs from here, however long the question took.
      System::Call 'kernel32::GetTickCount() i .R1'
    ${EndIf}
    System::Call 'kernel32::GetTickCount() i .R2'
    IntOp $R2 $R2 - $R1
    ${If} $R2 U> ${CLOSE_WAIT_MS}
      ${Break}
    ${EndIf}
    FindWindow $R4 "QuillmerePromotionWindow"
    Call ${un}CloseModalWindow
    FindWindow $R4 "QuillmereAboutWindow"
    Call ${un}CloseModalWindow
    FindWindow $R4 "QuillmereConfirmationWindow"
    Call ${un}CloseModalWindow
    FindWindow $R4 "QuillmereInformationWindow"
    Call ${un}CloseModalWindow
    FindWindow $R4 "TForm1" "${PRODUCT}"
    ${If} $R4 <> 0
      System::Call 'user32::IsWindowEnabled(p R4) i .R5'
      ${If} $R5 <> 0
        System::Call 'user32::PostMessageW(p R4, i ${WM_CLOSE}, p 0, p 0)'
      ${EndIf}
    ${EndIf}
    Sleep 100
  ${Loop}
  Pop $R5
  Pop $R4
  Pop $R2
  Pop $R1
FunctionEnd

; Ends the run without changing anything when Quillmere is still running.
Function ${un}RequireQuillmereClosed
  Push $R0
  Call ${un}CloseRunningQuillmere
  ${If} $R0 != "closed"
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)"
    ${EndIf}
    SetErrorLevel ${EXIT_STILL_RUNNING}
    Quit
  ${EndIf}
  Pop $R0
FunctionEnd
!macroend
!insertmacro QM_CLOSE_FUNCTION ""
!insertmacro QM_CLOSE_FUNCTION "un."

Function .onInit
  SetShellVarContext all
  SetRegView 32
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 32
FunctionEnd

; The program's number of the chosen language, in $R0.
Function LanguageNumber
  ${Select} $LANGUAGE
    ${Case} ${LANG_GERMAN}
      StrCpy $R0 2
    ${Case} ${LANG_FRENCH}
      StrCpy $R0 3
    ${Case} ${LANG_SPANISH}
      StrCpy $R0 4
    ${Case} ${LANG_ITALIAN}
      StrCpy $R0 5
    ${CaseElse}
      StrCpy $R0 1
  ${EndSelect}
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  Call RequireQuillmereClosed

  SetOutPath "$INSTDIR"
  File "${QM_BIN}/quillmere.exe"
  File "${QM_BIN}/quillmere-cli.exe"
  File "${QM_BIN}/English.ini"
  File "${QM_BIN}/German.ini"
  File "${QM_BIN}/French.ini"
  File "${QM_BIN}/Spanish.ini"
  File "${QM_BIN}/Italian.ini"
  File "${QM_BIN}/Animation.gif"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quillmere.exe" "" "$INSTDIR\quillmere.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${QM_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmere.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $R0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R0

  Call LanguageNumber
  WriteRegDWORD HKCU "${LANGUAGE_KEY}" "${LANGUAGE_VALUE}" $R0
SectionEnd

; Removes what the installer put there and nothing else: a file someone put in
; the folder stays, and the folder with it. What the program writes for itself
; (its per-user flags and settings) is not the installer's and stays.
Section "Uninstall"
  Call un.RequireQuillmereClosed

  ; The program sends its uninstall report (once per user) and ends.
  ExecWait '"$INSTDIR\quillmere.exe" /uninstall'

  Delete "$INSTDIR\quillmere.exe"
  Delete "$INSTDIR\quillmere-cli.exe"
  Delete "$INSTDIR\English.ini"
  Delete "$INSTDIR\German.ini"
  Delete "$INSTDIR\French.ini"
  Delete "$INSTDIR\Spanish.ini"
  Delete "$INSTDIR\Italian.ini"
  Delete "$INSTDIR\Animation.gif"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The language chosen at install time, for the user who removes it; the
  ; maker's key goes too when nothing else is in it.
  DeleteRegValue HKCU "${LANGUAGE_KEY}" "${LANGUAGE_VALUE}"
  EnumRegKey $R0 HKCU "${LANGUAGE_KEY}" 0
  EnumRegValue $R1 HKCU "${LANGUAGE_KEY}" 0
  ${If} "$R0$R1" == ""
    DeleteRegKey HKCU "${LANGUAGE_KEY}"
  ${EndIf}
  ; A folder that is the current one cannot go.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
SectionEnd
