"""The Python library of Vireo's tools and end-to-end tests.

    engine     the engine (or any UCI program) as a child process, read with
               timeouts; the referee; what a test needs from its environment
    tablebase  the test tablebases and an independent prober of them

The tools in tools/ import it as their own folder's package; the tests find
it through PYTHONPATH, which the build's test registration sets
(tests/e2e.cmake)."""
