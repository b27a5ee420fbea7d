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
!include FileFunc.nsh

!define PRODUCT "Quillmere"
!define PUBLISHER "Tessaline"
!define UNINSTALL_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The value the program reads at start-up to choose its language file.
!define LANGUAGE_KEY "SOFTWARE\Tessaline"
!define LANGUAGE_VALUE "Language"
!define UNINSTALLER "uninstall.exe"
!define PROGRAM "quillmere.exe"
!define PROCESS_QUERY_INFORMATION 0x0400
!define PROCESS_VM_READ 0x0010
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define CLOSE_WAIT_MS 10000
!define EXIT_STILL_RUNNING 2
!define EXIT_FOLDER_REFUSED 3
; The rights of the program-files folder, for an installation folder outside it:
; SYSTEM and Administrators full control, Users read and execute, owned by
; Administrators, nothing inherited from the folders above. A user who could
; write there could replace a program that runs elevated.
!define FOLDER_RIGHTS "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
!define SDDL_REVISION_1 1
!define SE_FILE_OBJECT 1
!define OWNER_SECURITY_INFORMATION 0x00000001
!define DACL_SECURITY_INFORMATION 0x00000004
!define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000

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
LangString FolderInUse ${LANG_ENGLISH} "$INSTDIR already holds other files. Choose an empty folder or one in $PROGRAMFILES. Nothing was changed."
LangString FolderInUse ${LANG_GERMAN} "$INSTDIR enthält bereits andere Dateien. Wählen Sie einen leeren Ordner oder einen in $PROGRAMFILES. Es wurde nichts geändert."
LangString FolderInUse ${LANG_FRENCH} "$INSTDIR contient déjà d'autres fichiers. Choisissez un dossier vide ou un dossier dans $PROGRAMFILES. Rien n'a été modifié."
LangString FolderInUse ${LANG_SPANISH} "$INSTDIR ya contiene otros archivos. Elija una carpeta vacía o una de $PROGRAMFILES. No se ha cambiado nada."
LangString FolderInUse ${LANG_ITALIAN} "$INSTDIR contiene già altri file. Scegliere una cartella vuota o una in $PROGRAMFILES. Non è stato modificato nulla."
LangString FolderRights ${LANG_ENGLISH} "The access rights of $INSTDIR could not be set. Nothing was installed."
LangString FolderRights ${LANG_GERMAN} "Die Zugriffsrechte von $INSTDIR konnten nicht gesetzt werden. Es wurde nichts installiert."
LangString FolderRights ${LANG_FRENCH} "Les droits d'accès de $INSTDIR n'ont pas pu être définis. Rien n'a été installé."
LangString FolderRights ${LANG_SPANISH} "No se pudieron establecer los permisos de $INSTDIR. No se ha instalado nada."
LangString FolderRights ${LANG_ITALIAN} "Impossibile impostare i diritti di accesso di $INSTDIR. Non è stato installato nulla."

; A path as the system spells it: "." and ".." resolved, short names made long
; where the path exists. In and out on the stack.
!macro QM_PATH_FUNCTION un
Function ${un}NormalPath
  Exch $0
  Push $1
  Push $2
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 <> 0
  ${AndIf} $2 < ${NSIS_MAX_STRLEN}
    StrCpy $0 $1
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 <> 0
  ${AndIf} $2 < ${NSIS_MAX_STRLEN}
    StrCpy $0 $1
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro QM_PATH_FUNCTION ""
!insertmacro QM_PATH_FUNCTION "un."

; Posts WM_CLOSE to each top-level window of the class (and title, or p 0 for
; any) that belongs to the process $R3 and passes the test (IsWindowVisible or
; IsWindowEnabled). Uses $R4 and $R5.
!macro QM_CLOSE_WINDOWS_OF CLASS TITLE TEST
  StrCpy $R4 0
  ${Do}
    System::Call 'user32::FindWindowExW(p 0, p R4, w "${CLASS}", ${TITLE}) p .R4'
    ${If} $R4 = 0
      ${Break}
    ${EndIf}
    StrCpy $R5 0
    System::Call 'user32::GetWindowThreadProcessId(p R4, *i .R5)'
    ${If} $R5 = $R3
      System::Call 'user32::${TEST}(p R4) i .R5'
      ${If} $R5 <> 0
        System::Call 'user32::PostMessageW(p R4, i ${WM_CLOSE}, p 0, p 0)'
      ${EndIf}
    ${EndIf}
  ${Loop}
