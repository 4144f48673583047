@echo off
rem Removes the zlmr:// registration of the current user. The stored
rem SoundCloud login is a file of its own: see the README.
reg query "HKCU\Software\Classes\zlmr" >nul 2>&1
if errorlevel 1 (
  echo zlmr:// was not registered.
  exit /b 0
)
reg delete "HKCU\Software\Classes\zlmr" /f >nul
if errorlevel 1 exit /b 1
echo zlmr:// is no longer registered.
