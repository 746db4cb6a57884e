#!/usr/bin/env bash
# Measures a check pass natively (linux-release, Google Benchmark) and prints ratios against the
# baselines of the same run, medians of five repetitions:
#   - CPU and wall time of a pass over 1,000 and 10,000 local files against a bare loop of status
#     calls over the same files, and how many times a pass puts a thread to sleep and wakes it;
#   - a pass over 400 files on a share whose every status call takes 1 ms or 20 ms, against the
#     same calls made from 64 threads at once (what the share allows);
#   - a pass over healthy files while two queries of earlier passes still hang;
#   - with --chokidar, a polling round of chokidar (Debian's node-chokidar, installed when missing)
#     over the same 1,000 files, as a peer's figure.
#   - with --before BENCH, the same figures of another build's watch_bench (an older commit's),
#     measured in the same run, first, each against its own baseline.
#   scripts/measure-pass.sh [--chokidar] [--before path/to/watch_bench]
set -euo pipefail
cd "$(dirname "$0")/.."
with_chokidar=false
before=""
while [ $# -gt 0 ]; do
  case "$1" in
    --chokidar) with_chokidar=true ;;
    --before) before=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target watch_bench >/dev/null
out=$(mktemp)
old=$(mktemp)
trap 'rm -f "$out" "$old"' EXIT
# The repetitions of all the benchmarks run in a random interleaving, so a pass and its baseline
# meet the same drift of a busy machine rather than one its quiet minute and the other its busy one.
measure() {
  "$1" --benchmark_filter='RawStatusCalls/1000|CheckPass/1000|DistantShare|HealthyPassBeside' \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json
}
if [ -n "$before" ]; then
  measure "$before" >"$old"
fi
measure build/linux-release/app/bench/watch_bench >"$out"

report() {
  python3 - "$1" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
def find(prefix):
    for name, run in median.items():
        if name.startswith(prefix):
            return run
    raise SystemExit(f"no median for {prefix}")
def ms(run, key):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run[key] * unit
for files in (1000, 10000):
    bare = find(f"BM_RawStatusCalls/{files}/")
    check = find(f"BM_CheckPass/{files}/")
    print(f"{files} local files: pass cpu {ms(check, 'cpu_time'):.2f} ms, wall {ms(check, 'real_time'):.2f} ms;"
          f" bare loop cpu {ms(bare, 'cpu_time'):.2f} ms, wall {ms(bare, 'real_time'):.2f} ms;"
          f" ratios cpu {ms(check, 'cpu_time') / ms(bare, 'cpu_time'):.2f}x,"
          f" wall {ms(check, 'real_time') / ms(bare, 'real_time'):.2f}x"
          + (f"; {check['switches_per_pass']:.0f} context switches a pass"
             if "switches_per_pass" in check else ""))
for latency in (1000, 20000):
    pool = find(f"BM_DistantShareFrom64Threads/files:400/latency_us:{latency}/")
    check = find(f"BM_PassOverDistantShare/files:400/latency_us:{latency}/")
    print(f"400 files at {latency // 1000} ms a call: pass {ms(check, 'real_time'):.1f} ms,"
          f" 64 threads {ms(pool, 'real_time'):.1f} ms; ratio {ms(check, 'real_time') / ms(pool, 'real_time'):.2f}x")
healthy = find("BM_HealthyPassBesideHungQueries")
print(f"20 healthy files beside two hung queries: a pass takes {ms(healthy, 'real_time'):.2f} ms")
PY
}
if [ -n "$before" ]; then
  echo "== before: $before"
  report "$old"
  echo "== this build"
fi
report "$out"

if $with_chokidar; then
  if ! command -v node >/dev/null; then
    echo "chokidar: node is not installed"
    exit 0
  fi
  if ! NODE_PATH=/usr/share/nodejs node -e 'require("chokidar")' 2>/dev/null; then
    apt-get install -y node-chokidar >/dev/null
  fi
  folder=$(python3 -c 'import tempfile; print(tempfile.gettempdir())')/tallowin-bench-1000
  # A polling watcher over the same files every 100 ms; its CPU over 5 s, per round. Each round
  # stats every file once, as a pass does.
  NODE_PATH=/usr/share/nodejs node - "$folder" <<'JS'
const chokidar = require("chokidar");
const fs = require("fs");
const path = require("path");
const folder = process.argv[2];
const files = fs.readdirSync(folder).map((f) => path.join(folder, f));
const interval = 100;
const watcher = chokidar.watch(files, { usePolling: true, interval, binaryInterval: interval });
watcher.on("ready", () => {
  setTimeout(() => {
    const start = process.cpuUsage();
    const began = Date.now();
    setTimeout(() => {
      const used = process.cpuUsage(start);
      const rounds = (Date.now() - began) / interval;
      const ms = (used.user + used.system) / 1000 / rounds;
      console.log(`chokidar polling ${files.length} files: ${ms.toFixed(2)} ms cpu per round`);
      watcher.close().then(() => process.exit(0));
    }, 5000);
  }, 1000);
});
JS
fi
