#!/usr/bin/python3
"""Checks that no source file includes a header of a folder above its own.

The folders of src/ form layers, bottom to top:
    base -> store -> analysis -> acquisition -> results -> recommend -> shell
A file may include headers of its own folder and of the folders below it. platform (our
stand-ins for the platform components) stands beside the layers: it includes only base and
itself, and every layer above base may include it. A gui/ subfolder belongs to its folder's
layer. The front ends (cli/, desktop/) sit on top of everything; nothing includes them.

Usage: check-layers.py [ROOT]   (ROOT: the repository, default the current folder)
Prints one line per offending include and exits 1 when there is one, else exits 0.
"""

import pathlib
import re
import sys

LAYERS = ["base", "store", "analysis", "acquisition", "results", "recommend", "shell"]
FRONT_ENDS = ["cli", "desktop"]
BESIDE = "platform"
KNOWN = set(LAYERS) | set(FRONT_ENDS) | {BESIDE}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def folder_of(path, root):
    """The layer a file belongs to: src/<folder>/..., or cli/ and desktop/."""
    parts = path.relative_to(root).parts
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    if parts[0] in FRONT_ENDS:
        return parts[0]
    return None


def rank(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    return len(LAYERS)  # the front ends


def allowed(own, target):
    if own == target or target == "base":
        return True
    if own == "base":
        return False
    if own == BESIDE:
        return False  # platform: only base and itself
    if target == BESIDE:
        return True
    return rank(target) <= rank(own) and target not in FRONT_ENDS


def offences(root):
    root = pathlib.Path(root).resolve()
    found = []
    for top in ["src", *FRONT_ENDS]:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            own = folder_of(path, root)
            if own is None or own not in KNOWN:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                target = header.split("/", 1)[0] if "/" in header else None
                if target in KNOWN and not allowed(own, target):
                    found.append(
                        f"{path.relative_to(root)}:{number}: includes {header}: "
                        f"{target} is not below {own}"
                    )
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    if not (pathlib.Path(root) / "src").is_dir():
        print(f"check-layers: no src/ folder in {root}", file=sys.stderr)
        return 2
    found = offences(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
