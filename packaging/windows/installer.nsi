; The Windows installer: the licence, the folder, the files as the build
; stages them, and a finish page that can start the tool; a Start-menu
; shortcut named as the Linux launcher entry is (in English or Chinese, by
; the language Windows speaks), an entry in Apps & features, and an
; uninstaller that takes away what was installed and the folders the
; install made. Neither touches a file while the tool or the companion runs.
;
;   makensis -INPUTCHARSET UTF8 -DCONTENTS=contents.nsh -DOUTFILE=setup.exe installer.nsi
;
; contents.nsh (package.sh writes it) defines VERSION, PUBLISHER, STAGE, the
; names and comments of the launcher entry, and the macros InstallFiles and
; RemoveFiles.
;
; Exit codes: 0 done; 1 cancelled by the user; 2 stopped by an error (a file
; that could not be written, a quoted /D=); 3 the tool or the companion was
; still running, and nothing was changed.
Unicode true
; 64-bit: the tool is, and Debian's Wine runs only 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma
!include /CHARSET=UTF8 "${CONTENTS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ht7250-tool"

OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\HT7250 Sensor Tool"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
; A file that cannot be written stops the install, with exit code 2, rather
; than being skipped: a silent install would otherwise end as a success
; with the old file still there.
AllowSkipFiles off
Name "$(ToolName)"
Caption "$(ToolName) ${VERSION}"
BrandingText " "

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${STAGE}\ht7250-tool.ico"
!define MUI_UNICON "${STAGE}\ht7250-tool.ico"
; The checks before anything changes ask in the language chosen, which is in
; force only once .onInit has returned: in the wizard they wait until its
; window is made (silent, .onInit makes them).
!define MUI_CUSTOMFUNCTION_GUIINIT Preflight
!define MUI_CUSTOMFUNCTION_UNGUIINIT un.WaitForPrograms

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE WaitForPrograms
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Ticked: the technician who installs the tool usually wants it now.
!define MUI_FINISHPAGE_RUN "$INSTDIR\ht7250-tool.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(StartTool)"
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.WaitForPrograms
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ToolName ${LANG_ENGLISH} "${NAME_EN}"
LangString ToolName ${LANG_SIMPCHINESE} "${NAME_ZH}"
LangString ToolComment ${LANG_ENGLISH} "${COMMENT_EN}"
LangString ToolComment ${LANG_SIMPCHINESE} "${COMMENT_ZH}"
LangString StartTool ${LANG_ENGLISH} "start ${NAME_EN} now"
LangString StartTool ${LANG_SIMPCHINESE} "立即启动 ${NAME_ZH}"
; $R0 is the program's name.
LangString Running ${LANG_ENGLISH} "$R0 is running.$\r$\n$\r$\nClose it, then choose Retry."
LangString Running ${LANG_SIMPCHINESE} "$R0正在运行。$\r$\n$\r$\n请关闭它，然后重试。"
LangString Tool ${LANG_ENGLISH} "${NAME_EN} (ht7250-tool.exe)"
LangString Tool ${LANG_SIMPCHINESE} "${NAME_ZH}（ht7250-tool.exe）"
LangString Companion ${LANG_ENGLISH} "The command-line program ht7250.exe"
LangString Companion ${LANG_SIMPCHINESE} "命令行程序 ht7250.exe "
LangString QuotedFolder ${LANG_ENGLISH} "The folder is given as /D=folder, last on the command line and without quotes, even if it has spaces."
LangString QuotedFolder ${LANG_SIMPCHINESE} "安装文件夹写作 /D=文件夹，放在命令行的最后，不加引号，即使其中有空格。"

