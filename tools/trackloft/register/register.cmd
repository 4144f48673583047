@echo off
rem Sends zlmr:// addresses (the end of the SoundCloud login) to the
rem trackloft.exe in this folder, for the current user.
setlocal
set "program=%~dp0trackloft.exe"
if not exist "%program%" (
  echo trackloft.exe is not in "%~dp0": keep this file beside it. 1>&2
  exit /b 1
)
reg add "HKCU\Software\Classes\zlmr" /ve /d "URL:zlmr Protocol" /f >nul
if errorlevel 1 exit /b 1
reg add "HKCU\Software\Classes\zlmr" /v "URL Protocol" /d "" /f >nul
if errorlevel 1 exit /b 1
reg add "HKCU\Software\Classes\zlmr\shell\open\command" /ve /d "\"%program%\" \"%%1\"" /f >nul
if errorlevel 1 exit /b 1
echo zlmr:// addresses now open "%program%".
