#!/usr/bin/env bash
# Measures the installed program's start-up time to its first frame under Wine against a minimal
# Win32 program in the same run: from launch until the window is on the screen (tallowin.exe
# shows its window only once the first frame is drawn). Five runs each; prints the medians.
#   scripts/measure-startup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb.sh
source scripts/wine-prefix.sh
program=${TALLOWIN_PROGRAM:-build/install/tallowin.exe}
baseline=${TALLOWIN_IDLE_BASELINE:-build/windows/engine/bench/idle_baseline.exe}

tallowin_start_xvfb
tallowin_fresh_wine_prefix "$PWD/build/measure-prefix"
trap 'tallowin_stop_wine; tallowin_stop_xvfb' EXIT

# Milliseconds from launch until a visible window named $2 exists.
time_to_window() {
  local exe=$1 title=$2 start end pid
  start=$(date +%s%N)
  wine "$exe" >/dev/null 2>&1 </dev/null &
  pid=$!  # Wine runs the program in this process; never ended by name: others run it too
  # Polled every 20 milliseconds: xdotool's own --sync looks only every half second, which
  # would round every time up to the next 500 ms.
  local tries=0
  until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 1500 ]; then
      echo "no window of $title within 30 s" >&2
      break
    fi
    sleep 0.02
  done
  end=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The next run starts only once this one's window is gone, or it would find that window.
  tries=0
  while xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && [ $tries -lt 200 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
  sleep 2
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Interleaved, so a load that comes and goes weighs on both alike.
base_runs="" app_runs=""
for i in 1 2 3 4 5; do
  base_runs+=" $(time_to_window "$baseline" "idle baseline")"
  app_runs+=" $(time_to_window "$program" "tallowin")"
done
base=$(tr ' ' '\n' <<<"$base_runs" | grep . | median)
app=$(tr ' ' '\n' <<<"$app_runs" | grep . | median)
echo "runs (ms): idle baseline$base_runs; tallowin$app_runs"
echo "time to the first frame on screen (median of 5): idle baseline ${base} ms, tallowin ${app} ms"
awk -v a="$app" -v b="$base" 'BEGIN { printf "ratio: %.2f\n", a / b }'