; $R0 := the name of a program of the package that runs, or "". Each holds
; the mutex Global\<program>-running while it runs (serial/running_mark.cpp);
; one that exists but may not be opened (another user's) counts as well.
!macro IfMarked program label
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\${program}-running") p .r1 ?e'
    Pop $2
    ${If} $1 P<> 0
        System::Call 'kernel32::CloseHandle(p r1)'
        Goto ${label}
    ${EndIf}
    IntCmp $2 5 ${label} ; ERROR_ACCESS_DENIED
!macroend
!macro RunningProgram un
Function ${un}RunningProgram
    StrCpy $R0 "$(Tool)"
    !insertmacro IfMarked ht7250-tool found
    StrCpy $R0 "$(Companion)"
    !insertmacro IfMarked ht7250 found
    StrCpy $R0 ""
    found:
FunctionEnd

; Returns once no program of the package runs. Until then it asks the user
; to close the one that does (Retry, Cancel), or, silent, waits up to five
; seconds for it to end; then it quits with exit code 3, nothing changed.
Function ${un}WaitForPrograms
    StrCpy $R2 0
    again:
    Call ${un}RunningProgram
    StrCmp $R0 "" done
    IfSilent 0 ask
    IntCmp $R2 20 give_up
    Sleep 250
    IntOp $R2 $R2 + 1
    Goto again
    ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" IDRETRY again
    give_up:
    SetErrorLevel 3
    Quit
    done:
FunctionEnd
!macroend
!insertmacro RunningProgram ""
!insertmacro RunningProgram "un."

; Jumps to label if string holds part.
!macro IfHas string part label
    !define /redef IFHAS ${__LINE__}
    StrLen $3 `${part}`
    StrCpy $2 0
    search_${IFHAS}:
    StrCpy $4 `${string}` $3 $2
    StrCmp $4 "" done_${IFHAS}
    StrCmp $4 `${part}` ${label}
    IntOp $2 $2 + 1
    Goto search_${IFHAS}
    done_${IFHAS}:
!macroend

Function .onInit
    ; The language follows Windows's; /LANG=2052 (Chinese) or /LANG=1033
    ; (English) chooses it.
    ${GetParameters} $0
    ${GetOptions} $0 "/LANG=" $1
    StrCmp $1 "" +2
    StrCpy $LANGUAGE $1
    IfSilent 0 +2
    Call Preflight
FunctionEnd

Function Preflight
    ; NSIS reads /D= only unquoted and last. It ignores a quoted "/D=...",
    ; and refuses /D="...", and either way the install would go to the
    ; default folder without a word. It has dropped the latter from
    ; $CMDLINE by now; Windows keeps the command line as given.
    System::Call 'kernel32::GetCommandLineW() w .r5'
    !insertmacro IfHas $5 '"/D=' quoted
    !insertmacro IfHas $5 '/D="' quoted
    Goto not_quoted
    quoted:
    MessageBox MB_OK|MB_ICONSTOP "$(QuotedFolder)" /SD IDOK
    SetErrorLevel 2
    Quit
    not_quoted:
    Call WaitForPrograms
FunctionEnd

; The folders this install makes: $INSTDIR and those of its parents that are
; not there yet, counted from $INSTDIR up. Over an earlier install in the
; same folder the count stays what that one made. $R3 := the count.
Function CountNewFolders
    StrCpy $R3 0
    StrCpy $R4 $INSTDIR
    up:
    IfFileExists "$R4\*.*" exists
    IntOp $R3 $R3 + 1
    ${GetParent} $R4 $R4
    StrCmp $R4 "" done up
    exists:
    IntCmp $R3 0 0 done done
    ReadRegStr $R5 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $R5 $INSTDIR 0 done
    ClearErrors
    ReadRegDWORD $R3 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
    IfErrors 0 done
    StrCpy $R3 1 ; an install from before the count made its folder
    done:
FunctionEnd

Section
    SetShellVarContext all
    Call CountNewFolders
    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\$(ToolName).lnk" "$INSTDIR\ht7250-tool.exe" "" \
        "$INSTDIR\ht7250-tool.ico" 0 SW_SHOWNORMAL "" "$(ToolComment)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(ToolName)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ht7250-tool.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ; In KiB, as Apps & features wants it: the files of this section.
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    ; The shortcut's name and the uninstaller's language follow the install's.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Shortcut" "$SMPROGRAMS\$(ToolName).lnk"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Language" $LANGUAGE
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedFolders" $R3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Language"
    StrCmp $0 "" +2
    StrCpy $LANGUAGE $0
    IfSilent 0 +2
    Call un.WaitForPrograms
FunctionEnd

Section Uninstall
    SetShellVarContext all
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Shortcut"
    StrCmp $0 "" +2
    Delete "$0"
    ; Only what the installer put there: the folder may hold the user's own files.
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Then the folders the install made, from $INSTDIR up, each if it is empty.
    ClearErrors
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
    IfErrors 0 +2
    StrCpy $1 1 ; an install from before the count
    StrCpy $2 $INSTDIR
    folders:
    IntCmp $1 0 folders_done folders_done
    RMDir $2
    ${GetParent} $2 $2
    IntOp $1 $1 - 1
    Goto folders
    folders_done:
    ; Last: a script that waits for the entry to go finds the rest done.
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
