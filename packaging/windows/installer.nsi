; The Windows installer: the tool's folder as the build stages it, a
; Start-menu shortcut named as the Linux launcher entry is (in English or
; Chinese, by the language Windows speaks), an entry in Apps & features, and
; an uninstaller that takes away what was installed.
;
;   makensis -INPUTCHARSET UTF8 -DCONTENTS=contents.nsh -DOUTFILE=setup.exe installer.nsi
;
; contents.nsh (package.sh writes it) defines VERSION, STAGE, the names and
; comments of the launcher entry, and the macros InstallFiles and RemoveFiles.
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
Icon "${STAGE}/ht7250-tool.ico"
UninstallIcon "${STAGE}/ht7250-tool.ico"

LoadLanguageFile "${NSISDIR}/Contrib/Language files/English.nlf"
LoadLanguageFile "${NSISDIR}/Contrib/Language files/SimpChinese.nlf"
LangString ToolName ${LANG_ENGLISH} "${NAME_EN}"
LangString ToolName ${LANG_SIMPCHINESE} "${NAME_ZH}"
LangString ToolComment ${LANG_ENGLISH} "${COMMENT_EN}"
LangString ToolComment ${LANG_SIMPCHINESE} "${COMMENT_ZH}"
Name "$(ToolName)"
Caption "$(ToolName) ${VERSION}"
BrandingText " "

!include FileFunc.nsh
; The language follows Windows's; /LANG=2052 (Chinese) or /LANG=1033
; (English) chooses it for a silent install.
Function .onInit
    ${GetParameters} $0
    ${GetOptions} $0 "/LANG=" $1
    StrCmp $1 "" +2
    StrCpy $LANGUAGE $1
FunctionEnd

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext all
    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\$(ToolName).lnk" "$INSTDIR\ht7250-tool.exe" "" \
        "$INSTDIR\ht7250-tool.ico" 0 SW_SHOWNORMAL "" "$(ToolComment)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(ToolName)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ht7250-tool.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ; The shortcut's name depends on the language of the install.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Shortcut" "$SMPROGRAMS\$(ToolName).lnk"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
    SetShellVarContext all
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Shortcut"
    StrCmp $0 "" +2
    Delete "$0"
    ; Only what the installer put there: the folder may hold the user's own files.
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
