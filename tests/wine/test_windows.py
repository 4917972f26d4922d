"""The Windows build under Wine, checked by the end-to-end tests it must pass
as the Linux builds do (tests/e2e): the handshake, searches stopped and
served (in the first iteration too), quit in every state, a fatal input,
the worker threads, standard input, the bench signature, a short game
against stockfish, and the tablebases with the same folder and the same
answers.

Each protocol test runs twice: on the Linux pipes a Linux program gives an
engine that it starts through wine, and on the Windows pipes a Windows GUI
gives it (through the pipe host, VIREO_PIPE_HOST_PROGRAM); the two are read
in different ways. Wine runs in a fresh prefix of its own for the run."""

import contextlib
import os
import shutil
import subprocess
import tempfile
import unittest

from vireolib.engine import EngineTestCase, engine_path
from test_bench import EngineBenchArgument
from test_game import GameTest
from test_go import InteractionTest
from test_input import InputTest
from test_position import FatalInputTest
from test_stop import QuitTest, StopInTheFirstIterationTest
from test_syzygy import BadInputTest, LoadingTest, RootTest, ThreadsTest
from test_threads import ThreadedSearch
from test_uci import StartupTest

WINE = os.environ.get("VIREO_WINE", "wine")
WINESERVER = os.environ.get("VIREO_WINESERVER", "wineserver")
PIPE_HOST = os.environ.get("VIREO_PIPE_HOST_PROGRAM", "")


class LegalReply(EngineTestCase):
    needs_referee = "required"

    def test_depth_8_after_e2e4(self):
        position = "position startpos moves e2e4"
        search = self.engine.go("depth 8", position)
        self.assertEqual(search.max_depth(), 8)
        self.assertIn(search.bestmove, self.referee.legal_moves(position))


class ShortGame(GameTest):
    games = 1
    ply_cap = 80


# (test case, tests, also on Windows pipes)
SELECTED = [
    (StartupTest, ["test_uci_then_quit", "test_end_of_input_ends_with_status_0"], True),
    (LegalReply, ["test_depth_8_after_e2e4"], True),
    (InteractionTest, ["test_infinite_then_stop", "test_isready_during_a_search",
                       "test_quit_during_a_search"], True),
    (FatalInputTest, ["test_malformed_fen"], True),
    (StopInTheFirstIterationTest, ["test_the_reported_hang",
                                   "test_nothing_searched_yet_gives_the_first_root_move"], True),
    (QuitTest, ["test_one_thread", "test_eight_threads"], True),
    (ThreadedSearch, unittest.TestLoader().getTestCaseNames(ThreadedSearch), True),
    (InputTest, unittest.TestLoader().getTestCaseNames(InputTest), True),
    (EngineBenchArgument, ["test_every_deliverable_gives_the_signature"], False),
    (ShortGame, ["test_games_against_stockfish"], False),
    (LoadingTest, ["test_found_line_and_switching_off", "test_folders_missing_or_repeated"], True),
    (BadInputTest, ["test_bad_files_named_and_left_out", "test_reloading_between_searches"], False),
    (RootTest, unittest.TestLoader().getTestCaseNames(RootTest), False),
    (ThreadsTest, ["test_first_probes_from_sixteen_threads"], False),
]


class OnWindowsPipes:
    """Starts the engine through the pipe host for the length of a test."""

    def setUp(self):
        os.environ["VIREO_PIPE_HOST"] = PIPE_HOST
        self.addCleanup(os.environ.pop, "VIREO_PIPE_HOST", None)
        super().setUp()


@contextlib.contextmanager
def wine_prefix():
    with tempfile.TemporaryDirectory(prefix="vireo-wine-") as folder:
        os.environ.update(WINEPREFIX=folder, WINEDEBUG="-all")
        # A server that stays up: every engine started is then quick to start.
        subprocess.run([WINESERVER, "-p"], check=True, timeout=60)
        try:
            # Not captured: the services it leaves running hold its output.
            subprocess.run([WINE, "wineboot", "-i"], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            yield
        finally:
            # Also ends any engine a failed test left behind.
            subprocess.run([WINESERVER, "-k"], timeout=60)


class WineSuite(unittest.TestSuite):
    def run(self, result, debug=False):
        missing = [p for p in (WINE, WINESERVER) if not shutil.which(p)]
        if missing:
            reason = "Wine is not installed (%s not found)" % ", ".join(missing)
            return unittest.TestSuite([Skipped(reason)]).run(result, debug)
        with wine_prefix():
            return super().run(result, debug)


class Skipped(unittest.TestCase):
    def __init__(self, reason):
        super().__init__("runTest")
        self.reason = reason

    def runTest(self):
        raise unittest.SkipTest(self.reason)


def load_tests(loader, tests, pattern):
    engine_path()   # fails at once, and clearly, without the engine
    suite = WineSuite()
    for case, names, piped in SELECTED:
        suite.addTests(case(name) for name in names)
        if piped and PIPE_HOST:
            hosted = type(case.__name__ + "OnWindowsPipes", (OnWindowsPipes, case), {})
            suite.addTests(hosted(name) for name in names)
    return suite


if __name__ == "__main__":
    unittest.main()
