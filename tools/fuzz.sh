#!/usr/bin/env bash
# Fuzzes the readers of outside files for a while: builds the libFuzzer programs of
# fuzz/FuzzTargets.h with clang and the address and undefined-behaviour sanitizers in
# build/fuzz, then runs each chosen reader in turn. Run it before you stop work; the test
# suite runs only the fixed corpus (fuzz/corpus), never the fuzzer.
#
#   tools/fuzz.sh                      every reader, 60 s each
#   tools/fuzz.sh -t 600 rtf atlas     the RTF and atlas readers, 10 minutes each
#   tools/fuzz.sh --list               the readers
#   tools/fuzz.sh --minimise READER FILE
#                                      shrinks a failing input and says where the result is
#
# Environment: FUZZ_SECONDS (instead of -t), FUZZ_SEED (a fixed seed to repeat a run),
# KESAN_FUZZ_BUILD_DIR (build/fuzz), CC_FUZZ / CXX_FUZZ (clang / clang++).
#
# Where things go, per reader: build/fuzz/corpus/READER/ the inputs the fuzzer found worth
# keeping (they grow from run to run), build/fuzz/artifacts/READER/ the failing inputs
# (crash-…, leak-…, timeout-…, oom-…), build/fuzz/logs/READER.log the fuzzer's output.
# A failing input becomes a regression case of the test suite once its fault is fixed:
# minimise it and move it to fuzz/corpus/READER/ (see fuzz/corpus/README.md).
#
# Exit status: 0 nothing found, 1 a reader failed (or the build did), 2 wrong usage,
# 77 clang with libFuzzer is not usable here.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${KESAN_FUZZ_BUILD_DIR:-$ROOT/build/fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
CC_FUZZ=${CC_FUZZ:-clang}
CXX_FUZZ=${CXX_FUZZ:-clang++}
# The readers, as fuzz/CMakeLists.txt names their programs.
read -r -a READERS <<<"$(sed -n 's/^set(KESAN_FUZZ_TARGETS \(.*\))$/\1/p' "$ROOT/fuzz/CMakeLists.txt")"
# Inputs are kept small: the readers' limits scale with the input, and small inputs mutate
# fast. Any allocation above the project's bound for a reader at this size (64 MB + 100
# bytes per input byte) is reported as a failure.
MAX_LEN=32768
MALLOC_LIMIT_MB=$((64 + (100 * MAX_LEN + 1048575) / 1048576))

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit "${1:-2}"
}

MINIMISE=""
CHOSEN=()
while [ $# -gt 0 ]; do
  case "$1" in
  -t | --seconds)
    [ $# -ge 2 ] || usage
    SECONDS_EACH=$2
    shift 2
    ;;
  --list)
    printf '%s\n' "${READERS[@]}"
    exit 0
    ;;
  --minimise | --minimize)
    [ $# -eq 3 ] || usage
    MINIMISE=$3
    CHOSEN=("$2")
    shift 3
    ;;
  -h | --help) usage 0 ;;
  -*) usage ;;
  *)
    CHOSEN+=("$1")
    shift
    ;;
  esac
