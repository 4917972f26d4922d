"""The modules depend only downward (base, board, movegen, eval, tree,
search, shell, with book beside movegen): no include runs up or in a circle,
and in the built objects the only calls that run up are the search
control's hooks of tree/search_hooks.h. Checked by tools/deps.py, which is
itself shown to catch a planted fault."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEPS = os.path.join(ROOT, "tools", "deps.py")


def run_deps(*args):
    return subprocess.run([sys.executable, DEPS, *args], capture_output=True, text=True,
                          timeout=120)


def write(root, name, text):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


class Layering(unittest.TestCase):
    def test_the_engine_depends_only_downward(self):
        out = run_deps()
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(out.stdout.splitlines()[-1], "layering holds")

    def test_only_the_hooks_call_up_in_the_built_objects(self):
        build = os.environ.get("VIREO_BUILD_DIR")
        if not build or shutil.which("nm") is None:
            self.skipTest("needs VIREO_BUILD_DIR and nm")
        out = run_deps("--objects", build)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        hooks = [line.rsplit(": ", 1)[1] for line in out.stdout.splitlines()
                 if line.startswith("up through tree/search_hooks.h")]
        self.assertEqual(sorted(hooks), ["search_check", "search_update_best",
                                         "search_update_root"])

    def test_an_upward_include_and_a_circle_are_found(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, "base/util.h", "#pragma once\n")
            write(root, "search/search.h", '#include "base/util.h"\n')
            write(root, "board/board.h", '#include "search/search.h"\n#include "list.h"\n')
            write(root, "board/list.h", '#include "board.h"\n')
            out = run_deps("--root", root)
        self.assertEqual(out.returncode, 1, out.stdout)
        self.assertIn("board -> search: 1 include   UPWARD", out.stdout)
        self.assertIn("board/board.h -> search/search.h", out.stdout)
        self.assertIn("circle between files: board/board.h board/list.h", out.stdout)


if __name__ == "__main__":
    unittest.main()
