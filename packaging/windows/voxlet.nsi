; The Windows installer: a per-user installation that needs no administrator rights. It puts
; voxlet.exe under the user's local programs folder, adds a Start-menu entry and an entry in the
; list of installed programs, and starts the tray application when it is done.
;
; makensis -DVERSION=0.1.3 -DPROGRAM=<voxlet.exe> -DICON=<icon.ico> -DOUTFILE=<setup.exe> voxlet.nsi

; A 64-bit installer for a 64-bit program (and the only kind a 64-bit-only Wine runs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!ifndef VERSION | PROGRAM | ICON | OUTFILE
  !error "Give VERSION, PROGRAM, ICON and OUTFILE with -D"
!endif

!define IDENTIFIER "com.voxlet.desktop"
!define PRODUCT "Voxlet"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "LogicLib.nsh"

; A running copy holds its program file open, so it ends, and the file goes, before the file is
; replaced or removed.
; It is asked first, as a later launch with "--quit" asks it through its single-instance window:
; it cancels a dictation on the service and ends in order, holding its single-instance mutex to
; the end. A copy that did not take the request (one still starting, or showing a dialog), or that
; has not ended within 15 seconds, is ended by force.
!macro EndRunningCopy
  StrCpy $0 1
  ${If} ${FileExists} "$INSTDIR\voxlet.exe"
    ExecWait '"$INSTDIR\voxlet.exe" --quit' $0
  ${EndIf}
  ; 258 is WAIT_TIMEOUT: no word from the copy counts as a wait that ran out.
  StrCpy $2 258
  ${If} $0 == 0
    ; SYNCHRONIZE access, enough to wait for the copy to let go of the mutex.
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
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Voxlet" SectionProgram
  SectionIn RO
  !insertmacro EndRunningCopy
  SetOutPath "$INSTDIR"
  File "/oname=voxlet.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\voxlet.exe" "" "$INSTDIR\voxlet.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\voxlet.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The tray application runs from the end of the installation on, as it would after a sign-in.
Function .onInstSuccess
  Exec '"$INSTDIR\voxlet.exe"'
FunctionEnd

Section "Uninstall"
  !insertmacro EndRunningCopy
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\voxlet.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Start at login is the program's own setting; its registration goes with the program. The
  ; user's settings and sign-in stay, as they do when a program is removed and installed again.
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "${PRODUCT}"
SectionEnd
