@echo off
rem Sends zlmr:// addresses (the end of the SoundCloud login) to the
rem trackloft.exe in this folder, for the current user.
rem The folder's name may hold what cmd reads as its own (an ampersand, a
rem caret, an exclamation mark, brackets): it is used in quotes, and where
rem the command stored needs quotes of its own, through a FOR variable,
rem whose value cmd does not read again.
rem reg.exe is called by its full path: by name, cmd would first run a
rem reg.bat or reg.exe lying in this folder (a downloads folder, say).
setlocal DisableDelayedExpansion
set "reg=%SystemRoot%\System32\reg.exe"
if not exist "%~dp0trackloft.exe" (
  echo trackloft.exe is not in "%~dp0": keep this file beside it. 1>&2
  exit /b 1
)
rem What another copy registered goes: the key holds this copy's alone.
rem reg.exe answers 0 or 1; more is cmd's own code for a program it could
rem not run, which says nothing of the key.
"%reg%" query "HKCU\Software\Classes\zlmr" >nul 2>&1
if errorlevel 2 goto unrun
if errorlevel 1 goto add
"%reg%" delete "HKCU\Software\Classes\zlmr" /f >nul
if errorlevel 1 exit /b 1
:add
"%reg%" add "HKCU\Software\Classes\zlmr" /ve /d "URL:zlmr Protocol" /f >nul
if errorlevel 1 exit /b 1
"%reg%" add "HKCU\Software\Classes\zlmr" /v "URL Protocol" /d "" /f >nul
if errorlevel 1 exit /b 1
for %%P in ("%~dp0trackloft.exe") do "%reg%" add "HKCU\Software\Classes\zlmr\shell\open\command" /ve /d "\"%%~P\" \"%%1\"" /f >nul
if errorlevel 1 exit /b 1
rem A value named by this copy's path, which unregister.cmd looks for: cmd
rem cannot read the command back exactly (reg's output reaches it in the
rem console's code page).
for %%P in ("%~dp0trackloft.exe") do "%reg%" add "HKCU\Software\Classes\zlmr" /v "%%~P" /d "" /f >nul
if errorlevel 1 exit /b 1
for %%P in ("%~dp0trackloft.exe") do echo zlmr:// addresses now open "%%~P".
exit /b 0
:unrun
echo "%reg%" could not be run: nothing was registered. 1>&2
exit /b 1
