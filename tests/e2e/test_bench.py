"""The one-thread node count is the signature of the search: the bench tool
gives the same total on every run, and every deliverable (64-bit, 32-bit
SSE2, 32-bit generic) searching the bench positions through the protocol
gives that same total."""

import os
import subprocess
import unittest

from engine import SANITIZE, SLOW, TIMEOUT, Engine

DEPTH = 6 if not SANITIZE else 4


def bench_path():
    path = os.environ.get("VIREO_BENCH")
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest("VIREO_BENCH does not name the built bench tool")
    return path


def bench_total(path, depth):
    out = subprocess.run([path, "-d", str(depth)], capture_output=True, text=True,
                         timeout=600 * SLOW, stdin=subprocess.DEVNULL)
    last = out.stdout.splitlines()[-1].split()
    assert out.returncode == 0 and last[1] == "nodes" and last[3] == "nps", out.stdout[-500:]
    return int(last[0])


def deliverables():
    """The engines of this build tree: the one under test and, in a 64-bit
    tree, the two 32-bit builds beside it."""
    main = os.environ["VIREO_ENGINE"]
    folder = os.path.dirname(main)
    paths = [main]
    for name in ("vireo_x64", "vireo_sse2", "vireo"):
        path = os.path.join(folder, name)
        if path != main and os.access(path, os.X_OK):
            paths.append(path)
    return paths


def protocol_total(path, fens, depth):
    with Engine(path, skip_banner=True) as engine:
        engine.setoption("Hash", 16)
        engine.setoption("OwnBook", "false")
        engine.isready()
        total = 0
        for fen in fens:
            engine.send("ucinewgame", "position fen " + fen)
            search = engine.go("depth %d" % depth, timeout=TIMEOUT * 10)
            total += search.final_nodes()
        engine.send("quit")
        engine.wait()
    return total


class BenchSignature(unittest.TestCase):
    def test_repeatable(self):
        path = bench_path()
        self.assertEqual(bench_total(path, DEPTH), bench_total(path, DEPTH))

    def test_every_build_searches_the_same_tree(self):
        path = bench_path()
        fens = subprocess.run([path, "-l"], capture_output=True, text=True,
                              check=True).stdout.splitlines()
        self.assertGreaterEqual(len(fens), 30)
        expected = bench_total(path, DEPTH)
        engines = deliverables()
        if SANITIZE:
            engines = engines[:1]
        for engine in engines:
            with self.subTest(engine=os.path.basename(engine)):
                self.assertEqual(protocol_total(engine, fens, DEPTH), expected)


if __name__ == "__main__":
    unittest.main()
