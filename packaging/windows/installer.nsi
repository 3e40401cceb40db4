; The Windows installer: the licence, the folder, the files as the build
; stages them, and a finish page that can start the tool; a Start-menu
; shortcut named as the Linux launcher entry is (in English or Chinese, by
; the language Windows speaks), which starts the window in Chinese, and one
; named "... (English)", which starts it in English; an entry in Apps &
; features, and an uninstaller that takes away what was installed and the
; folders the install made. Neither touches a file while the tool or the companion runs.
; One install at a time: installing into another folder first removes the
; earlier install through its own uninstaller.
;
;   makensis -INPUTCHARSET UTF8 -DCONTENTS=contents.nsh -DOUTFILE=setup.exe installer.nsi
;
; contents.nsh (package.sh writes it) defines VERSION, PUBLISHER, COPYRIGHT,
; STAGE, the names and comments of the launcher entry, the macros
; InstallFiles and RemoveFiles, and SIGN, the command that signs a file,
; when a certificate was given.
;
; Exit codes: 0 done; 1 cancelled by the user; 2 stopped by an error (a file
; that could not be written, a quoted /D=); 3 the tool or the companion was
; still running, and nothing was changed.
Unicode true
; 64-bit: the tool is, and Debian's Wine runs only 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma
!include /CHARSET=UTF8 "${CONTENTS}"
!ifdef SIGN
!finalize '${SIGN} "%1"' = 0
!uninstfinalize '${SIGN} "%1"' = 0
!endif
; Sharp at 150 % and more, instead of a bitmap Windows scales up.
ManifestDPIAware true

; Explorer's Details tab, and inventory tools, read these.
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME_EN}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
; The uninstaller, written from the installer's own image, has the same.
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME_EN} ${VERSION} installer and uninstaller"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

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

; NSIS's Chinese text names the button 我同意(I), which its Chinese button
; calls 我接受(I): the text here names it as the button reads.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenseBottom)"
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
LangString LicenseBottom ${LANG_ENGLISH} "If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install $(^NameDA)."
LangString LicenseBottom ${LANG_SIMPCHINESE} "如果你接受许可证的条款，请点击 [我接受(I)] 继续安装。你必须在接受后才能安装 $(^NameDA)。"
LangString StartTool ${LANG_ENGLISH} "start ${NAME_EN} now"
LangString StartTool ${LANG_SIMPCHINESE} "立即启动 ${NAME_ZH}"
; $R0 is the program's name.
LangString Running ${LANG_ENGLISH} "$R0 is running.$\r$\n$\r$\nClose it, then choose Retry."
LangString Running ${LANG_SIMPCHINESE} "$R0正在运行。$\r$\n$\r$\n请关闭它，然后重试。"
LangString Tool ${LANG_ENGLISH} "${NAME_EN} (ht7250-tool.exe)"
LangString Tool ${LANG_SIMPCHINESE} "${NAME_ZH}（ht7250-tool.exe）"
LangString Companion ${LANG_ENGLISH} "The command-line program ht7250.exe"
LangString Companion ${LANG_SIMPCHINESE} "命令行程序 ht7250.exe "
; $R5 is the earlier install's folder, $0 its uninstaller's exit code.
LangString RemovingEarlier ${LANG_ENGLISH} "Removing the earlier install in $R5"
LangString RemovingEarlier ${LANG_SIMPCHINESE} "正在卸载 $R5 中先前的安装"
LangString EarlierFailed ${LANG_ENGLISH} "${NAME_EN} is installed in $R5 as well, and its uninstaller did not remove it (exit code $0). Uninstall it from Apps & features, then install again."
LangString EarlierFailed ${LANG_SIMPCHINESE} "${NAME_ZH} 还安装在 $R5 中，其卸载程序未能将它卸载（退出代码 $0）。请先在“应用和功能”中卸载它，然后重新安装。"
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

; A folder without the backslash at its end that the directory page and
; NSIS's own uninstaller copy may leave, so that two names of one folder
; compare equal; a drive's root keeps it.
!macro TrimBackslash var
    StrCpy $R6 ${var} 1 -1
    StrLen $R7 ${var}
    StrCmp $R6 "\" 0 +3
    IntCmp $R7 3 +2 +2
    StrCpy ${var} ${var} -1
