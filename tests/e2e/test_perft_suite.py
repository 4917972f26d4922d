"""The perft suites, standard and Chess960, at their CI depths, through
perft_suite.py."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

from vireolib.engine import require

HERE = pathlib.Path(__file__).resolve().parent
SCRIPT = HERE / "perft_suite.py"
DATA = HERE.parent / "data"
# Counts up to this size from the Chess960 files: about 55 M nodes each
# (616 of their 829 counts); the whole files are 4.25 G nodes each.
CHESS960_LIMIT = 1_000_000


def perft_tool():
    return os.environ.get("VIREO_PERFT")


class PerftSuiteTest(unittest.TestCase):
    def setUp(self):
        require(perft_tool(), "VIREO_PERFT is not set (path of the built vireo_perft)")

    def run_script(self, *args):
        return subprocess.run([sys.executable, str(SCRIPT), perft_tool(), *args],
                              capture_output=True, text=True, timeout=850)

    def test_default_depths(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(", 0 failed", result.stdout)

    def test_chess960_suites(self):
        # The same positions with their rights in Shredder-FEN and in X-FEN:
        # the tool reads both as Chess960 without being told.
        for name in ("perft960.epd", "perft960-xfen.epd"):
            with self.subTest(epd=name):
                result = self.run_script("--epd", str(DATA / name), "--limit",
                                         str(CHESS960_LIMIT))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("165 positions, 616 counts, 616 passed, 0 failed", result.stdout)

    def test_wrong_count_is_reported(self):
        # The script itself must notice a wrong figure, or a broken run
        # would pass unseen.
        with tempfile.TemporaryDirectory() as directory:
            epd = pathlib.Path(directory) / "wrong.epd"
            epd.write_text("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 "
                           ";D1 20 ;D2 401\n")
            result = self.run_script("--epd", str(epd))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        failures = [line for line in result.stdout.splitlines() if line.startswith("FAIL")]
        self.assertEqual(len(failures), 1, result.stdout)
        self.assertIn("depth 2: expected 401, got 400", failures[0])


if __name__ == "__main__":
    unittest.main()
