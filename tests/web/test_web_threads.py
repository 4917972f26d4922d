"""The web pages' engine built with threads (vireo-mt-cli.js): the tests
of every build (test_web.py) and those of the worker threads: four of
them stopped in the middle of a search, searches of several threads
counted together, quit with eight, a bench of two, sixteen probing
tablebases just loaded."""

import unittest

import test_web
from test_bench import EngineBenchArgument
from test_go import NodeLimitTest, ThreadsTest
from test_stop import QuitTest
from test_syzygy import ThreadsTest as TablebaseThreadsTest
from test_threads import ThreadedSearch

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