!macroend

; Closing a running Quillmere, for the installer and for the uninstaller.
; A running Quillmere is a process of this session whose program is the
; installation's quillmere.exe: its mutex's name could be created by anyone,
; and any program can name a window as it likes, so neither is asked.
; $R0 comes back "closed" once no such process runs, else "running". The
; program's close command may put up the promotion window, so a close request
; goes to whichever of that process's windows is up: a modal window (About,
; promotion, a question or message) answers it as Cancel, and the main window
; is asked only while it is enabled, that is while no modal window, wait or
; removal is under way; a scan or a removal is never cut short.
!macro QM_CLOSE_FUNCTION un
; $R3 comes back with the id of a process of this session that runs
; $INSTDIR\quillmere.exe, or 0.
Function ${un}FindRunningQuillmere
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $R3 0
  Push "$INSTDIR\${PROGRAM}"
  Call ${un}NormalPath
  Pop $3
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  System::Call 'kernel32::ProcessIdToSessionId(i r0, *i .r5)'
  ; The ids of every process; a buffer that comes back full may have missed some.
  StrCpy $7 4096
  ${Do}
    System::Alloc $7
    Pop $6
    StrCpy $4 0
    System::Call 'psapi::EnumProcesses(p r6, i r7, *i .r4) i .r0'
    ${If} $0 = 0
      StrCpy $4 0
      ${Break}
    ${EndIf}
    ${If} $4 < $7
      ${Break}
    ${EndIf}
    System::Free $6
    IntOp $7 $7 * 2
  ${Loop}
  StrCpy $2 0
  ${DoWhile} $2 < $4
    IntPtrOp $1 $6 + $2
    System::Call '*$1(i .r0)'
    IntOp $2 $2 + 4
    ${If} $0 = 0
      ${Continue}
    ${EndIf}
    StrCpy $1 -1
    System::Call 'kernel32::ProcessIdToSessionId(i r0, *i .r1)'
    ${If} $1 != $5
      ${Continue}
    ${EndIf}
    System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r0) p .r1'
    ${If} $1 = 0
      ; Windows XP knows no limited query right.
      System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_INFORMATION}|${PROCESS_VM_READ}, i 0, i r0) p .r1'
    ${EndIf}
    ${If} $1 = 0
      ${Continue}
    ${EndIf}
    StrCpy $R4 ""
    System::Call 'kernel32::QueryFullProcessImageNameW(p r1, i 0, w .R4, *i ${NSIS_MAX_STRLEN}) i .R5'
    ${If} $R5 == "error"
      ; Windows XP: the process's first module is its program.
      System::Call 'psapi::GetModuleFileNameExW(p r1, p 0, w .R4, i ${NSIS_MAX_STRLEN}) i .R5'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $R5 = 0
    ${OrIf} $R5 == "error"
      ${Continue}
    ${EndIf}
    Push $R4
    Call ${un}NormalPath
    Pop $R4
    ; Windows compares file names without regard to case, and so does ==.
    ${If} $R4 == $3
      StrCpy $R3 $0
      ${Break}
    ${EndIf}
  ${Loop}
  System::Free $6
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ${un}CloseRunningQuillmere
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R0 "closed"
  ${Do}
    Call ${un}FindRunningQuillmere
    ${If} $R3 = 0
      StrCpy $R0 "closed"
      ${Break}
    ${EndIf}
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
    !insertmacro QM_CLOSE_WINDOWS_OF "QuillmerePromotionWindow" "p 0" IsWindowVisible
    !insertmacro QM_CLOSE_WINDOWS_OF "QuillmereAboutWindow" "p 0" IsWindowVisible
    !insertmacro QM_CLOSE_WINDOWS_OF "QuillmereConfirmationWindow" "p 0" IsWindowVisible
    !insertmacro QM_CLOSE_WINDOWS_OF "QuillmereInformationWindow" "p 0" IsWindowVisible
    !insertmacro QM_CLOSE_WINDOWS_OF "TForm1" 'w "${PRODUCT}"' IsWindowEnabled
    Sleep 100
  ${Loop}
  Pop $R5
  Pop $R4
  Pop $R3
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

