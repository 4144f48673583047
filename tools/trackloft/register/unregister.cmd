@echo off
rem Removes the zlmr:// registration of the current user when it opens the
rem trackloft.exe in this folder: one that another copy made stays. The
rem stored SoundCloud login is a file of its own: see the README.
rem reg.exe is called by its full path, as in register.cmd.
setlocal DisableDelayedExpansion
set "reg=%SystemRoot%\System32\reg.exe"
rem reg.exe answers 0 or 1; more is cmd's own code for a program it could
rem not run, which says nothing of the key.
"%reg%" query "HKCU\Software\Classes\zlmr" >nul 2>&1
if errorlevel 2 goto unrun
if errorlevel 1 (
  echo zlmr:// was not registered.
  exit /b 0
)
rem register.cmd names the copy it registered in a value of the key.
for %%P in ("%~dp0trackloft.exe") do "%reg%" query "HKCU\Software\Classes\zlmr" /v "%%~P" >nul 2>&1
if errorlevel 2 goto unrun
if errorlevel 1 (
  echo zlmr:// opens another copy of Trackloft: it stays registered.
  exit /b 0
)
"%reg%" delete "HKCU\Software\Classes\zlmr" /f >nul
if errorlevel 1 exit /b 1
echo zlmr:// is no longer registered.
exit /b 0
:unrun
echo "%reg%" could not be run: the registration was not changed. 1>&2
exit /b 1
