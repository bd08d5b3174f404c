#!/usr/bin/env bash
# Whether two builds print the same index records, byte for byte: `analyze`, `analyze
# --original` and `analyze --json` of every examination of a set, by an older build (OLD, e.g.
# the commit a change starts from) and a newer one (NEW). The set: the demo database (and a
# copy of it with corrected markers), an RR file per fixture of tests/analysis/reference,
# random series of lengths around the spectrum's vector and threading sizes, one hour and
# 24 hours (make_hour_rr.py). Prints the examinations whose records differ; exit status 1 if any.
#
# usage: bench/analysis/compare_records.sh OLD_CLI NEW_CLI
#   each CLI an app/kesan-ritm-cli of a build folder (libhrvlink.so beside OLD_CLI makes the
#   demo database)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OLD=$(realpath "$1")
NEW=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

"$OLD" demo-db demo >/dev/null
cp -r demo edited
i=0
while read -r exam; do
  i=$((i + 1))
  "$OLD" markers "$exam/" --exclude $((5 + i)) >/dev/null
  "$OLD" markers "$exam/" --delete $((20 + i)) >/dev/null
done < <(find edited -name RR.bfd -printf '%h\n' | sort)

/usr/bin/python3 "$ROOT/bench/analysis/make_hour_rr.py" hour >/dev/null
/usr/bin/python3 "$ROOT/bench/analysis/make_hour_rr.py" day 24 >/dev/null
/usr/bin/python3 - "$ROOT/tests/analysis/reference" <<'PY'
import glob, os, random, struct, sys
header = b"ECG DATA FILE\r\nVersion=1.01\r\nPatient=Check\r\n<DATA>\x00"
def write(name, times_ms):
    os.makedirs(name)
    records, previous = [], 0.0
    for t in times_ms:
        records.append(struct.pack("<ff", t / 1000, (t - previous) / 1000))
        previous = t
    open(os.path.join(name, "RR.bfd"), "wb").write(header + b"".join(records))
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.ref"))):
    beats, section = [], None
    for line in open(path):
        line = line.strip()
        if line.startswith("["):
            section = line
        elif line and not line.startswith("#") and section == "[beats]":
            beats.append(float(line.split()[0]))
    write("ref_" + os.path.basename(path)[:-4], beats)
rng = random.Random(42)
for n in (3, 4, 5, 7, 50, 99, 100, 257, 300, 355, 356, 357, 358, 362, 400, 511, 512, 513,
          1023, 1024, 2047, 2049, 3001, 6000, 9001):
    t, times = 0.0, []
    for _ in range(n + 1):
        times.append(t)
        t += rng.uniform(600, 1100)
    write("random_%05d" % n, times)
PY

differ=0
while read -r exam; do
  for mode in "" --original --json; do
    # shellcheck disable=SC2086 # an empty mode is no argument
    if ! cmp -s <("$OLD" analyze "$exam" $mode 2>&1; echo "status $?") \
                <("$NEW" analyze "$exam" $mode 2>&1; echo "status $?"); then
      echo "differs: $exam $mode"
      differ=1
    fi
  done
  checked=$((${checked:-0} + 1))
done < <(find . -name RR.bfd -printf '%h\n' | sort)
echo "$checked examinations, 3 records each: $([ $differ = 0 ] && echo identical || echo DIFFERENT)"
exit $differ