!macroend

; The registration's folder: $R5 := it, or "" when nothing is registered.
!macro Registered un
Function ${un}Registered
    ReadRegStr $R5 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    !insertmacro TrimBackslash $R5
FunctionEnd
!macroend
!insertmacro Registered ""
!insertmacro Registered "un."

; The Start-menu shortcuts, one line each: name, the program's arguments and
; the comment. Each one made is recorded in the registration (the value names
; of its Shortcuts key), so that a reinstall in either language and the
; uninstall take away every one ever made.
!macro Shortcuts
    !insertmacro Shortcut "$(ToolName)" "" "$(ToolComment)"
    ; The window in English, whatever the language of the install.
    !insertmacro Shortcut "${NAME_EN} (English)" "--lang en" "${COMMENT_EN}"
!macroend
!macro Shortcut name arguments comment
    CreateShortCut "$SMPROGRAMS\${name}.lnk" "$INSTDIR\ht7250-tool.exe" "${arguments}" \
        "$INSTDIR\ht7250-tool.ico" 0 SW_SHOWNORMAL "" "${comment}"
    WriteRegStr HKLM "${UNINSTALL_KEY}\Shortcuts" "$SMPROGRAMS\${name}.lnk" ""
!macroend

; Deletes every shortcut the registration records, and the one that an
; install from before the record named.
!macro DeleteShortcuts un
Function ${un}DeleteShortcuts
    StrCpy $R7 0
    next:
    ClearErrors
    EnumRegValue $R8 HKLM "${UNINSTALL_KEY}\Shortcuts" $R7
    IfErrors done
    StrCmp $R8 "" done
    Delete $R8
    IntOp $R7 $R7 + 1
    Goto next
    done:
    ReadRegStr $R8 HKLM "${UNINSTALL_KEY}" "Shortcut"
    StrCmp $R8 "" +2
    Delete $R8
FunctionEnd
!macroend
!insertmacro DeleteShortcuts ""
!insertmacro DeleteShortcuts "un."

; Removes the folders an install made, $1 of them from $2 up, each while it
; is empty: a folder that holds a file of the user's stays.
!macro RemoveFolders un
Function ${un}RemoveFolders
    next:
    IntCmp $1 0 done done
    RMDir $2
    ${GetParent} $2 $2
    IntOp $1 $1 - 1
    Goto next
    done:
FunctionEnd
!macroend
!insertmacro RemoveFolders ""
!insertmacro RemoveFolders "un."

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
    Call Registered
    StrCmp $R5 $INSTDIR 0 done
    ClearErrors
    ReadRegDWORD $R3 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
    IfErrors 0 done
    StrCpy $R3 1 ; an install from before the count made its folder
    done:
FunctionEnd

; One install at a time: an install registered in another folder is removed
; first, through its own uninstaller, so that no uninstaller is left behind
; whose registration another folder has taken.
Function RemoveEarlierInstall
    Call Registered
    StrCmp $R5 "" done
    StrCmp $R5 $INSTDIR done ; replaced in place
    IfFileExists "$R5\uninstall.exe" 0 stale
    DetailPrint "$(RemovingEarlier)"
    ClearErrors
    ReadRegDWORD $R6 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
    IfErrors 0 +2
    StrCpy $R6 1
    ClearErrors
    ExecWait '"$R5\uninstall.exe" /S _?=$R5' $0
    IfErrors 0 +2
    StrCpy $0 2
    StrCmp $0 0 0 failed
    ; The first release's uninstaller, run in place, leaves itself and the
    ; folders: they go as it would have taken them.
    IfFileExists "$R5\uninstall.exe" 0 done
    Delete "$R5\uninstall.exe"
    StrCpy $1 $R6
    StrCpy $2 $R5
    Call RemoveFolders
    Goto done
    stale:
    ; Its folder is gone: the shortcuts it made go, and so does the entry.
    Call DeleteShortcuts
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Goto done
    failed:
    MessageBox MB_OK|MB_ICONSTOP "$(EarlierFailed)" /SD IDOK
    SetErrorLevel 2
    Quit
    done:
