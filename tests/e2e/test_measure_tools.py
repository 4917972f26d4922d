"""The speed tools run end to end on the built program: each is started as
a user starts it, on the shortest search it allows, and must finish and
print its figures. What they measure is noise on a shared machine; that
they still run after the library beneath them changed is not."""

import os
import subprocess
import sys
import unittest

from vireolib.engine import SANITIZE, emulated, engine_path

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")


class MeasureToolsTest(unittest.TestCase):

    def setUp(self):
        program = engine_path()
        if SANITIZE or emulated(program) or program.endswith(".exe"):
            self.skipTest("the speed tools measure a native, unsanitized program")

    def run_tool(self, script, *args):
        out = subprocess.run([sys.executable, os.path.join(TOOLS, script), *args],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        return out.stdout

    def test_each_tool_prints_its_figures(self):
        program = engine_path()
        cases = [
            ("speed.py", [program, program, "--runs", "1", "--skip-bench", "--long-depth", "6",
                          "--pin", "0"], "the same for both"),
            ("threads.py", [program, "--threads", "1", "2", "--movetime", "200", "--rounds", "1",
                            "--pin", "0-1"], "of 2 x 1 thread"),
            ("nps.py", [program, "--movetime", "200", "--runs", "1", "--pin", "0"],
             "Kiwipete"),
        ]
        for script, args, expected in cases:
            with self.subTest(script=script):
                self.assertIn(expected, self.run_tool(script, *args))


if __name__ == "__main__":
    unittest.main()
