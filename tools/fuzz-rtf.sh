#!/usr/bin/env bash
# Fuzzes the RTF reader for a bounded time: builds fuzz/rtf_reader_fuzz with clang and
# libFuzzer (address and undefined-behaviour sanitizers) in build/fuzz, then runs it for
# FUZZ_SECONDS (60 by default) from the RTF fixtures of the tests and the hostile inputs of
# fuzz/corpus.
#   exit 0   nothing found
#   exit 77  clang or libFuzzer is not usable here (the test counts as skipped)
#   other    a crash, a hang, a leak or a build failure; the input is kept in build/fuzz/artifacts
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${KESAN_FUZZ_BUILD_DIR:-$ROOT/build/fuzz}
RUN_SECONDS=${FUZZ_SECONDS:-60}
CC_FUZZ=${CC_FUZZ:-clang}
CXX_FUZZ=${CXX_FUZZ:-clang++}

if ! command -v "$CXX_FUZZ" >/dev/null 2>&1 || ! command -v "$CC_FUZZ" >/dev/null 2>&1; then
  echo "fuzz-rtf: $CXX_FUZZ not found, skipped"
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
  echo "fuzz-rtf: $CXX_FUZZ cannot build with libFuzzer, skipped"
  cat "$probe/log"
  exit 77
fi

mkdir -p "$BUILD"
# One run at a time in this build folder.
exec 9>"$BUILD/.lock"
flock 9

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$CC_FUZZ" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DKESAN_FUZZ=ON \
  -DKESAN_BUILD_TESTS=OFF -DKESAN_BUILD_BENCH=OFF >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log"; exit 1; }
cmake --build "$BUILD" --target rtf_reader_fuzz -j2

mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
export QT_QPA_PLATFORM=offscreen
FUZZER="$BUILD/fuzz/rtf_reader_fuzz"
# The corpus grows from run to run; when it is large, keep only the inputs that add coverage.
if [ "$(find "$BUILD/corpus" -type f | wc -l)" -gt 2000 ]; then
  rm -rf "$BUILD/corpus.min"
  mkdir -p "$BUILD/corpus.min"
  if "$FUZZER" -merge=1 -timeout=10 -rss_limit_mb=2048 "$BUILD/corpus.min" "$BUILD/corpus" \
    >"$BUILD/merge.log" 2>&1; then
    rm -rf "$BUILD/corpus"
    mv "$BUILD/corpus.min" "$BUILD/corpus"
  fi
fi
# New inputs go into the build folder's corpus; the fixtures and fuzz/corpus are read only.
# libFuzzer's own exit code for a finding is 77, which CTest would take for "skipped".
# A fixed seed (FUZZ_SEED, 1 by default) makes the test's run repeatable; set another for
# longer hunts.
"$FUZZER" -seed="${FUZZ_SEED:-1}" -max_total_time="$RUN_SECONDS" -timeout=10 -rss_limit_mb=2048 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -max_len=32768 -print_final_stats=1 -dict="$ROOT/fuzz/rtf.dict" \
  -artifact_prefix="$BUILD/artifacts/" "$BUILD/corpus" "$ROOT/tests/platform/richtext/rtf" \
  "$ROOT/fuzz/corpus"