done
[ ${#CHOSEN[@]} -gt 0 ] || CHOSEN=("${READERS[@]}")
for R in "${CHOSEN[@]}"; do
  if ! printf '%s\n' "${READERS[@]}" | grep -qx -- "$R"; then
    echo "fuzz: no reader \"$R\"; the readers are: ${READERS[*]}" >&2
    exit 2
  fi
done
[[ "$SECONDS_EACH" =~ ^[0-9]+$ ]] || { echo "fuzz: -t wants whole seconds" >&2; exit 2; }

if ! command -v "$CXX_FUZZ" >/dev/null 2>&1 || ! command -v "$CC_FUZZ" >/dev/null 2>&1; then
  echo "fuzz: $CXX_FUZZ not found" >&2
  exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cat >"$probe/probe.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
CPP
if ! "$CXX_FUZZ" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
  >"$probe/log" 2>&1; then
  echo "fuzz: $CXX_FUZZ cannot build with libFuzzer" >&2
  cat "$probe/log" >&2
  exit 77
fi

mkdir -p "$BUILD"
# One run at a time in this build folder.
exec 9>"$BUILD/.lock"
flock 9

# Programs that run during the build (resource packers) leak on purpose at exit.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$CC_FUZZ" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DKESAN_FUZZ=ON \
  -DKESAN_BUILD_TESTS=OFF -DKESAN_BUILD_BENCH=OFF >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
TARGETS=()
for R in "${CHOSEN[@]}"; do TARGETS+=("fuzz_$R"); done
cmake --build "$BUILD" --target "${TARGETS[@]}" -j"${FUZZ_BUILD_JOBS:-$(( ($(nproc) + 1) / 2 ))}"
unset ASAN_OPTIONS

export QT_QPA_PLATFORM=offscreen
# Font look-ups that the system's font library caches for the life of the process are not
# leaks of the input that needed them. Leaks are looked for after every input (libFuzzer does
# that); what is left at exit is Qt's caches of fonts and faces (the targets warm them up
# first), no input's.
export LSAN_OPTIONS=suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0:leak_check_at_exit=0
COMMON=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="$MALLOC_LIMIT_MB" -max_len="$MAX_LEN")

if [ -n "$MINIMISE" ]; then
  R=${CHOSEN[0]}
  OUT="$BUILD/artifacts/$R/minimised-$(basename "$MINIMISE")"
  mkdir -p "$BUILD/artifacts/$R"
  "$BUILD/fuzz/fuzz_$R" "${COMMON[@]}" -minimize_crash=1 -max_total_time="$SECONDS_EACH" \
    -exact_artifact_path="$OUT" "$MINIMISE" >"$BUILD/minimise.log" 2>&1 || true
  if [ -f "$OUT" ]; then
    echo "fuzz: minimised input in $OUT ($(wc -c <"$OUT") bytes); move it to fuzz/corpus/$R/"
  else
    echo "fuzz: $MINIMISE does not fail (see $BUILD/minimise.log)" >&2
    exit 1
  fi
  exit 0
fi

FAILED=()
mkdir -p "$BUILD/logs"
for R in "${CHOSEN[@]}"; do
  CORPUS="$BUILD/corpus/$R"
  ARTIFACTS="$BUILD/artifacts/$R"
  mkdir -p "$CORPUS" "$ARTIFACTS"
  FUZZER="$BUILD/fuzz/fuzz_$R"
  # The working corpus grows from run to run; when it is large, keep only the inputs that add
  # coverage.
  if [ "$(find "$CORPUS" -type f | wc -l)" -gt 2000 ]; then
    rm -rf "$CORPUS.min"
    mkdir -p "$CORPUS.min"
    if "$FUZZER" -merge=1 "${COMMON[@]}" "$CORPUS.min" "$CORPUS" >"$BUILD/logs/$R.merge.log" 2>&1
    then
      rm -rf "$CORPUS"
      mv "$CORPUS.min" "$CORPUS"
    fi
  fi
  SEEDS=("$ROOT/fuzz/corpus/$R")
  [ "$R" = rtf ] && SEEDS+=("$ROOT/tests/platform/richtext/rtf")
  EXTRA=()
  [ -f "$ROOT/fuzz/$R.dict" ] && EXTRA+=(-dict="$ROOT/fuzz/$R.dict")
  [ -n "${FUZZ_SEED:-}" ] && EXTRA+=(-seed="$FUZZ_SEED")
  echo "fuzz: $R for ${SECONDS_EACH} s (log: $BUILD/logs/$R.log)"
  # New inputs go to the working corpus only; the seed folders are read, never written.
  if "$FUZZER" "${COMMON[@]}" "${EXTRA[@]}" -max_total_time="$SECONDS_EACH" \
    -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$ARTIFACTS/" "$CORPUS" "${SEEDS[@]}" >"$BUILD/logs/$R.log" 2>&1; then
    echo "fuzz: $R: nothing found ($(grep -o 'stat::number_of_executed_units: *[0-9]*' \
      "$BUILD/logs/$R.log" | grep -o '[0-9]*$' || echo '?') inputs)"
  else
    FAILED+=("$R")
    echo "fuzz: $R FAILED; the input is in $ARTIFACTS/, the report at the end of the log:"
    grep -v '^#\|^INFO\|^\s*$' "$BUILD/logs/$R.log" | tail -n 25 | sed 's/^/  /'
  fi
done
if [ ${#FAILED[@]} -gt 0 ]; then
  echo "fuzz: failures in: ${FAILED[*]}"
  exit 1
fi
echo "fuzz: nothing found"