; Below the program-files folder an installation folder takes that folder's
; rights. Elsewhere (a folder chosen on the directory page or with /D=) it would
; take those of the folders above, on a drive's root "Authenticated Users:
; Modify", so it gets the program-files folder's own. Only a folder that is new,
; empty or the installation's own is given them: they replace the rights of
; everything inside, and a folder of the user's would become read-only to them.
; $R0 comes back "inherit", "protect" or "foreign" (a folder of other files,
; refused); call before the folder is made, with the rights after.
Var FolderState
!macro QM_INHERIT_BELOW FOLDER
  Push "${FOLDER}"
  Call NormalPath
  Pop $R3
  ${If} $R2 == $R3
    StrCpy $R0 "inherit"
  ${EndIf}
  StrLen $R1 "$R3\"
  StrCpy $R1 $R2 $R1
  ${If} $R1 == "$R3\"
    StrCpy $R0 "inherit"
  ${EndIf}
!macroend

Function InstallFolderRights
  Push $R1
  Push $R2
  Push $R3
  ; 1: holds something, 0: empty, -1: not there yet
  ${DirState} "$INSTDIR" $FolderState
  Push $INSTDIR
  Call NormalPath
  Pop $R2
  StrCpy $R0 "protect"
  !insertmacro QM_INHERIT_BELOW $PROGRAMFILES
  !insertmacro QM_INHERIT_BELOW $PROGRAMFILES64
  ${If} $R0 == "protect"
  ${AndIf} $FolderState = 1
    ReadRegStr $R3 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    Push $R3
    Call NormalPath
    Pop $R3
    ${If} $R3 != $R2
      StrCpy $R0 "foreign"
    ${EndIf}
  ${EndIf}
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; Gives $INSTDIR the rights of FOLDER_RIGHTS; $R0 comes back 0 when done.
Function ProtectInstallFolder
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R0 1
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_RIGHTS}", i ${SDDL_REVISION_1}, *p .R1, p 0) i .R2'
  ${If} $R2 <> 0
    System::Call 'advapi32::GetSecurityDescriptorOwner(p R1, *p .R3, *i .R5) i .R2'
    ${If} $R2 <> 0
      System::Call 'advapi32::GetSecurityDescriptorDacl(p R1, *i .R5, *p .R4, *i .R5) i .R2'
    ${EndIf}
    ${If} $R2 <> 0
      IntOp $R2 ${OWNER_SECURITY_INFORMATION} | ${DACL_SECURITY_INFORMATION}
      IntOp $R2 $R2 | ${PROTECTED_DACL_SECURITY_INFORMATION}
      System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i ${SE_FILE_OBJECT}, i R2, p R3, p 0, p R4, p 0) i .R0'
    ${EndIf}
    System::Call 'kernel32::LocalFree(p R1)'
  ${EndIf}
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

; Ends the run with EXIT_FOLDER_REFUSED, saying why unless silent.
!macro QM_REFUSE_FOLDER TEXT
  ${IfNot} ${Silent}
    MessageBox MB_OK|MB_ICONSTOP "${TEXT}"
  ${EndIf}
  SetErrorLevel ${EXIT_FOLDER_REFUSED}
  Quit
!macroend

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  Call RequireQuillmereClosed

  Call InstallFolderRights
  ${If} $R0 == "foreign"
    !insertmacro QM_REFUSE_FOLDER "$(FolderInUse)"
  ${EndIf}
  SetOutPath "$INSTDIR"
  ${If} $R0 == "protect"
    Call ProtectInstallFolder
    ; 0 is ERROR_SUCCESS; "error" says the system has no such function.
    ${If} $R0 != "0"
      ; A folder this run made goes again.
      SetOutPath "$TEMP"
      ${If} $FolderState = -1
        RMDir "$INSTDIR"
      ${EndIf}
      !insertmacro QM_REFUSE_FOLDER "$(FolderRights)"
    ${EndIf}
  ${EndIf}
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
