"""The web pages' engine built with threads (vireo-mt-cli.js): the tests
of every build (test_web.py) and those of the worker threads: four of
them stopped in the middle of a search, searches of several threads
counted together, quit with eight, a bench of two, sixteen probing
tablebases just loaded."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import test_web  # noqa: E402
from test_bench import EngineBenchArgument  # noqa: E402
from test_go import NodeLimitTest, ThreadsTest  # noqa: E402
from test_stop import QuitTest  # noqa: E402
from test_syzygy import ThreadsTest as TablebaseThreadsTest  # noqa: E402
from test_threads import ThreadedSearch  # noqa: E402

SELECTED = test_web.SELECTED + [
    (QuitTest, ["test_eight_threads"]),
    (ThreadsTest, ["test_four_threads_then_one"]),
    (NodeLimitTest, ["test_several_threads_count_together"]),
    (ThreadedSearch, test_web.every(ThreadedSearch)),
    (EngineBenchArgument, ["test_depth_threads_and_table_size"]),
    (TablebaseThreadsTest, test_web.every(TablebaseThreadsTest)),
]


def load_tests(loader, tests, pattern):
    return test_web.suite_of(SELECTED)


if __name__ == "__main__":
    unittest.main()
