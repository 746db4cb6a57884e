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

# Whatever ends the run (the program's 終了, Ctrl+C, a failure), nothing stays behind: Wine's
# processes of the prefix end, then the virtual X server, if one was started here.
wine_pid=
cleanup() {
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "${WINEPREFIX:-}" ]; then
    # Wine's server and desktop linger a few seconds after the last program.
    wineserver -w >/dev/null 2>&1 || true
  fi
  tallowin_stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${DISPLAY:-}" ]; then
  tallowin_start_xvfb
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
# A child, not exec: this script's clean-up runs when the program ends.
wine explorer /desktop=Tallowin,1400x900 "$(winepath -w build/install/tallowin.exe)" &
wine_pid=$!
status=0
wait "$wine_pid" || status=$?
wine_pid=
exit "$status"
