"""The one-thread node count of the bench positions at the default depth is
the signature of the search. It is pinned in tests/data/bench_signature.txt:
the bench tool and every deliverable of the tree (64-bit, 32-bit SSE2,
32-bit generic), searching the bench positions through the protocol and
through their `bench` argument, must give exactly that number. A change
that moves the search changes the file in the same commit."""

import os
import pathlib
import subprocess
import unittest

from vireolib.engine import SANITIZE, SLOW, TIMEOUT, Engine, engine_command, require

SIGNATURE_FILE = pathlib.Path(__file__).resolve().parent.parent / "data" / "bench_signature.txt"
DEPTH = 10   # the bench tool's default depth


def signature():
    return int(SIGNATURE_FILE.read_text())


def bench_path():
    path = os.environ.get("VIREO_BENCH", "")
    require(os.access(path, os.X_OK), "VIREO_BENCH does not name the built bench tool")
    return path


def bench_fens():
    return subprocess.run([bench_path(), "-l"], capture_output=True, text=True,
                          check=True).stdout.splitlines()


def deliverable(name):
    """The deliverable of this name in the tree of the engine under test.
    A 64-bit tree builds the two 32-bit ones beside its own, when it has a
    32-bit compiler; a 32-bit tree builds only its own."""
    main = os.environ.get("VIREO_ENGINE", "")
    require(main, "VIREO_ENGINE is not set: it must name the built engine")
    path = os.path.join(os.path.dirname(main), name)
    own = os.path.basename(main)
    if name != own and own != "vireo_x64":
        raise unittest.SkipTest("%s is not built in a tree of %s" % (name, own))
    if name != own and SANITIZE:
        raise unittest.SkipTest("a sanitized tree builds only %s" % own)
    require(os.access(path, os.X_OK),
            "%s is not built: no 32-bit compiler (apt-get install g++-multilib)" % name)
    return path


def deliverables():
    """The engines built in this tree: the one under test and, in a 64-bit
    tree, the 32-bit ones beside it (the tests above ask for each by name)."""
    main = os.environ["VIREO_ENGINE"]
    folder = os.path.dirname(main)
    paths = [main]
    for name in ("vireo_x64", "vireo_sse2", "vireo"):
        path = os.path.join(folder, name)
        if path != main and os.access(path, os.X_OK):
            paths.append(path)
    return paths


def protocol_total(path, fens):
    """The nodes of a depth-limited search of every position, each from a
    fresh table, as a controller reads them from the closing info lines."""
    with Engine(path, skip_banner=True) as engine:
        engine.setoption("Hash", 16)
        engine.setoption("OwnBook", "false")
        engine.isready()
        total = 0
        for fen in fens:
            engine.send("ucinewgame", "position fen " + fen)
            search = engine.go("depth %d" % DEPTH, timeout=TIMEOUT * 10)
            total += search.final_nodes()
        engine.send("quit")
        engine.wait()
    return total


def run_engine_bench(path, *args):
    """`engine bench ARGS` with an input pipe that stays open and empty: the
    bench must not wait for it."""
    with subprocess.Popen(engine_command(path) + ["bench", *args], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as proc:
        try:
            out, err = proc.communicate(timeout=600 * SLOW)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise AssertionError("%s bench %s did not end" % (path, " ".join(args)))
        return proc.returncode, out.splitlines(), err


class EngineBenchArgument(unittest.TestCase):
    """Testing frameworks run `<engine> bench` and read its last line."""

    @unittest.skipIf(SANITIZE, "the full bench takes too long instrumented")
    def test_every_deliverable_gives_the_signature(self):
        for engine in deliverables():
            with self.subTest(engine=os.path.basename(engine)):
                status, lines, err = run_engine_bench(engine)
                self.assertEqual(status, 0, err)
                self.assertRegex(lines[-1], r"^%d nodes \d+ nps$" % signature())
                self.assertEqual(len(lines), 34, lines)   # 32 positions, time, total

    def test_depth_threads_and_table_size(self):
        engine = deliverables()[0]
        status, lines, err = run_engine_bench(engine, "4", "2", "8")
        self.assertEqual(status, 0, err)
        self.assertRegex(lines[-2], r"^total time [\d.]+ s, 2 threads, depth 4$")
        self.assertRegex(lines[-1], r"^\d+ nodes \d+ nps$")

    def test_bad_arguments_are_refused_with_a_message(self):
        engine = deliverables()[0]
        for args in (["0"], ["six"], ["4", "17"], ["4", "1", "2"], ["4", "1", "16", "9"]):
            with self.subTest(args=args):
                status, lines, err = run_engine_bench(engine, *args)
                self.assertEqual(status, 1)
                self.assertEqual(lines, [])
                self.assertRegex(err, r"^usage: bench ")


class BenchSignature(unittest.TestCase):

    def test_bench_tool(self):
        out = subprocess.run([bench_path()], capture_output=True, text=True,
                             timeout=600 * SLOW, stdin=subprocess.DEVNULL)
        self.assertEqual(out.returncode, 0, out.stderr)
        last = out.stdout.splitlines()[-1].split()
        self.assertEqual((len(last), last[1], last[3]), (4, "nodes", "nps"), out.stdout[-500:])
        self.assertEqual(int(last[0]), signature(), "the search changed: " + out.stdout[-300:])

    def check_deliverable(self, name):
        path = deliverable(name)
        self.assertEqual(protocol_total(path, bench_fens()), signature(),
                         "%s searches another tree" % name)

    def test_vireo_x64(self):
        self.check_deliverable("vireo_x64")

    def test_vireo_sse2(self):
        self.check_deliverable("vireo_sse2")

    def test_vireo(self):
        self.check_deliverable("vireo")


if __name__ == "__main__":
    unittest.main()
