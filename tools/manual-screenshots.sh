#!/usr/bin/env bash
# Regenerates the manual's pictures (docs/manual/pictures/*.png) from the program itself, so
# they never go stale: a demo database (kesan-ritm-cli demo-db), then one picture of each page
# and window (kesan-ritm --screenshot), shrunk with pngquant. The conclusion on the page
# "Заключение" is composed beforehand by the page's own buttons on the real main window
# (offscreen), by the end-to-end test program, and left in the examination's z.rvf.
#
#   tools/manual-screenshots.sh            builds build/test (as ./test does) and uses it
#   KESAN_BUILD_DIR=DIR tools/manual-screenshots.sh    uses an existing build folder, which
#                                          must have the tests (KESAN_BUILD_TESTS, on by default)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh --manual
BUILD=${KESAN_BUILD_DIR:-build/test}
if [ -z "${KESAN_BUILD_DIR:-}" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
TARGETS=$(cmake --build "$BUILD" --target help) # whole, so grep -q cannot cut the pipe short
if ! grep -q '^tests_e2e:' <<<"$TARGETS"; then
  echo "manual-screenshots: $BUILD has no tests (configure it with -DKESAN_BUILD_TESTS=ON);" \
    "the conclusion's picture is composed by tests_e2e" >&2
  exit 1
fi
cmake --build "$BUILD" --target kesan-ritm kesan-ritm-cli hrvlink tests_e2e tests_results_gui
APP=$(cd "$BUILD/app" && pwd)
OUT=docs/manual/pictures
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

DB="$WORK/DB"
"$APP/kesan-ritm-cli" demo-db "$DB" >"$WORK/exams.txt"
EXAM=$(head -1 "$WORK/exams.txt")   # the first participant's first examination
EXAM=${EXAM%/}
PARTICIPANT=$(dirname "$EXAM")

# One picture: shot NAME ARGS...   (a 1280 × 800 screen; the window fills it)
shot() {
  local name=$1
  shift
  xvfb-run -a -s "-screen 0 1280x800x24" \
    "$APP/kesan-ritm" --db "$DB" "$@" --screenshot "$WORK/$name.png"
  pngquant --force --skip-if-larger --quality 60-90 --strip --output "$WORK/$name.q.png" \
    "$WORK/$name.png" 2>/dev/null || cp "$WORK/$name.png" "$WORK/$name.q.png"
  cp "$WORK/$name.q.png" "$OUT/$name.png"
  echo "$OUT/$name.png"
}

mkdir -p "$OUT"
rm -f "$OUT"/*.png
shot main --open "$EXAM" --page "ЭКГ"   # also the picture of the page "ЭКГ"
shot card --open "$PARTICIPANT"
# The results pages, by their captions.
shot page-frequency --open "$EXAM" --page "Спектр"
shot page-balance --open "$EXAM" --page "Баланс"
shot page-histogram --open "$EXAM" --page "Гистограмма"
shot page-statistics --open "$EXAM" --page "Статистика"
shot page-atlas --open "$EXAM" --page "Атлас"
shot page-meridians --open "$EXAM" --page "Меридианы"
shot page-lifestyle --open "$EXAM" --page "Образ жизни"
shot page-fito --open "$EXAM" --page "Фито"
shot page-aroma --open "$EXAM" --page "Арома"
shot page-bad --open "$EXAM" --page "БАД"
shot page-diet --open "$EXAM" --page "Диета"
# A conclusion composed on the page: participant lines, constitution picture, herb and diet
# tables and a typed line.
KESAN_MANUAL_CONCLUSION="$EXAM/" QT_QPA_PLATFORM=offscreen "$BUILD/tests/e2e/tests_e2e" \
  --gtest_filter='ManualPictures.*' >"$WORK/compose.log" 2>&1 || {
  cat "$WORK/compose.log" >&2
  exit 1
}
if [ ! -s "$EXAM/z.rvf" ]; then
  echo "manual-screenshots: no conclusion was composed in $EXAM" >&2
  cat "$WORK/compose.log" >&2
  exit 1
fi
shot page-conclusion --open "$EXAM" --page "Заключение"
# A participant followed over five examinations: two more are recorded for the first
# participant in a copy of the database, so the other pictures keep the demo as it is.
DB5="$WORK/DB5"
cp -r "$DB" "$DB5"
NAME=$(basename "$PARTICIPANT")
NAME=${NAME#Student*_}
for SETTINGS in "76 35 2.4" "70 50 1.2"; do
  read -r RATE HRV LFHF <<<"$SETTINGS"
  HRVLINK_SPEED=0 HRVLINK_SEED=$((RATE + HRV)) HRVLINK_HR=$RATE HRVLINK_HRV=$HRV \
    HRVLINK_LFHF=$LFHF "$APP/kesan-ritm-cli" record --db "$DB5" --participant "$NAME" \
    --duration 05:00 >/dev/null
done
PARTICIPANT5="$DB5/DATA/$(basename "$PARTICIPANT")"
LAST5=$(ls -d "$PARTICIPANT5"/*/ | tail -1)
# The fourth examination a day before the fifth, so the two are told apart by their dates.
FOURTH=$(ls -d "$PARTICIPANT5"/*/ | tail -2 | head -1)
sed -i "s/^Date=[^\r]*/Date=$(date -d yesterday +%d-%m-%Y) 09:30/" "$FOURTH/Info.txt"
DB_SAVED=$DB
DB=$DB5
shot page-dynamics --open "$PARTICIPANT5" --page "Динамика"
shot page-dynamics-compare --open "${LAST5%/}" --page "Сравнение двух обследований"
DB=$DB_SAVED
# The other windows.
shot window-duration --open "$PARTICIPANT" --screenshot-window fmSesDuration
shot window-recording --open "$EXAM" --screenshot-window fmTraining
shot window-anamnesis --open "$PARTICIPANT" --screenshot-window fmRVFEditor
shot window-import --screenshot-window fmTextInput
shot window-ecg-import --screenshot-window fmECGChannel
shot window-settings --screenshot-window fmSkinSetup
# An examination without ECG, last (it adds to the first participant's list): the first
# examination's intervals imported as the file of a chest-strap app holds them.
"$APP/kesan-ritm-cli" export-rr "$EXAM" "$WORK/intervals.txt" --format ms
RR_ONLY=$("$APP/kesan-ritm-cli" import-rr "$WORK/intervals.txt" --db "$DB" \
  --participant "$(basename "$PARTICIPANT" | cut -d_ -f2-)")
shot page-rr-only --open "${RR_ONLY%/}" --page "ЭКГ"
# The brief report of the first demo examination, as the report test renders its pages.
mkdir -p "$WORK/report"
KESAN_REPORT_PICTURES="$WORK/report" QT_QPA_PLATFORM=offscreen \
  "$BUILD/tests/results/gui/tests_results_gui" --gtest_filter='BriefReport.EveryDemo*' \
  >"$WORK/report.log" 2>&1 || {
  cat "$WORK/report.log" >&2
  exit 1
}
pngquant --force --quality 60-90 --strip --output "$OUT/brief-report.png" \
  "$WORK/report/report-1.png" 2>/dev/null || cp "$WORK/report/report-1.png" "$OUT/brief-report.png"
echo "$OUT/brief-report.png"
# The recording window on a heart-rate strap: a capture of one, remembered as the first
# participant's sensor (last, as it changes that participant's settings).
/usr/bin/python3 - "$WORK/strap.txt" <<'PY'
import math, sys
lines, t = ["0 00002a19-0000-1000-8000-00805f9b34fb 55"], 0.0
for i in range(400):
    rr = int(round((0.85 + 0.06 * math.sin(i / 4.0) + 0.02 * math.sin(i / 1.3)) * 1024))
    t += rr / 1024
    payload = bytes([0x16, round(60 / (rr / 1024))]) + rr.to_bytes(2, "little")
    lines.append(f"{t:.3f} 00002a37-0000-1000-8000-00805f9b34fb {payload.hex()}")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
printf 'Training.Sensor=capture:%s\nTraining.Sensor.Name=strap.txt\n' "$WORK/strap.txt" \
  >>"$PARTICIPANT/Info.txt"
shot window-recording-strap --open "$EXAM" --screenshot-window fmTrainingRecording
du -ch "$OUT"/*.png | tail -1
