; The Windows installer: a per-user installation that needs no administrator rights. It puts
; voxlet.exe under the user's local programs folder, adds a Start-menu entry and an entry in the
; list of installed programs, and offers to start Voxlet when it is done. Installed over an earlier
; version it ends the running Voxlet first and keeps the user's settings and sign-in; the
; uninstaller keeps them too unless asked to remove them.
;
; makensis -DVERSION=0.1.3 -DPROGRAM=<voxlet.exe> -DICON=<icon.ico> -DWIZARD=<wizard.bmp>
;          -DOUTFILE=<setup.exe> voxlet.nsi
;
; Silent use: "voxlet-<version>-setup.exe /S" installs (or updates, starting Voxlet again when
; it was running); "uninstall.exe /S" removes the program, "uninstall.exe /S /REMOVESETTINGS"
; the settings and sign-in as well.

; A 64-bit installer for a 64-bit program (and the only kind a 64-bit-only Wine runs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all

!ifndef VERSION | PROGRAM | ICON | WIZARD | OUTFILE
  !error "Give VERSION, PROGRAM, ICON, WIZARD and OUTFILE with -D"
!endif

!define IDENTIFIER "com.voxlet.desktop"
!define PRODUCT "Voxlet"
!define PUBLISHER "Voxlet"
!define WEBSITE "https://voxlet.app"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; The program's own places: the settings folder (roaming) and its Credential Manager entry.
!define SETTINGS_FOLDER "$APPDATA\${IDENTIFIER}"
!define CREDENTIAL_TARGET "account.${IDENTIFIER}"
; The web view's profile, which is no setting of the user's.
!define ENGINE_FOLDER "$LOCALAPPDATA\${IDENTIFIER}"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "Uninstall ${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails hide
ShowUninstDetails hide
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "LegalCopyright" "Copyright © 2026 ${PUBLISHER}. All rights reserved."

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Var Previous        ; the version installed before, empty when none
Var WasRunning      ; 1 when this run ended a running Voxlet
Var WelcomeText

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Stop setting up ${PRODUCT}?"

!define MUI_WELCOMEPAGE_TITLE "Set up ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
!insertmacro MUI_PAGE_WELCOME
; An update goes where the installed version is.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpdate
!define MUI_DIRECTORYPAGE_TEXT_TOP "${PRODUCT} is installed for you alone, in this folder. To choose another, click Browse. Click Install to start."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} ${VERSION} is ready"
!define MUI_FINISHPAGE_TEXT "${PRODUCT} lives in the notification area. Press its shortcut in any app to dictate, or open it from the Start menu."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} ${VERSION} will be removed from this folder. Your settings and sign-in stay unless you choose to remove them below."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_TEXT "Uninstall ${PRODUCT}"
!define MUI_PAGE_HEADER_SUBTEXT "Choose whether your settings and sign-in go too."
!define MUI_COMPONENTSPAGE_TEXT_TOP "Choose what to remove. Your settings and sign-in stay for a later installation unless you tick them."
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running copy holds its program file open, so it ends, and the file goes, before the file is
; replaced or removed.
; It is asked first, as a later launch with "--quit" asks it through its single-instance window:
; it cancels a dictation on the service and ends in order, holding its single-instance mutex to
; the end. A copy that did not take the request (one still starting), or that has not ended within
; 15 seconds, is ended by force.
!macro EndRunningCopy
  StrCpy $WasRunning 0
  ; SYNCHRONIZE access: enough to see whether a copy holds the mutex, and to wait for it.
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${IDENTIFIER}-sim") p .r1'
  ${If} $1 != 0
    StrCpy $WasRunning 1
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  StrCpy $0 1
  ${If} ${FileExists} "$INSTDIR\voxlet.exe"
    ExecWait '"$INSTDIR\voxlet.exe" --quit' $0
  ${EndIf}
  ; 258 is WAIT_TIMEOUT: no word from the copy counts as a wait that ran out.
  StrCpy $2 258
  ${If} $0 == 0
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${IDENTIFIER}-sim") p .r1'
    ${If} $1 != 0
      System::Call 'kernel32::WaitForSingleObject(p r1, i 15000) i .r2'
      System::Call 'kernel32::CloseHandle(p r1)'
    ${Else}
      StrCpy $2 0
    ${EndIf}
  ${EndIf}
  ; 0 and 128 (WAIT_ABANDONED): the copy has ended.
  ${If} $2 <> 0
  ${AndIf} $2 <> 128
  ${AndIf} $WasRunning == 1
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM voxlet.exe'
    Pop $3
  ${EndIf}
  ; A copy that has just ended may hold its file a moment longer.
  StrCpy $4 0
  ${DoWhile} ${FileExists} "$INSTDIR\voxlet.exe"
    Delete "$INSTDIR\voxlet.exe"
    IntOp $4 $4 + 1
    ${If} $4 >= 50
      ${Break}
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\voxlet.exe"
      Sleep 100
    ${EndIf}
  ${Loop}
!macroend

Function .onInit
  SetShellVarContext current
  ReadRegStr $Previous HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Previous == ""
    StrCpy $WelcomeText "This installs ${PRODUCT} ${VERSION}, desktop dictation: hold your shortcut, speak, and the text appears where you type.$\r$\n$\r$\n${PRODUCT} is installed for you alone and needs no administrator rights.$\r$\n$\r$\nClick Next to continue."
  ${Else}
    StrCpy $WelcomeText "This updates ${PRODUCT} $Previous to ${VERSION}.$\r$\n$\r$\nIf ${PRODUCT} is running, Setup closes it first. Your settings and sign-in stay as they are.$\r$\n$\r$\nClick Next to continue."
  ${EndIf}
FunctionEnd

Function SkipFolderOnUpdate
  ${If} $Previous != ""
    Abort
  ${EndIf}
FunctionEnd

Function StartProgram
  Exec '"$INSTDIR\voxlet.exe"'
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  !insertmacro EndRunningCopy
  SetOutPath "$INSTDIR"
  File "/oname=voxlet.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\voxlet.exe" "" "$INSTDIR\voxlet.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\voxlet.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${WEBSITE}"
  ${GetTime} "" "L" $5 $6 $7 $8 $9 $R0 $R1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$7$6$5"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the installed files take, in KiB, as the list of installed programs shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; A silent update brings back the Voxlet it ended; a person chooses on the finish page.
Function .onInstSuccess
  ${If} ${Silent}
  ${AndIf} $WasRunning == 1
    Call StartProgram
  ${EndIf}
FunctionEnd

Section "un.${PRODUCT}" SectionUninstallProgram
  SectionIn RO
  !insertmacro EndRunningCopy
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\voxlet.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Start at login is the program's own setting; its registration goes with the program.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "${PRODUCT}"
  RMDir /r "${ENGINE_FOLDER}"
SectionEnd

Section /o "un.Your settings and sign-in" SectionUninstallSettings
  RMDir /r "${SETTINGS_FOLDER}"
  ; CRED_TYPE_GENERIC; a missing entry is no failure.
  System::Call 'advapi32::CredDeleteW(w "${CREDENTIAL_TARGET}", i 1, i 0) i .r0'
SectionEnd

Function un.onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionUninstallSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
