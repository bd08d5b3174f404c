#!/usr/bin/env bash
# Takes the directory entry ./opt/ out of a Debian package's data archive. No Debian package
# owns /opt, so a package that lists it becomes its owner and, when it is removed, dpkg tries
# to remove /opt too and warns "directory '/opt' not empty". The files under /opt/kesan-ritm
# and their own folders stay; /opt itself is made on every Debian system by base-files.
#     disown-opt.sh PACKAGE.deb
set -euo pipefail
DEB=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
ar x "$DEB"
DATA=$(ls data.tar.*)
mkdir root
tar -xpf "$DATA" -C root
tar -tf "$DATA" | grep -vxF -e './opt/' -e './opt' >list
rm "$DATA"
case "$DATA" in
  *.gz) COMPRESS=(--gzip) ;;
  *.xz) COMPRESS=(--xz) ;;
  *.zst) COMPRESS=(--zstd) ;;
  *) COMPRESS=() ;;
esac
# Modes and times as the package had them (kept on unpacking), root as the owner of every
# entry, the names in the same order.
tar -C root --no-recursion --owner=0 --group=0 --numeric-owner "${COMPRESS[@]}" \
  -cf "$DATA" -T list
rm -f "$DEB"
ar rc "$DEB" debian-binary control.tar.* "$DATA"
