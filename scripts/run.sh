#!/usr/bin/env bash
# Sets everything up and runs Tallowin: installs what is missing, builds the Windows program,
# installs it under build/install and starts it under Wine in a virtual desktop window, where its
# tray icon, menu and notifications can be seen. Settings go to the Wine prefix's LOCALAPPDATA.
# Without a display (no DISPLAY), it runs on a virtual X server and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/xvfb.sh
source scripts/wine-prefix.sh

tallowin_install_packages

echo "== build"
mkdir -p build
{ cmake --preset windows && cmake --build --preset windows &&
  cmake --install build/windows --prefix build/install --strip; } >build/run-build.log 2>&1 || {
  tail -n 60 build/run-build.log
  echo "the build failed; its log is build/run-build.log"
  exit 1
}

if [ -z "${DISPLAY:-}" ]; then
  tallowin_start_xvfb
  trap tallowin_stop_xvfb EXIT
  echo "No display: running on the virtual X server $DISPLAY (see it with a VNC viewer or"
  echo "take a screenshot with: import -display $DISPLAY -window root shot.png)"
fi

# A prefix of its own that keeps the settings between runs; Japanese set up on first use.
export WINEPREFIX="$PWD/build/run-prefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== preparing the Wine prefix (once)"
  wineboot -i >/dev/null 2>&1 </dev/null
  wineserver -w
  tallowin_link_cjk_font
fi

echo "== starting Tallowin (close it from its tray icon's menu: 終了)"
exec wine explorer /desktop=Tallowin,1400x900 "$(winepath -w build/install/tallowin.exe)"
