#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its file list, its dependencies and
# its menu entry, unpacks it into a throw-away root and starts the unpacked program there with
# a fresh home folder: the user's database must land in the home's data folder, never in the
# program folder.    check-package.sh BUILD_DIR VERSION
set -euo pipefail
BUILD=$(cd "$1" && pwd)
VERSION=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

# The package.
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
DEB="$WORK/out/kesan-ritm_${VERSION}_amd64.deb"
[ -f "$DEB" ] || fail "no $DEB; cpack wrote: $(ls "$WORK/out")"

# Its file list: the program folder whole under /opt/kesan-ritm, the menu entry, the icon and
# the command; nothing else, and never a database.
dpkg-deb -c "$DEB" | awk '{ p = $6; if ($7 == "->") p = p " -> " $8; print p }' >"$WORK/files"
for f in \
  ./opt/kesan-ritm/kesan-ritm ./opt/kesan-ritm/kesan-ritm-cli \
  ./opt/kesan-ritm/kesan-ritm-cli-draw ./opt/kesan-ritm/kesan-xls-reader \
  ./opt/kesan-ritm/kesan-biosig-reader \
  ./opt/kesan-ritm/libhrvlink.so ./opt/kesan-ritm/Conclusion.rtf \
  ./opt/kesan-ritm/Suppliers.txt ./opt/kesan-ritm/UserDatabase.txt ./opt/kesan-ritm/About.txt \
  ./opt/kesan-ritm/Atlas/Atlas.cfg ./opt/kesan-ritm/Help/index.html \
  ./usr/share/applications/kesan-ritm.desktop \
  ./usr/share/icons/hicolor/scalable/apps/kesan-ritm.svg \
  "./usr/bin/kesan-ritm -> ../../opt/kesan-ritm/kesan-ritm" \
  "./usr/bin/kesan-ritm-cli -> ../../opt/kesan-ritm/kesan-ritm-cli"; do
  grep -qxF "$f" "$WORK/files" || fail "the package lacks $f"
done
grep -q '^\./opt/kesan-ritm/Skins/.*\.qss$' "$WORK/files" || fail "the package has no skins"
grep -q '^\./opt/kesan-ritm/Help/.*\.png$' "$WORK/files" || fail "the manual has no pictures"
stray=$(grep -v -e '/$' -e '^\./opt/kesan-ritm/' -e '^\./usr/share/applications/' \
  -e '^\./usr/share/icons/hicolor/' -e '^\./usr/bin/kesan-ritm ' -e '^\./usr/bin/kesan-ritm-cli ' \
  "$WORK/files" || true)
[ -z "$stray" ] || fail "unexpected files in the package: $stray"
! grep -q '^\./opt/kesan-ritm/DB' "$WORK/files" || fail "the package carries a database"
# /opt belongs to the system: a package that lists it owns it, and its removal then warns
# "directory '/opt' not empty".
! grep -qxF './opt/' "$WORK/files" || fail "the package owns /opt itself"
grep -qxF './opt/kesan-ritm/' "$WORK/files" || fail "the package does not own its program folder"

# Runtime packages only, found from the programs' libraries.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for p in libqt6widgets6 libqt6svg6 libfreexl1 libnettle8 libedf1 libbiosig3 libsoxr0 \
  fonts-liberation2 \
  qt6-translations-l10n; do
  grep -q "\b$p\b" <<<"$DEPENDS" || fail "Depends lacks $p: $DEPENDS"
done
! grep -q -- '-dev\b' <<<"$DEPENDS" || fail "Depends names a development package: $DEPENDS"

# Unpacked into a throw-away root.
ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
desktop-file-validate "$ROOT/usr/share/applications/kesan-ritm.desktop" ||
  fail "the menu entry is not valid"
[ -x "$ROOT/opt/kesan-ritm/kesan-ritm" ] || fail "the program is not executable"

export HOME="$WORK/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
USERDB="$HOME/.local/share/kesan-ritm/DB/"
APP="$ROOT/opt/kesan-ritm"
"$ROOT/usr/bin/kesan-ritm" --help >"$WORK/help.txt"
grep -qF "without --db the database folder is $USERDB" "$WORK/help.txt" ||
  fail "the installed program does not keep its database in $USERDB: $(tail -1 "$WORK/help.txt")"

# A recording with the packaged sensor driver and command line (started by its command on
# PATH), into the user's database.
HRVLINK_SEED=3 HRVLINK_SPEED=0 "$ROOT/usr/bin/kesan-ritm-cli" record --db "$USERDB" \
  --participant Packaged --duration 00:40 >"$WORK/record.txt"
EXAM=$(tail -1 "$WORK/record.txt")
[ -f "$EXAM/RR.bfd" ] && [ -f "$EXAM/ECG.bfd" ] || fail "no recording in $EXAM"
# Into files, not into "grep -q": grep leaves at the first line, and a longer output would
# then end in a broken pipe that pipefail reports as a failure.
"$APP/kesan-ritm-cli" analyze "$EXAM" >"$WORK/analyze.txt" && grep -q . "$WORK/analyze.txt" ||
  fail "the recording does not analyse"
"$APP/kesan-ritm-cli" workbook --summary >"$WORK/workbook.txt" &&
  grep -q . "$WORK/workbook.txt" || fail "the workbook does not open"

# The program itself, started by its command: it opens the user's database (the picture is
# the same as with --db naming it) and writes nothing into its own folder.
"$ROOT/usr/bin/kesan-ritm" --screenshot "$WORK/default.png" 2>"$WORK/start.err"
! grep -q 'qtbase_ru' "$WORK/start.err" ||
  fail "the program finds no Russian Qt texts: $(cat "$WORK/start.err")"
"$ROOT/usr/bin/kesan-ritm" --db "$USERDB" --screenshot "$WORK/explicit.png"
for png in default explicit; do
  [ "$(head -c 8 "$WORK/$png.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "$png.png is no PNG picture"
done
cmp -s "$WORK/default.png" "$WORK/explicit.png" ||
  fail "without --db the program shows another database than $USERDB"
[ ! -e "$APP/DB" ] || fail "the installed program made a database in its own folder"
"$ROOT/usr/bin/kesan-ritm" --screenshot "$WORK/help.png" --screenshot-window fmHelp
[ -s "$WORK/help.png" ] || fail "no picture of the manual's window"
echo "check-package: $(basename "$DEB") is fine"