FunctionEnd

Section
    SetShellVarContext all
    !insertmacro TrimBackslash $INSTDIR
    Call RemoveEarlierInstall
    Call CountNewFolders
    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    Call DeleteShortcuts
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "Shortcut"
    !insertmacro Shortcuts
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(ToolName)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ht7250-tool.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; Run in place with _?=, the uninstaller waits until all is done and
    ; its exit code is true (without it NSIS returns 0 at once).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    ; In KiB, as Apps & features wants it: the files of this section.
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    ; The uninstaller's language follows the install's.
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Language" $LANGUAGE
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedFolders" $R3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; $R9 := 1 when the registration is this folder's. An uninstaller left in
; another folder removes its own files only: the entry, and the shortcuts
; it records, are another install's.
Function un.onInit
    !insertmacro TrimBackslash $INSTDIR
    Call un.Registered
    StrCpy $R9 0
    StrCmp $R5 $INSTDIR 0 not_ours
    StrCpy $R9 1
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Language"
    StrCmp $0 "" +2
    StrCpy $LANGUAGE $0
    not_ours:
    ; Run in place, as the registration runs it, the uninstaller could not
    ; remove its own file: a copy in the temporary folder does the work,
    ; while this one waits and exits with its code.
    StrCmp $EXEDIR $INSTDIR 0 not_in_place
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$0\uninstall.exe"
    IfErrors 0 +3
    SetErrorLevel 2
    Quit
    ; NSIS keeps its own file open, in a way that lets no one move it: the
    ; handle goes (this run reads nothing more from the file), so that the
    ; copy can move the file aside once the rest is removed.
    System::Call 'kernel32::GetCurrentProcessId() i'
    StrCpy $3 4
    handles:
    System::Call 'kernel32::GetFileType(p r3) i .r4'
    IntCmp $4 1 0 next_handle next_handle ; FILE_TYPE_DISK
    System::Call 'kernel32::GetFinalPathNameByHandleW(p r3, w .r5, i ${NSIS_MAX_STRLEN}, i 0) i .r4'
    IntCmp $4 0 next_handle
    StrCmp $5 "\\?\$EXEPATH" 0 next_handle
    System::Call 'kernel32::CloseHandle(p r3)'
    next_handle:
    IntOp $3 $3 + 4
    IntCmp $3 4096 0 handles
    ${GetParameters} $1
    ClearErrors
    ExecWait '"$0\uninstall.exe" $1 _?=$INSTDIR' $2
    IfErrors 0 +2
    StrCpy $2 2
    Delete "$0\uninstall.exe"
    ; What is left there, this file moved aside, goes at the next restart.
    RMDir /REBOOTOK $0
    SetErrorLevel $2
    Quit
    not_in_place:
    IfSilent 0 +2
    Call un.WaitForPrograms
FunctionEnd

Section Uninstall
    SetShellVarContext all
    StrCmp $R9 1 0 +2
    Call un.DeleteShortcuts
    ; Only what the installer put there: the folder may hold the user's own files.
    !insertmacro RemoveFiles
    ; While the uninstaller that started this copy waits, its file can only
    ; be moved aside (on the same drive), to be deleted at the next restart.
    Delete "$INSTDIR\uninstall.exe"
    IfFileExists "$INSTDIR\uninstall.exe" 0 removed
    Rename "$INSTDIR\uninstall.exe" "$EXEDIR\waiting-uninstall.exe"
    Delete /REBOOTOK "$EXEDIR\waiting-uninstall.exe"
    Delete /REBOOTOK "$INSTDIR\uninstall.exe"
    removed:
    ; Then the folders the install made, from $INSTDIR up, each if it is empty.
    StrCpy $1 1 ; an uninstaller not registered, or an install from before the count
    StrCmp $R9 1 0 +4
    ClearErrors
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedFolders"
    IfErrors 0 +2
    StrCpy $1 1
    StrCpy $2 $INSTDIR
    Call un.RemoveFolders
    ; Last: a script that waits for the entry to go finds the rest done.
    StrCmp $R9 1 0 +2
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
