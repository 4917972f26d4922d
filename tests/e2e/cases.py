#!/usr/bin/env python3
"""Lists the end-to-end test cases, one a line: its unittest name and the
number of processors it keeps busy (the attribute `processors` of the test
method or else of its class, 1 when absent), so that a test runner can run
each case on its own and give the multi-threaded ones room.

    cases.py [SCRIPT]

The cases of every test_*.py script in this folder, or those that SCRIPT
loads (its load_tests may pick them from the scripts here). Exits with
status 1, after the traceback, when a test script cannot be loaded: its
cases must not silently go missing. The scripts import the library of
tools/vireolib, and SCRIPT is imported from its folder: both are on
PYTHONPATH, as the build's test registration sets it (tests/e2e.cmake)."""

import importlib
import pathlib
import sys
import traceback
import unittest

HERE = pathlib.Path(__file__).resolve().parent


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


def main(arguments):
    scripts = sorted(HERE.glob("test_*.py"))
    if arguments and arguments[0]:
        scripts = [pathlib.Path(arguments[0]).resolve()]
    loader = unittest.TestLoader()
    lines = []
    for script in scripts:
        try:
            module = importlib.import_module(script.stem)
        except Exception:
            traceback.print_exc()
            return 1
        for case in cases(loader.loadTestsFromModule(module)):
            method = getattr(case, case._testMethodName, None)
            processors = getattr(method, "processors", getattr(case, "processors", 1))
            lines.append("%s %d" % (case.id(), processors))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
