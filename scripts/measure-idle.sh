#!/usr/bin/env bash
# Measures the installed program's idle cost under Wine against a minimal idle Win32 program in
# the same run: CPU time and wake-ups (context switches of all its threads) over a minute, with
# ten watched files polled every 10 seconds, and memory: resident and private (anonymous) memory
# of each, the program's both shown and hidden in the tray, beside a second baseline that also
# loads the system libraries the program uses (the floor Wine's own libraries set). Run after
# scripts/run.sh or the windows build and `cmake --install build/windows --prefix build/install`.
#   scripts/measure-idle.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
source scripts/wine-prefix.sh
seconds=${1:-60}
program=${TALLOWIN_PROGRAM:-build/install/tallowin.exe}
baseline=${TALLOWIN_IDLE_BASELINE:-build/windows/engine/bench/idle_baseline.exe}

tallowin_start_xvfb
tallowin_fresh_wine_prefix "$PWD/build/measure-prefix"
trap 'tallowin_stop_wine; tallowin_stop_xvfb' EXIT

# Ten small files, watched every 10 seconds.
user=$(id -un)
settings="$WINEPREFIX/drive_c/users/$user/AppData/Local/Tallowin"

mkdir -p "$settings" "$WINEPREFIX/drive_c/watched"
targets=""
for i in $(seq 1 10); do
  echo "file $i" >"$WINEPREFIX/drive_c/watched/file$i.txt"
  targets+="${targets:+,}{\"path\":\"C:\\\\\\\\watched\\\\\\\\file$i.txt\"}"
done
printf '{"interval":10,"sound":true,"targets":[%s]}' "$targets" >"$settings/settings.json"

# cpu_ticks and switches of the Wine process $1 (the pid `wine program.exe` was started with: Wine
# runs the program in that process). Never by name: others on this machine run the same program.
sample() {
  local pid=$1
  local ticks switches=0 t
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  for t in /proc/"$pid"/task/*/status; do
    switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$t")))
  done
  echo "$ticks $switches"
}

# Resident and private (anonymous) memory in KiB of the Wine process $1.
memory() {
  local pid=$1
  echo "$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")" \
    "$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")"
}

# Prints "cpu_ticks switches rss_kb private_kb" over the idle time, memory at its end; with a
# title, then also "rss_kb private_kb" after the window of that title was closed to the tray.
measure() {
  local exe=$1 title=${2:-} pid
  wine "$exe" ${3:-} >/dev/null 2>&1 </dev/null &
  pid=$!
  sleep 20  # start-up is not idle time
  # The pointer rests away from the window, as an idle user's does (Wine polls the pointer for a
  # window that tracks it leaving, which would be counted here otherwise).
  xdotool mousemove 1599 899 >/dev/null 2>&1 || true
  read -r t0 s0 < <(sample "$pid")
  sleep "$seconds"
  read -r t1 s1 < <(sample "$pid")
  local shown hidden=""
  shown=$(memory "$pid")
  if [ -n "$title" ]; then
    # Closed as a user does: a click on the header's title (nothing there reacts), then Alt+F4.
    local window x y
    window=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$((X + 100)) y=$((Y + 32))
    # The program's two frame buffers (the module's and the view's) of the window's size.
    echo "$((WIDTH * HEIGHT * 4 * 2 / 1024))" >"$frames_file"
    xdotool mousemove "$x" "$y" click 1 sleep 0.5 key alt+F4 mousemove 1599 899 >/dev/null 2>&1 || true
    sleep 15
    if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
      echo "the window of $title did not close to the tray" >&2
    fi
    hidden=$(memory "$pid")
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 2
  echo "$((t1 - t0)) $((s1 - s0)) $shown $hidden"
}

frames_file=$(mktemp)
read -r baseTicks baseSwitches baseRss basePrivate < <(measure "$baseline")
read -r _ _ floorRss floorPrivate < <(measure "$baseline" "" --system-libraries)
read -r appTicks appSwitches appRss appPrivate hiddenRss hiddenPrivate < <(measure "$program" tallowin)
frames=$(cat "$frames_file")
rm -f "$frames_file"
hz=$(getconf CLK_TCK)
echo "over ${seconds}s: idle baseline cpu $((baseTicks * 1000 / hz)) ms, ${baseSwitches} wake-ups;" \
  "tallowin cpu $((appTicks * 1000 / hz)) ms, ${appSwitches} wake-ups"
awk -v a="$appSwitches" -v b="$baseSwitches" -v at="$appTicks" -v bt="$baseTicks" 'BEGIN {
  printf "ratios: wake-ups %.2f, cpu %s\n", (b ? a / b : 0), (bt ? sprintf("%.2f", at / bt) : "n/a (baseline 0 ticks)") }'
echo "memory (KiB, resident / private): idle baseline ${baseRss} / ${basePrivate};" \
  "with the system libraries ${floorRss} / ${floorPrivate};" \
  "tallowin shown ${appRss} / ${appPrivate}, hidden in the tray ${hiddenRss} / ${hiddenPrivate}"
awk -v hp="$hiddenPrivate" -v sp="$appPrivate" -v bp="$basePrivate" -v fp="$floorPrivate" 'BEGIN {
  printf "private memory ratios: hidden %.2f, shown %.2f against the baseline; hidden %.2f, shown %.2f against the baseline with the system libraries\n", hp / bp, sp / bp, hp / fp, sp / fp }'
awk -v sp="$appPrivate" -v bp="$basePrivate" -v fp="$floorPrivate" -v f="$frames" 'BEGIN {
  printf "shown, less its two frame buffers (%d KiB): %.2f against the baseline, %.2f against the baseline with the system libraries\n", f, (sp - f) / bp, (sp - f) / fp }'
if [ -d build/install ]; then
  echo "installed folder: $(du -sk build/install | cut -f1) KiB"
fi
