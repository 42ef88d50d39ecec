@echo off
rem The demo: with no platform on the port, a simulated walker stands in for it, in the folder
rem demo beside veltrad.ini, with settings of its own in VR mode. The program keeps its settings
rem in the folder it starts in, so it starts in this one, as veltrad.exe does when opened here.
cd /d "%~dp0"
start "" "%~dp0veltrad.exe" --demo
