#!/usr/bin/python3
"""The folder check on small trees: it passes a tree that keeps the order and names every
include that goes up (or into the front ends, or from platform into a layer)."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-layers.py"

# A tree that keeps the order: each file includes its own folder and folders below it.
GOOD = {
    "src/base/AnsiText.h": "",
    "src/base/gui/Icons.h": '#include "base/AnsiText.h"\n',
    "src/platform/charts/Chart.h": '#include "base/AnsiText.h"\n#include "platform/Other.h"\n',
    "src/store/DBEngine.cpp": '#include "base/AnsiText.h"\n#include "platform/charts/Chart.h"\n',
    "src/acquisition/gui/SweepChart.h": '#include "platform/charts/Chart.h"\n',
    "src/results/gui/ResultCharts.cpp": (
        '#include "results/gui/ResultCharts.h"\n'
        '#include "acquisition/gui/SweepChart.h"\n'
        "#include <QPainter>\n"
        '#include "Local.h"\n'
    ),
    "src/shell/gui/Main.cpp": '#include "recommend/gui/Pages.h"\n#include "store/DBEngine.h"\n',
    "cli/main.cpp": '#include "shell/ProgramOptions.h"\n#include "cli/CliSupport.h"\n',
}

# One upward include each, added to the good tree, and the folder pair the message names.
BAD = [
    ("src/platform/richtext/RtfCodePage.cpp", '#include "store/AnsiText.h"\n', "store is not below platform"),
    ("src/base/FileUtils.cpp", '#include "platform/FileUtils.h"\n', "platform is not below base"),
    ("src/store/Data.cpp", '// x\n#include "analysis/Fourier.h"\n', "analysis is not below store"),
    ("src/acquisition/gui/Training.cpp", '#include "results/gui/ResultCharts.h"\n', "results is not below acquisition"),
    ("src/recommend/gui/Page.h", '  #  include "shell/SelectionChain.h"\n', "shell is not below recommend"),
    ("src/shell/Chain.cpp", '#include "cli/CliSupport.h"\n', "cli is not below shell"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        with tempfile.TemporaryDirectory() as tmp:
            write_tree(pathlib.Path(tmp), GOOD)
            result = run(tmp)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")

    def test_an_upward_include_fails_and_is_named(self):
        for name, text, why in BAD:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as tmp:
                write_tree(pathlib.Path(tmp), {**GOOD, name: text})
                result = run(tmp)
                self.assertEqual(result.returncode, 1, result.stdout)
                line = text.count("\n")
                self.assertEqual(result.stdout.splitlines(), [f"{name}:{line}: includes "
                                 f"{text.split(chr(34))[1]}: {why}"])

    def test_a_folder_without_sources_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            self.assertEqual(run(tmp).returncode, 2)


if __name__ == "__main__":
    unittest.main()
