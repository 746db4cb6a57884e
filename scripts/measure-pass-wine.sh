#!/usr/bin/env bash
# Measures the installed program's passes under Wine against a bare Windows program in the same
# prefix and run: both poll the same 1,000 local files every 5 seconds, the program hidden in the
# tray; the CPU time of each process (all its threads) over a minute, per pass, and the ratio.
# Run after the windows build and `cmake --install build/windows --prefix build/install`. With
# TALLOWIN_PROGRAM_BEFORE set to another installed tallowin.exe (an earlier build), that one is
# measured in the same run as well.
#   scripts/measure-pass-wine.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
source scripts/wine-prefix.sh
seconds=${1:-60}
interval=5
files=1000
program=${TALLOWIN_PROGRAM:-build/install/tallowin.exe}
before=${TALLOWIN_PROGRAM_BEFORE:-}
baseline=${TALLOWIN_PASS_BASELINE:-build/windows/app/tools/bare_status_loop.exe}

tallowin_start_xvfb
tallowin_fresh_wine_prefix "$PWD/build/measure-pass-prefix"
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  tallowin_stop_wine
  tallowin_stop_xvfb
}
trap cleanup EXIT

user=$(id -un)
settings="$WINEPREFIX/drive_c/users/$user/AppData/Local/Tallowin"
watched="$WINEPREFIX/drive_c/watched"
mkdir -p "$settings" "$watched"
targets=""
for i in $(seq 1 "$files"); do
  echo "file $i" >"$watched/file$i.txt"
  targets+="${targets:+,}{\"path\":\"C:\\\\\\\\watched\\\\\\\\file$i.txt\"}"
done
printf '{"interval":%d,"sound":true,"targets":[%s]}' "$interval" "$targets" >"$settings/settings.json"

# CPU ticks (user + system, all threads) of the process $1. `wine` execs into the program, so the
# pid of the started `wine` is the program's own.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The same of its first thread alone: the window thread, which runs the module's loop.
main_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }
threads() { ls "/proc/$1/task" | wc -l; }

# Prints "cpu_ticks threads window_thread_ticks" of the program started with the given command over the measured
# time; with a window title, the window is first closed to the tray as a user does.
measure() {
  local title=$1 pid
  shift
  wine "$@" >/dev/null 2>&1 </dev/null &
  pid=$!
  started+=("$pid")
  sleep 20  # start-up and the first passes are not measured
  if [ -n "$title" ]; then
    # Closed as a user does: a click on the header's title (nothing there reacts), then Alt+F4
    # (without a window manager there is no activating a window otherwise); the pointer then rests
    # away from where the window was.
    local window X Y
    window=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 100)) $((Y + 32)) click 1 sleep 0.5 key alt+F4 \
      mousemove 1599 899 >/dev/null 2>&1 || true
    sleep 10
    if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
      echo "the window of $title did not close to the tray" >&2
      exit 1
    fi
  fi
  local t0 t1 m0 m1
  t0=$(ticks "$pid")
  m0=$(main_ticks "$pid")
  sleep "$seconds"
  t1=$(ticks "$pid")
  m1=$(main_ticks "$pid")
  echo "$((t1 - t0)) $(threads "$pid") $((m1 - m0))"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

read -r baseTicks baseThreads _ < <(measure "" "$baseline" 'C:\watched' "$interval")
read -r appTicks appThreads appMainTicks < <(measure tallowin "$program")
hz=$(getconf CLK_TCK)
passes=$((seconds / interval))
if [ -n "$before" ]; then
  read -r oldTicks oldThreads oldMainTicks < <(measure tallowin "$before")
  awk -v a="$oldTicks" -v b="$baseTicks" -v hz="$hz" -v n="$passes" -v at="$oldThreads" \
    -v am="$oldMainTicks" 'BEGIN {
    printf "the earlier build: %.1f ms a pass (%d threads; the window thread %.1f ms), ratio %s\n", a * 1000 / hz / n, at, am * 1000 / hz / n, (b ? sprintf("%.2f", a / b) : "n/a") }'
fi
awk -v a="$appTicks" -v b="$baseTicks" -v hz="$hz" -v n="$passes" -v at="$appThreads" \
  -v bt="$baseThreads" -v am="$appMainTicks" 'BEGIN {
  printf "%d passes over %d files: bare loop %.1f ms cpu a pass (%d threads), tallowin hidden %.1f ms a pass (%d threads; the window thread %.1f ms)\n", n, '"$files"', b * 1000 / hz / n, bt, a * 1000 / hz / n, at, am * 1000 / hz / n
  printf "ratio: %s\n", (b ? sprintf("%.2f", a / b) : "n/a (baseline 0 ticks)") }'
