"""The 64-bit ARM build under QEMU's user-mode emulator, checked by the
end-to-end tests every build must pass (tests/e2e): the handshake,
searches stopped and served with legal moves (in the first iteration too),
quit in every state, a fatal input, the worker threads (four of them,
stopped in the middle of a search), standard input, the bench signature, a
short game against stockfish, refereed move by move, and the tablebases
with the same answers as every other build. The search must not depend on
the processor: the bench gives the signature of every other build.

tests/e2e/cases.py lists the cases picked here, each one a test of its own;
the engine's test harness starts the program under the emulator
(VIREO_QEMU) since this machine cannot run it itself."""

import unittest

from test_bench import EngineBenchArgument
from test_game import GameTest
from test_go import InteractionTest
from test_input import InputTest
from test_position import FatalInputTest
from test_stop import QuitTest, StopInTheFirstIterationTest
from test_syzygy import BadInputTest, LoadingTest, RootTest, ThreadsTest
from test_threads import ThreadedSearch
from test_uci import StartupTest


class ShortGame(GameTest):
    """One game of twenty moves each at the usual clock: the program keeps
    to its time on a processor several times slower."""
    games = 1
    ply_cap = 40


def every(case):
    return unittest.TestLoader().getTestCaseNames(case)


# (test case, tests)
SELECTED = [
    (StartupTest, ["test_uci_then_quit", "test_end_of_input_ends_with_status_0"]),
    (InteractionTest, ["test_infinite_then_stop", "test_isready_during_a_search",
                       "test_quit_during_a_search"]),
    (FatalInputTest, ["test_malformed_fen"]),
    (StopInTheFirstIterationTest, ["test_the_reported_hang",
                                   "test_nothing_searched_yet_gives_the_first_root_move"]),
    (QuitTest, every(QuitTest)),
    (ThreadedSearch, every(ThreadedSearch)),
    (InputTest, every(InputTest)),
    (EngineBenchArgument, ["test_every_deliverable_gives_the_signature"]),
    (ShortGame, ["test_games_against_stockfish"]),
    (LoadingTest, every(LoadingTest)),
    (BadInputTest, every(BadInputTest)),
    (RootTest, every(RootTest)),
    (ThreadsTest, every(ThreadsTest)),
]


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case, names in SELECTED:
        suite.addTests(case(name) for name in names)
    return suite


if __name__ == "__main__":
    unittest.main()
