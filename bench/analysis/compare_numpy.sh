#!/usr/bin/env bash
# Whole-process speed of `kesan-ritm-cli analyze` on a one-hour RR file against a numpy
# version of the same windowed direct transform and band powers (the peer script), side by
# side in one run; prints the mean times and their ratio.
#
# usage: bench/analysis/compare_numpy.sh [BUILD_DIR] [PEER]
#   BUILD_DIR  a build folder of this repository (default build/h); its app/kesan-ritm-cli
#   PEER       the peer script (default ../shared/peers/numpy_hrv.py beside the checkout)
# Needs hyperfine and numpy: `tools/setup.sh --bench` installs both. Without hyperfine the
# script times a loop of runs itself.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build/h}
PEER=${2:-$ROOT/../shared/peers/numpy_hrv.py}
[ -f "$PEER" ] || PEER=/work/shared/peers/numpy_hrv.py
CLI=$BUILD/app/kesan-ritm-cli
[ -x "$CLI" ] || { echo "no $CLI: build the kesan-ritm-cli target first" >&2; exit 1; }
[ -f "$PEER" ] || { echo "no peer script $PEER" >&2; exit 1; }
/usr/bin/python3 -c 'import numpy' 2>/dev/null ||
  { echo "numpy is missing for /usr/bin/python3: run tools/setup.sh --bench" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
EXAM=$WORK/Testblock01
/usr/bin/python3 "$ROOT/bench/analysis/make_hour_rr.py" "$EXAM" >/dev/null

# Both must have done the work: the same interval count.
OURS=$("$CLI" analyze "$EXAM" | sed -n 's/^N=//p')
THEIRS=$(/usr/bin/python3 "$PEER" "$EXAM/RR.bfd" | sed -n 's/^N=\([0-9]*\).*/\1/p')
echo "intervals: kesan-ritm-cli $OURS, peer $THEIRS"

ours_cmd="$CLI analyze $EXAM"
peer_cmd="/usr/bin/python3 $PEER $EXAM/RR.bfd"

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 3 --min-runs 20 --export-json "$WORK/times.json" \
    -n kesan-ritm-cli "$ours_cmd" -n numpy-peer "$peer_cmd" >&2
  /usr/bin/python3 - "$WORK/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["kesan-ritm-cli"], r["numpy-peer"]
print("kesan-ritm-cli analyze: %.1f ms (user %.1f, system %.1f)" % (a["mean"] * 1e3, a["user"] * 1e3, a["system"] * 1e3))
print("numpy peer:             %.1f ms (user %.1f, system %.1f)" % (b["mean"] * 1e3, b["user"] * 1e3, b["system"] * 1e3))
print("ratio (peer / ours):    %.1f x" % (b["mean"] / a["mean"]))
PY
else
  # Interleaved runs, so that a busy machine slows both alike.
  RUNS=20
  ours=0
  peer=0
  now() { date +%s%N; }
  for _ in $(seq 3); do $ours_cmd >/dev/null; $peer_cmd >/dev/null; done
  for _ in $(seq $RUNS); do
    t0=$(now); $ours_cmd >/dev/null; t1=$(now); $peer_cmd >/dev/null; t2=$(now)
    ours=$((ours + t1 - t0))
    peer=$((peer + t2 - t1))
  done
  awk -v o="$ours" -v p="$peer" -v n="$RUNS" 'BEGIN {
    printf "kesan-ritm-cli analyze: %.1f ms\nnumpy peer:             %.1f ms\n", o / n / 1e6, p / n / 1e6
    printf "ratio (peer / ours):    %.1f x\n", p / o }'
fi
