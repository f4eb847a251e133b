; The station's installer for 64-bit Windows, made by scripts/build-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.1.0 -DSOURCE=<deployed folder> -DSOURCE_LIST=<its files.nsh>
;            -DOUTFILE=<setup.exe> station.nsi
; For one user, without administrator rights: the programs in
; %LOCALAPPDATA%\Programs\Station, the station's files (Settings.bin, the journal, the
; archive) in a folder the operator chooses, %LOCALAPPDATA%\Саморазряд unless told
; otherwise (the Documents folder, say). Silent: setup.exe /S [/DATA=folder] [/D=programs].
; The uninstaller removes the programs and the menu entry and leaves the station's files.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define NAME "Саморазряд"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Station"
!define OWN_KEY "Software\Station"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Station"
InstallDirRegKey HKCU "${OWN_KEY}" "InstallDir"
BrandingText "${NAME} ${VERSION}"

Var DataDir

!define MUI_ICON "${SOURCE}\station.ico"
!define MUI_UNICON "${SOURCE}\station.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Папка файлов станции"
!define MUI_PAGE_HEADER_SUBTEXT "Где станция хранит Settings.bin, Station.ini, журнал и архив."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Станция хранит свои файлы в этой папке; ярлык в меню «Пуск» запускает её здесь. Можно выбрать, например, папку «Документы»."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Папка файлов станции"
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  ; A later install keeps the folder chosen the first time.
  ReadRegStr $DataDir HKCU "${OWN_KEY}" "DataDir"
  ${If} $DataDir == ""
    StrCpy $DataDir "$LOCALAPPDATA\${NAME}"
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/DATA=" $R1
  ${IfNot} ${Errors}
    StrCpy $DataDir $R1
  ${EndIf}
FunctionEnd

Section "Станция"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$DataDir"
  ; The shortcut starts the station in its folder, and names it too.
  SetOutPath "$DataDir"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\station.exe" '--dir "$DataDir"' "$INSTDIR\station.ico" 0
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${OWN_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${OWN_KEY}" "DataDir" "$DataDir"
  WriteRegStr HKCU "${KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\station.ico"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  ; Only the files the installer put there (a list the build writes), never the
  ; folder as a whole: the station's own files may have been put beside them.
  !include "${SOURCE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KEY}"
  DeleteRegKey HKCU "${OWN_KEY}"
SectionEnd
