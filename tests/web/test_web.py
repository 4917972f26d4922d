"""The web pages' engine (WebAssembly) through its command-line entry for
node, checked by the end-to-end tests every build must pass (tests/e2e):
the handshake, searches limited, stopped and served with legal moves (in
the first iteration too), isready and quit during a search, MultiPV,
input in every shape, a fatal input, random controller scripts
(tools/random_scripts.py), the bench signature and its arguments, a short
game against stockfish, refereed move by move, the opening book and the
tablebases (test_web_threads.py adds the threads for the build that has
them). The entry sees the machine's files where a native program does.
Left out is only what the engine's file system cannot hold: a named pipe
among the tables.

VIREO_ENGINE names the entry, vireo-cli.js (or vireo-mt-cli.js), which the
tests start as a program (it starts node itself); tests/e2e/cases.py lists
the cases picked here, each one a test of its own."""

import unittest

from test_bench import EngineBenchArgument
from test_game import GameTest
from test_go import (BookTest, FinalLineTest, InteractionTest, LimitTest,
                     MultiPVTest, NodeLimitTest, TimeTest)
from test_input import InputTest
from test_position import FatalInputTest
from test_stop import QuitTest, RandomScriptsTest, StopInTheFirstIterationTest
from test_syzygy import BadInputTest, LoadingTest, RootTest
from test_uci import StartupTest


class ShortGame(GameTest):
    """One game of twenty moves each at the usual clock."""
    games = 1
    ply_cap = 40


def every(case):
    return unittest.TestLoader().getTestCaseNames(case)


# (test case, tests)
SELECTED = [
    (StartupTest, ["test_uci_then_quit", "test_end_of_input_ends_with_status_0",
                   "test_isready_answers_before_and_after_initialisation"]),
    (LimitTest, ["test_depth_limits", "test_mate_searches", "test_no_legal_move_answers_none"]),
    (NodeLimitTest, ["test_same_move_and_count_on_every_run_and_build"]),
    (TimeTest, ["test_movetime", "test_clock_ends_within_the_hard_limit"]),
    (FinalLineTest, every(FinalLineTest)),
    (InteractionTest, every(InteractionTest)),
    (MultiPVTest, ["test_multipv_3"]),
    (InputTest, every(InputTest)),
    (FatalInputTest, ["test_malformed_fen"]),
    (StopInTheFirstIterationTest, ["test_the_reported_hang",
                                   "test_nothing_searched_yet_gives_the_first_root_move"]),
    (QuitTest, ["test_one_thread"]),
    (RandomScriptsTest, every(RandomScriptsTest)),
    (EngineBenchArgument, ["test_every_deliverable_gives_the_signature",
                           "test_bad_arguments_are_refused_with_a_message"]),
    (ShortGame, ["test_games_against_stockfish"]),
    (BookTest, every(BookTest)),
    (LoadingTest, every(LoadingTest)),
    (BadInputTest, ["test_bad_files_named_and_left_out", "test_reloading_between_searches"]),
    (RootTest, every(RootTest)),
]


def suite_of(selected):
    suite = unittest.TestSuite()
    for case, names in selected:
        suite.addTests(case(name) for name in names)
    return suite


def load_tests(loader, tests, pattern):
    return suite_of(SELECTED)


if __name__ == "__main__":
    unittest.main()
