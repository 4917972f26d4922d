"""The one-thread node count is the signature of the search: the bench tool
gives the same total on every run, and every deliverable (64-bit, 32-bit
SSE2, 32-bit generic) searching the bench positions through the protocol
gives that same total."""

import os
import subprocess
import unittest

from engine import SANITIZE, SLOW, TIMEOUT, Engine, engine_command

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


# The one-thread node total at the default depth.
SIGNATURE = 5368074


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
                self.assertRegex(lines[-1], r"^%d nodes \d+ nps$" % SIGNATURE)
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
